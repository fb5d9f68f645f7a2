#!/usr/bin/env bash
# Run by ctest on the Windows build: what Windows reads of quorvex.exe, read out of the file
# itself rather than trusted to the build: its icon in every size that Explorer, the taskbar
# and the title bar take, its version, and a manifest that asks for the display's own pixels
# on Windows 7 to 11. Usage: windows_resources.sh PROGRAM VERSION
set -euo pipefail
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$program: $*" >&2; exit 1; }

wrestool -x --type=group_icon -o "$work/icon.ico" "$program" 2>/dev/null ||
    fail "holds no icon"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
[ "$sizes" = "16 24 32 48 256 " ] || fail "has icons of ${sizes:-no size}, not 16 24 32 48 256"

# The version's strings are UTF-16: without their zero bytes, each key runs into its value.
strings=$(wrestool -x --raw --type=version "$program" | tr -d '\0')
for expected in ProductNameQuorvex "ProductVersion$version" "FileVersion$version" \
                FileDescriptionQuorvex LegalCopyright; do
    grep -aq "$expected" <<<"$strings" || fail "has no $expected in its version"
done

manifest=$(wrestool -x --raw --type=24 "$program") || fail "holds no manifest"
grep -q '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' <<<"$manifest" ||
    fail "its manifest asks for no per-monitor awareness of the display's scale"
grep -q '<dpiAware[^>]*>true/pm</dpiAware>' <<<"$manifest" ||
    fail "its manifest asks Windows before 10 for no awareness of the display's scale"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
          1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q "<supportedOS Id=\"{$os}\"/>" <<<"$manifest" || fail "does not name Windows $os"
done
echo "$program: icons of $sizes, version $version, and its manifest"
