#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: it installs silently into Program
# Files, with its shortcut in the Start menu and its entry among the uninstallable programs;
# the program it installed draws the exact picture in a window, at 150 % of the display's
# scale, and closes with status 0 (DRIVERS, a native build's window tests, watch it); and it uninstalls silently, leaving no
# file and no registry key of Quorvex's. Usage: windows_installer.sh INSTALLER DRIVERS
set -euo pipefail
installer=$(realpath "$1") drivers=$2
work=$(mktemp -d)
trap 'wineserver --kill >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { echo "the installer: $*" >&2; exit 1; }
# Wine's own menus on the desktop of the machine that runs the tests stay out of it.
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot --init && wineserver --wait

wine "$installer" /S && wineserver --wait
folder="$WINEPREFIX/drive_c/Program Files/Quorvex"
for file in quorvex.exe SDL2.dll README.md LICENSE Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "installed no $file in Program Files\\Quorvex"
done
find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Quorvex/Quorvex.lnk' | grep -q . ||
    fail "made no shortcut in the Start menu"
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex'
listed=$(wine reg query "$entry" | tr -d '\r') || fail "left no uninstall entry"
for value in 'DisplayName +REG_SZ +Quorvex$' 'DisplayVersion +REG_SZ +1\.0\.0$' \
             'Publisher +REG_SZ +Quorvex$' 'DisplayIcon +REG_SZ +.*\\quorvex\.exe$' \
             'UninstallString +REG_SZ +.*\\Uninstall\.exe"?$'; do
    grep -Eq "$value" <<<"$listed" || fail "has no $value in its uninstall entry: $listed"
done

# At 150 % of the display's scale, as many laptops have it, the window's 1280 × 720 pixels
# must still be the display's own, and show the picture exactly.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
QUORVEX_PROGRAM="$folder/quorvex.exe" QUORVEX_RUNNER=$(command -v wine) \
    "$drivers/tests/window_tests" --gtest_filter='WindowTest.ShowsTheReferencePictureUntilClosed'

wine "$folder/Uninstall.exe" /S && wineserver --wait
left=$(find "$WINEPREFIX/drive_c" -iname '*quorvex*')
[ -z "$left" ] || fail "left behind: $left"
if grep -il quorvex "$WINEPREFIX"/*.reg; then
    fail "left Quorvex in the registry: $(grep -i quorvex "$WINEPREFIX"/*.reg)"
fi
echo "installed, drew the picture, and uninstalled without a trace"
