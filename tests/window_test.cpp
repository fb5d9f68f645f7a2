// The real binary in a real X server: what its window shows, and how it ends. The same for
// the Windows build under Wine, and for another processor's under qemu (Program.h).
#include "Picture.h"
#include "Process.h"
#include "Program.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class WindowTest : public ::testing::Test {
protected:
    static Process* server;
    static std::string display;
    static Display* x;
    static Picture reference;
    static std::string serverError;

    // Failing to start the server fails every test of the suite (a failure here alone would
    // only skip them).
    static void SetUpTestSuite() { StartSuite("1280x720x24"); }

    static void StartSuite(const std::string& screenSize)
    {
        reference = LoadPng(QUORVEX_TEST_DATA "/expected.png");
        // SDL makes and destroys windows of its own while it starts; one gone while the
        // tree is walked is no error here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        StartServer(screenSize);
    }

    void SetUp() override { ASSERT_NE(x, nullptr) << "no X server: " << serverError; }

    // Tries display numbers until a server of ours owns one: the lock file names the
    // process that holds the display, so a server that another test started is never taken
    // for ours.
    static void StartServer(const std::string& size)
    {
        for (int number = 100 + getpid() % 500, tries = 0; tries < 50; ++number, ++tries) {
            delete server;
            server = new Process({XVFB_BINARY, ":" + std::to_string(number), "-screen", "0", size,
                                  "-nolisten", "tcp"},
                                 {});
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const auto end = Clock::now() + 20s;
            while (Clock::now() < end && server->Wait(0ms) == -1) {
                std::ifstream owner(lock);
                pid_t pid = 0;
                if (owner >> pid && pid == server->Pid()) {
                    display = ":" + std::to_string(number);
                    if ((x = XOpenDisplay(display.c_str())) != nullptr)
                        return;
                }
                std::this_thread::sleep_for(20ms);
            }
        }
        serverError = "no display number could be had for " XVFB_BINARY;
    }

    static void TearDownTestSuite()
    {
        // Wine keeps its session, with its connection to this server, a while after its last
        // program ends, and the next suite's programs would join it. It ends with the server.
        if (UnderTest().IsWindows()) {
            const std::string& wine = UnderTest().runner.at(0);
            Process session({wine.substr(0, wine.rfind('/') + 1) + "wineserver", "-k"}, {});
            session.Wait(30s);
        }
        if (x != nullptr)
            XCloseDisplay(x);
        x = nullptr;
        delete server;
        server = nullptr;
    }

    static const Program& UnderTest()
    {
        static const Program program = Program::UnderTest();
        return program;
    }

    // The command that runs the program, with these arguments.
    static std::vector<std::string> Command(const std::vector<std::string>& arguments = {})
    {
        return UnderTest().Command(arguments);
    }

    // In a sanitizer build, leaks are looked for in the runs on the dummy driver: here SDL
    // loads the OpenGL stack and unloads it at shutdown, leaving what it leaked nameless. The
    // probe, where a test puts it in front of SDL, comes before the sanitizer's runtime.
    // Under Wine, SDL's own Windows driver draws through Wine's X11 driver.
    static std::vector<std::string> Environment()
    {
        if (UnderTest().IsWindows())
            return {"DISPLAY=" + display};
        return {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
                "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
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

    // The window once its first row is shown; without one, 0 and a failure that says what
    // there was instead. SDL replaces the window it first makes when the OpenGL renderer
    // needs another kind, so an earlier one may vanish, taking any close request sent to it
    // along.
    static Window WaitForWindow(Process& program)
    {
        const auto end = Clock::now() + 60s;
        while (Clock::now() < end && program.Wait(0ms) == -1) {
            const Window window = FindWindow(DefaultRootWindow(x), "Quorvex");
            if (window != 0 && RowMatches(Screenshot(window), reference, 0))
                return window;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "no window showed the reference's first row: " << NothingShown(program);
        return 0;
    }

    // What was on the screen when no window showed the first row, for the failure's message.
    static std::string NothingShown(Process& program)
    {
        std::ostringstream seen;
        const Window window = FindWindow(DefaultRootWindow(x), "Quorvex");
        XWindowAttributes attributes;
        if (window == 0) {
            seen << "no window titled Quorvex";
        } else if (!XGetWindowAttributes(x, window, &attributes)) {
            seen << "the window titled Quorvex went away";
        } else {
            static const char* const states[] = {"unmapped", "unviewable", "viewable"};
            int left = 0, top = 0;
            Window child;
            XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
            seen << "the window titled Quorvex is " << states[attributes.map_state] << ", "
                 << attributes.width << "x" << attributes.height << " at (" << left << ", "
                 << top << ") on the screen";
            if (attributes.map_state == IsViewable) {
                const std::string wrong =
                    Differences(TopLeft(Screenshot(window), reference.width, 1),
                                TopLeft(reference, reference.width, 1));
                seen << ", and its first row "
                     << (wrong.empty() ? "is the reference's by now" : "differs: " + wrong);
            }
        }
        const int status = program.Wait(0ms);
        if (status == -1)
            seen << "; the program is still running";
        else
            seen << "; the program ended with status " << status << ", printing \""
                 << program.Output() << "\"";
        return seen.str();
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

    // Whether the window shows that row of the reference: a capture of the row alone, which
    // costs the program and the test far less than one of the whole window.
    static bool ShowsRow(Window window, int row)
    {
        XImage* image = XGetImage(x, window, 0, row, unsigned(reference.width), 1, AllPlanes,
                                  ZPixmap);
        if (image == nullptr)
            return false;
        const Color* want = &reference.pixels[size_t(reference.width) * size_t(row)];
        bool shown = true;
        for (int col = 0; col < reference.width && shown; ++col)
            shown = (uint32_t(XGetPixel(image, col, 0)) | 0xFF000000u) == want[col].Argb();
        XDestroyImage(image);
        return shown;
    }

    // What the window shows once the given row is on it.
    static Picture WaitForRow(Process& program, Window window, int row)
    {
        const auto end = Clock::now() + 180s;
        while (Clock::now() < end && program.Wait(0ms) == -1 && !ShowsRow(window, row))
            std::this_thread::sleep_for(100ms);
        return Screenshot(window);
    }

    // The picture is complete once its bottom row is on the window.
    static Picture WaitForPicture(Process& program, Window window)
    {
        return WaitForRow(program, window, reference.height - 1);
    }

    // Another window over the whole screen, white, until it is destroyed.
    static Window Cover()
    {
        const int screen = DefaultScreen(x);
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(x, screen);
        const Window cover =
            XCreateWindow(x, DefaultRootWindow(x), 0, 0, unsigned(DisplayWidth(x, screen)),
                          unsigned(DisplayHeight(x, screen)), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(x, cover);
        XSync(x, False);
        std::this_thread::sleep_for(300ms);
        return cover;
    }

    static void Uncover(Window cover)
    {
        XDestroyWindow(x, cover);
        XSync(x, False);
    }

    // What the window shows once it has had a moment to draw itself again, and how many of
    // its pixels are wrong then.
    static std::string ShownAgain(Process& program, Window window)
    {
        const auto end = Clock::now() + 5s;
        std::string wrong;
        while (Clock::now() < end && program.Wait(0ms) == -1) {
            wrong = Differences(Screenshot(window), reference);
            if (wrong.empty())
                break;
            std::this_thread::sleep_for(50ms);
        }
        if (program.Wait(0ms) != -1)
            return "the program ended";
        return wrong;
    }

    // The most rows any capture shows from now until the program ends.
    static int MostRowsShownUntilItEnds(Process& program, Window window)
    {
        int most = 0;
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end && program.Wait(0ms) == -1)
            most = std::max(most, RowsMatchingFromTheTop(Screenshot(window), reference));
        return most;
    }
    static constexpr int rowsOnTheWay = 60;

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

    static void CloseAndExpectStatusZero(Process& program, Window window)
    {
        AskToClose(window);
        EXPECT_EQ(program.Wait(10s), 0);
        EXPECT_EQ(program.Output(), "");
    }

    // The close must not wait behind the events that came before it.
    static void ExpectClosedPromptly(Process& program, Window window, const char* behind)
    {
        const auto asked = Clock::now();
        AskToClose(window);
        EXPECT_EQ(program.Wait(5s), 0) << "still running 5 s after the close";
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        printf("closed %.3f s after the request, behind %s\n", seconds, behind);
        RecordProperty("close_seconds", std::to_string(seconds));
    }
};

Process* WindowTest::server = nullptr;
std::string WindowTest::display;
Display* WindowTest::x = nullptr;
Picture WindowTest::reference;
std::string WindowTest::serverError;

TEST_F(WindowTest, ShowsTheReferencePictureUntilClosed)
{
    Process program(Command({"--ignored", "arguments"}), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);

    const Picture shot = WaitForPicture(program, window);
    EXPECT_EQ(Differences(shot, reference), "");
    if (const char* path = getenv("QUORVEX_SCREENSHOT"))
        SavePng(path, shot);

    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(program.Wait(0ms), -1) << "the window must stay open once the picture is complete";
    CloseAndExpectStatusZero(program, window);
}

// The desktop entry names the window's class, by which a desktop matches the window with the
// entry, and shows the entry's name and icon for it.
TEST_F(WindowTest, ItsClassIsTheDesktopEntrysStartupWMClass)
{
    if (UnderTest().IsWindows())
        GTEST_SKIP() << "a desktop entry is Linux's; Wine names the window after the .exe";
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x, window, &hint));
    const std::string kind = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_NE(DesktopEntry("StartupWMClass"), "");
    EXPECT_EQ(kind, DesktopEntry("StartupWMClass"));
    CloseAndExpectStatusZero(program, window);
}

// Rows appear as they are finished, and each present shows every row finished so far.
TEST_F(WindowTest, WhileItDrawsItShowsWholeRowsFromTheTopAndBlackBelow)
{
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);

    constexpr int firstRows = 8;
    const Picture shot = WaitForRow(program, window, firstRows - 1);
    const int shown = RowsMatchingFromTheTop(shot, reference);
    EXPECT_GE(shown, firstRows);
    EXPECT_LT(shown, reference.height) << "the capture was not taken while it drew";
    EXPECT_TRUE(BlackFromRow(shot, shown)) << "below the " << shown << " rows shown";
    CloseAndExpectStatusZero(program, window);
}

// Every mouse motion over the window is an event; none may queue ahead of the close.
TEST_F(WindowTest, ClosesPromptlyAfterTheMouseMovedOverIt)
{
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Differences(WaitForPicture(program, window), reference), "");

    for (int i = 0; i < 1000; ++i)
        XTestFakeMotionEvent(x, DefaultScreen(x), 100 + i % 500, 100 + i % 300, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(100ms);

    ExpectClosedPromptly(program, window, "1000 mouse moves");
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

class QuitTest : public WindowTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, EndsWithStatusZero)
{
    const QuitCase& c = GetParam();
    if (c.signal != 0 && UnderTest().IsWindows())
        GTEST_SKIP() << "Windows has no signals";
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    if (c.moment == Moment::waiting) {
        EXPECT_EQ(Differences(WaitForPicture(program, window), reference), "");
    }

    const int shownBefore = RowsMatchingFromTheTop(Screenshot(window), reference);
    if (c.signal != 0)
        program.Signal(c.signal);
    else
        AskToClose(window);
    if (c.moment == Moment::rendering) {
        // It stops after the row it is drawing; the margin is for the rows drawn while the
        // capture above was taken and the quit was on its way.
        EXPECT_LE(MostRowsShownUntilItEnds(program, window), shownBefore + rowsOnTheWay)
            << "it went on drawing after the quit, from row " << shownBefore;
    }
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

// Each present answers every exposure before it: the one of the window's first map comes
// while it draws, and the next row's present shows the window anyway. Only an exposure after
// the last row's present asks for one more.
struct PresentsCase {
    const char* name;
    bool coveredWhileWaiting;
    int presents;
};

void PrintTo(const PresentsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PresentsTest : public WindowTest, public ::testing::WithParamInterface<PresentsCase> {};

TEST_P(PresentsTest, OneForEachRowAndOneForEachExposureAfterTheLast)
{
    if (UnderTest().IsWindows())
        GTEST_SKIP() << "the probe is a Linux library";
    const std::string trace =
        ::testing::TempDir() + "quorvex-window-trace-" + std::to_string(getpid());
    std::remove(trace.c_str());
    std::vector<std::string> environment = Environment();
    for (const std::string& entry : UnderTest().Probed(trace))
        environment.push_back(entry);
    Process program(Command(), environment);
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Differences(WaitForPicture(program, window), reference), "");
    if (GetParam().coveredWhileWaiting) {
        Uncover(Cover());
        EXPECT_EQ(ShownAgain(program, window), "") << "after another window covered it";
    }
    // Time for a present that should not come.
    std::this_thread::sleep_for(500ms);
    CloseAndExpectStatusZero(program, window);

    std::ifstream lines(trace);
    int presents = 0;
    for (std::string line; std::getline(lines, line);)
        presents += line == "RenderPresent";
    std::remove(trace.c_str());
    EXPECT_EQ(presents, GetParam().presents);
}

INSTANTIATE_TEST_SUITE_P(, PresentsTest,
                         ::testing::Values(PresentsCase{"APlainRun", false, 720},
                                           PresentsCase{"ACoverWhileWaiting", true, 721}),
                         [](const ::testing::TestParamInfo<PresentsCase>& info) {
                             return std::string(info.param.name);
                         });

// Lines end in CR LF on Windows.
TEST_F(WindowTest, WithoutItsVideoDriverItSaysSoInOneLine)
{
    // The failure releases nothing, by design.
    Process program(Command(), {"DISPLAY=" + display, "SDL_VIDEODRIVER=no_such_driver",
                                "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(program.Wait(60s), 1);
    std::string output = program.Output();
    if (UnderTest().IsWindows() && output.size() >= 2 &&
        output.compare(output.size() - 2, 2, "\r\n") == 0)
        output.erase(output.size() - 2, 1);
    EXPECT_EQ(output, "Error in CSDL::Init : no_such_driver not available\n");
}

// Under a window manager without a compositor, as on many X desktops, over VNC and with
// forwarded X: the window system keeps nothing of what a covered or minimized window
// showed, and the program must draw it again when asked.
class WindowManagerTest : public WindowTest {
protected:
    static Process* manager;

    // Room for the window and its frame, and to move it about.
    static constexpr int screenWidth = 1600;
    static constexpr int screenHeight = 1000;

    static void SetUpTestSuite()
    {
        StartSuite(std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24");
        if (x == nullptr)
            return;
        // Openbox claims the screen's window manager selection before it is ready, and a
        // window mapped in between is often never shown: SDL would wait for it for ever. Once
        // ready, it runs its startup command.
        const std::string ready =
            ::testing::TempDir() + "quorvex-openbox-ready-" + std::to_string(getpid());
        std::remove(ready.c_str());
        manager = new Process({OPENBOX_BINARY, "--sm-disable", "--startup", "touch " + ready},
                              {"DISPLAY=" + display});
        const auto end = Clock::now() + 20s;
        while (Clock::now() < end && manager->Wait(0ms) == -1 && access(ready.c_str(), F_OK) != 0)
            std::this_thread::sleep_for(20ms);
        if (std::remove(ready.c_str()) != 0)
            serverError = "the window manager " OPENBOX_BINARY " did not start";
    }

    static void TearDownTestSuite()
    {
        delete manager;
        manager = nullptr;
        WindowTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(serverError, "");
    }

    // A window manager that ended during the test may have taken the window's map request
    // with it, and the test would not then show what it says.
    void TearDown() override
    {
        if (manager != nullptr) {
            EXPECT_EQ(manager->Wait(0ms), -1) << "the window manager ended during the test";
        }
    }

    static bool Viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
    }

    static bool WaitUntil(bool viewable, Window window)
    {
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end && Viewable(window) != viewable)
            std::this_thread::sleep_for(20ms);
        return Viewable(window) == viewable;
    }
};

Process* WindowManagerTest::manager = nullptr;

TEST_F(WindowManagerTest, TheFinishedPictureReturnsAfterAnotherWindowCoveredIt)
{
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(Differences(WaitForPicture(program, window), reference), "");

    Uncover(Cover());
    EXPECT_EQ(ShownAgain(program, window), "") << "after another window covered it";
    CloseAndExpectStatusZero(program, window);
}

TEST_F(WindowManagerTest, TheFinishedPictureReturnsAfterAMinimizeAndRestore)
{
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(Differences(WaitForPicture(program, window), reference), "");

    XIconifyWindow(x, window, DefaultScreen(x));
    XSync(x, False);
    ASSERT_TRUE(WaitUntil(false, window)) << "the window manager did not minimize it";
    std::this_thread::sleep_for(300ms);
    // Mapping a minimized window asks the window manager to restore it.
    XMapRaised(x, window);
    XSync(x, False);
    ASSERT_TRUE(WaitUntil(true, window)) << "the window manager did not restore it";
    EXPECT_EQ(ShownAgain(program, window), "") << "after a minimize and restore";
    CloseAndExpectStatusZero(program, window);
}

TEST_F(WindowManagerTest, ACoverWhileItDrawsLeavesTheFinishedPictureWhole)
{
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    Uncover(Cover());
    EXPECT_EQ(Differences(WaitForPicture(program, window), reference), "");
    CloseAndExpectStatusZero(program, window);
}

// Every time the pointer crosses into or out of the window is a window event of its own,
// which SDL does not fold into the next as it does a window's moves.
TEST_F(WindowManagerTest, ClosesPromptlyAfterThePointerCrossedItTwoThousandTimes)
{
    Process program(Command(), Environment());
    const Window window = WaitForWindow(program);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Differences(WaitForPicture(program, window), reference), "");

    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    const int insideX = left + reference.width / 2, insideY = top + reference.height / 2;
    // The screen's corner farthest from the window.
    const int outsideX = left > screenWidth - left - reference.width ? 0 : screenWidth - 1;
    const int outsideY = top > screenHeight - top - reference.height ? 0 : screenHeight - 1;
    for (int i = 0; i < 1000; ++i) {
        XTestFakeMotionEvent(x, DefaultScreen(x), insideX, insideY, CurrentTime);
        XTestFakeMotionEvent(x, DefaultScreen(x), outsideX, outsideY, CurrentTime);
    }
    XSync(x, False);
    std::this_thread::sleep_for(100ms);

    ExpectClosedPromptly(program, window, "2000 crossings of the pointer");
}

}  // namespace
