#pragma once

#include <string>
#include <vector>

// The program under test: this build's own, or the one that QUORVEX_PROGRAM names, started
// by the command that QUORVEX_RUNNER gives, its words separated by spaces: Wine for the
// Windows build, qemu for another processor's.
struct Program {
    std::vector<std::string> runner;
    std::string path;

    static Program UnderTest();

    // A Windows program has no signals, and its lines end in CR LF.
    bool IsWindows() const;
    bool IsEmulated() const { return !runner.empty(); }
    std::vector<std::string> Command(const std::vector<std::string>& arguments = {}) const;
    // The environment that puts the probe in front of the program's SDL, tracing into the
    // given file: the probe built for the program's processor (QUORVEX_PROBE) or this
    // build's, in the emulated program rather than in its emulator.
    std::vector<std::string> Probed(const std::string& trace) const;
};

// The value of a key in the desktop entry that Quorvex installs, or "" where it has none.
std::string DesktopEntry(const std::string& key);
