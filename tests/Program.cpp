/*
 * Builds the command line and environment entries for starting the tested program, from
 * environment variables with build macros as defaults, and looks up desktop entry keys.
 */
#include "Program.h"

#include <fstream>

#include <cstdlib>
#include <sstream>

Program Program::UnderTest()
{
    Program program;
    program.path = QUORVEX_BINARY;
    if (const char* path = getenv("QUORVEX_PROGRAM"))
        program.path = path;
    // A blank value yields no words, so IsEmulated is false, as when unset.
    if (const char* runner = getenv("QUORVEX_RUNNER")) {
        std::istringstream words(runner);
        for (std::string word; words >> word;)
            program.runner.push_back(word);
    }
    return program;
}

bool Program::IsWindows() const
{
    // The length test comes first: size() - 4 would wrap round on a shorter path.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::vector<std::string> Program::Command(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = runner;
    command.push_back(path);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> Program::Probed(const std::string& trace) const
{
    const char* probe = getenv("QUORVEX_PROBE") != nullptr ? getenv("QUORVEX_PROBE") : SDL_PROBE;
    return {(IsEmulated() ? "QEMU_SET_ENV=LD_PRELOAD=" : "LD_PRELOAD=") + std::string(probe),
            "PROBE_TRACE=" + trace};
}

std::string DesktopEntry(const std::string& key)
{
    std::ifstream entry(QUORVEX_DESKTOP_ENTRY);
    for (std::string line; std::getline(entry, line);) {
        // Matching the "=" too keeps Name from taking a line such as Name[de]=. The first match
        // wins.
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}
