// The real binary, end to end, in a real X server.
#include "Picture.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A child process with its standard output in a pipe.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);

        std::vector<std::string> env = environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool overridden = false;
            for (const std::string& own : environment)
                overridden = overridden || own.compare(0, name.size(), name) == 0;
            if (!overridden)
                env.push_back(entry);
        }
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output = out[0];
    }

    ~Process()
    {
        if (Running()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    bool Started() const { return pid > 0; }
    bool Running() const { return pid > 0 && status == -1; }
    void Signal(int signal) const { kill(pid, signal); }

    // The exit status, or -1 when the process is still running after the timeout.
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Running()) {
            int raw;
            if (waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (Clock::now() > end)
                return -1;
            else
                std::this_thread::sleep_for(10ms);
        }
        return status;
    }

    // Everything the process printed; call after it has ended.
    std::string Output() const
    {
        std::string text;
        char chunk[4096];
        ssize_t n;
        while ((n = read(output, chunk, sizeof chunk)) > 0)
            text.append(chunk, size_t(n));
        return text;
    }

private:
    pid_t pid = -1;
    int output = -1;
    int status = -1;
};

class ProgramTest : public ::testing::Test {
protected:
    static Process* server;
    static std::string display;
    static Display* x;
    static Picture reference;

    // Xvfb picks a free display number and reports it on the descriptor given.
    static void SetUpTestSuite()
    {
        reference = LoadPng(QUORVEX_TEST_DATA "/expected.png");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        server = new Process({XVFB_BINARY, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                              "1280x720x24", "-nolisten", "tcp"},
                             {});
        close(ready[1]);
        ASSERT_TRUE(server->Started()) << "cannot start " XVFB_BINARY;
        pollfd wait = {ready[0], POLLIN, 0};
        char number[16] = {};
        if (poll(&wait, 1, 30000) == 1)
            read(ready[0], number, sizeof number - 1);
        close(ready[0]);
        display = ":" + std::to_string(atoi(number));
        ASSERT_NE(number[0], 0) << "Xvfb reported no display";
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr) << "cannot connect to " << display;
    }

    static void TearDownTestSuite()
    {
        if (x != nullptr)
            XCloseDisplay(x);
        delete server;
    }

    static std::vector<std::string> Environment()
    {
        return {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"};
    }

    static Window FindWindow(Window under, const char* name)
    {
        char* title = nullptr;
        if (XFetchName(x, under, &title) && title != nullptr) {
            const bool found = strcmp(title, name) == 0;
            XFree(title);
            if (found)
                return under;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(x, under, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found == 0; ++i)
                found = FindWindow(children[i], name);
            XFree(children);
        }
        return found;
    }

    static Window WaitForWindow(Process& program)
    {
        const auto end = Clock::now() + 30s;
        while (Clock::now() < end && program.Running()) {
            if (Window window = FindWindow(DefaultRootWindow(x), "Quorvex"))
                return window;
            std::this_thread::sleep_for(20ms);
            program.Wait(0ms);
        }
        return 0;
    }

    static Picture Screenshot(Window window)
    {
        Picture picture;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, window, &attributes))
            return picture;
        XImage* image = XGetImage(x, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return picture;
        picture.width = attributes.width;
        picture.height = attributes.height;
        for (int y = 0; y < picture.height; ++y) {
            for (int col = 0; col < picture.width; ++col)
                picture.pixels.push_back(Color(uint32_t(XGetPixel(image, col, y)) | 0xFF000000u));
        }
        XDestroyImage(image);
        return picture;
    }

    // The picture is complete once its bottom row is on the window.
    static Picture WaitForPicture(Process& program, Window window)
    {
        const auto end = Clock::now() + 180s;
        Picture shot;
        while (Clock::now() < end && program.Running()) {
            shot = Screenshot(window);
            if (shot.width == reference.width && shot.height == reference.height &&
                memcmp(&shot.pixels[size_t(shot.width) * (shot.height - 1)],
                       &reference.pixels[size_t(shot.width) * (shot.height - 1)],
                       size_t(shot.width) * sizeof(Color)) == 0)
                break;
            std::this_thread::sleep_for(100ms);
            program.Wait(0ms);
        }
        return shot;
    }

    // What a window manager's close button sends.
    static void AskToClose(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
        XFlush(x);
    }
};

Process* ProgramTest::server = nullptr;
std::string ProgramTest::display;
Display* ProgramTest::x = nullptr;
Picture ProgramTest::reference;

TEST_F(ProgramTest, TheWindowShowsTheReferencePictureUntilItIsClosed)
{
    Process program({QUORVEX_BINARY, "--ignored", "arguments"}, Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u) << "no window titled Quorvex";

    const Picture shot = WaitForPicture(program, window);
    EXPECT_EQ(Differences(shot, reference), "");
    if (const char* path = getenv("QUORVEX_SCREENSHOT"))
        SavePng(path, shot);

    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(program.Running()) << "the window must stay open once the picture is complete";
    AskToClose(window);
    EXPECT_EQ(program.Wait(10s), 0);
    EXPECT_EQ(program.Output(), "");
}

enum class Moment { rendering, waiting };

struct QuitCase {
    const char* name;
    Moment moment;
    int signal;  // 0: the window manager's close
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitTest : public ProgramTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, EndsWithStatusZero)
{
    const QuitCase& c = GetParam();
    Process program({QUORVEX_BINARY}, Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u) << "no window titled Quorvex";
    if (c.moment == Moment::waiting) {
        EXPECT_EQ(Differences(WaitForPicture(program, window), reference), "");
    }

    if (c.signal != 0)
        program.Signal(c.signal);
    else
        AskToClose(window);
    EXPECT_EQ(program.Wait(10s), 0);
    EXPECT_EQ(program.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(, QuitTest,
                         ::testing::Values(QuitCase{"CloseWhileRendering", Moment::rendering, 0},
                                           QuitCase{"SigintWhileRendering", Moment::rendering,
                                                    SIGINT},
                                           QuitCase{"SigtermWhileWaiting", Moment::waiting,
                                                    SIGTERM}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Program, AnUnusableVideoDriverIsReportedInOneLine)
{
    Process program({QUORVEX_BINARY}, {"SDL_VIDEODRIVER=no_such_driver"});
    EXPECT_EQ(program.Wait(10s), 1);
    const std::string output = program.Output();
    EXPECT_EQ(output.rfind("Error in CSDL::Init : ", 0), 0u) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

}  // namespace
