#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A child process with its standard output in a pipe. Its environment is this process's,
// with the given entries ("NAME=value") added or replacing those of the same name; an entry
// without a value ("NAME") leaves that variable out.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    bool Running() const { return pid > 0 && status == -1; }
    void Signal(int signal) const;

    // The exit status (128 + the signal when killed), or -1 while it is still running when
    // the timeout has passed.
    int Wait(std::chrono::milliseconds timeout);

    // Everything the process printed; a process still running is killed first.
    std::string Output();

private:
    pid_t pid = -1;
    int output = -1;
    int status = -1;
};
