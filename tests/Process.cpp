#include "Process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    std::vector<std::string> env;
    for (const std::string& own : environment) {
        if (own.find('=') != std::string::npos)
            env.push_back(own);
    }
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& own : environment)
            replaced = replaced || own.substr(0, own.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid = fork();
    if (pid == 0) {
        // A child outlives no test: it would hold the test runner's output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A program started in the background of a shell without job control inherits
        // SIGINT ignored, and SDL then leaves it so; the tests' signals must reach it as a
        // user's would, as they do under ctest, which resets them.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    output = out[0];
}

Process::~Process()
{
    if (Running()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (output >= 0)
        close(output);
}

void Process::Signal(int signal) const
{
    kill(pid, signal);
}

int Process::Wait(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        int raw;
        // WNOHANG makes this a poll. A child killed by SIGKILL, signal 9, yields 137; the stored
        // status also answers later calls.
        if (waitpid(pid, &raw, WNOHANG) == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        else if (std::chrono::steady_clock::now() > end)
            return -1;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

std::string Process::Output()
{
    // With a zero timeout this still reaps a child that has already exited, so its real status is
    // kept.
    if (Wait(std::chrono::milliseconds(0)) == -1) {
        kill(pid, SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(output, chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(n));
    return text;
}
