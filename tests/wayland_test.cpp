// The real binary under a real Wayland compositor with no X server anywhere: sway, headless,
// drawing in software. What the window shows, and how it ends. sway tiles the window over its
// whole output where SDL lets it be resized (SDL 2.26), and floats it at its own size,
// centred, where SDL asks for a fixed size (SDL 2.32 and sdl2-compat): the tests find the
// window where the compositor put it.
#include "Picture.h"
#include "Process.h"
#include "Program.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class WaylandTest : public ::testing::Test {
protected:
    // Larger than the picture, so that a tiled window is too.
    static constexpr int outputWidth = 1600;
    static constexpr int outputHeight = 1000;

    static std::string runtime;  // the compositor's runtime directory, and the program's
    static std::vector<std::string> asUser;
    static Process* compositor;
    static Process* pointer;
    static std::string display;  // the compositor's Wayland socket
    static std::string socket;   // and its control socket
    static std::string program;
    static Picture reference;
    static std::string suiteError;

    // sway will not run as root: as root, everything that speaks Wayland runs as nobody, in
    // a runtime directory of its own.
    static void SetUpTestSuite()
    {
        reference = LoadPng(QUORVEX_TEST_DATA "/expected.png");
        const std::string base = ::testing::TempDir() + "quorvex-wayland-" +
                                 std::to_string(getpid());
        std::filesystem::remove_all(base);
        runtime = base + "/runtime";
        std::filesystem::create_directories(runtime);
        // Whatever the umask: the compositor's user reads the configuration beside it.
        using std::filesystem::perms;
        std::filesystem::permissions(base, perms::owner_all | perms::group_read |
                                               perms::group_exec | perms::others_read |
                                               perms::others_exec);
        std::filesystem::permissions(runtime, perms::owner_all);
        // The program is copied where that user can surely run it.
        program = runtime + "/quorvex";
        std::filesystem::copy_file(Program::UnderTest().path, program);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr) {
                suiteError = "no user nobody to run the compositor as";
                return;
            }
            for (const std::string& path : {base, runtime, program}) {
                if (chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                    suiteError = "cannot give " + path + " to nobody";
            }
            asUser = {SETPRIV_BINARY, "--reuid=" + std::to_string(nobody->pw_uid),
                      "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups",
                      "--pdeathsig=KILL"};
        }

        const std::string config = base + "/config";
        FILE* file = fopen(config.c_str(), "w");
        // The pointer is drawn into the output, and so into every capture, unless hidden.
        fprintf(file,
                "output HEADLESS-1 resolution %dx%d\ndefault_border none\n"
                "default_floating_border none\nxwayland disable\nseat * hide_cursor 100\n",
                outputWidth, outputHeight);
        fclose(file);
        std::filesystem::permissions(config, perms::owner_read | perms::owner_write |
                                                 perms::group_read | perms::others_read);
        compositor = new Process(AsUser({SWAY_BINARY, "--config", config}),
                                 {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime,
                                  "WLR_BACKENDS=headless",
                                  "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                  "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"});
        const auto end = Clock::now() + 20s;
        while (Clock::now() < end && compositor->Wait(0ms) == -1 &&
               (socket.empty() || display.empty())) {
            for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("sway-ipc.", 0) == 0)
                    socket = entry.path().string();
                else if (name.rfind("wayland-", 0) == 0 && entry.is_socket())
                    display = name;
            }
            std::this_thread::sleep_for(20ms);
        }
        if (socket.empty() || !Sway({"-t", "get_outputs"}).first) {
            suiteError = "the compositor " SWAY_BINARY " did not start";
            return;
        }
        // A headless compositor has no pointer: a VNC server gives its seat one, which the
        // compositor's own commands then move.
        pointer = new Process(AsUser({WAYVNC_BINARY, "--unix-socket", runtime + "/vnc"}),
                              WaylandEnvironment());
        while (Clock::now() < end && pointer->Wait(0ms) == -1 &&
               Sway({"-t", "get_seats"}).second.find("\"capabilities\": 0,") !=
                   std::string::npos)
            std::this_thread::sleep_for(20ms);
        if (pointer->Wait(0ms) != -1)
            suiteError = "the VNC server " WAYVNC_BINARY " did not start";
    }

    static void TearDownTestSuite()
    {
        delete pointer;
        pointer = nullptr;
        delete compositor;
        compositor = nullptr;
        std::filesystem::remove_all(std::filesystem::path(runtime).parent_path());
        asUser.clear();
        display.clear();
        socket.clear();
        suiteError.clear();
    }

    void SetUp() override
    {
        if (Program::UnderTest().IsEmulated())
            GTEST_SKIP() << "under Wayland, only this machine's own programs are tested";
        ASSERT_EQ(suiteError, "");
    }

    static std::vector<std::string> AsUser(std::vector<std::string> command)
    {
        command.insert(command.begin(), asUser.begin(), asUser.end());
        return command;
    }

    // Wayland's, and no X server's.
    static std::vector<std::string> WaylandEnvironment()
    {
        return {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime, "WAYLAND_DISPLAY=" + display,
                "DISPLAY",
                "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"};
    }

    // Whether the compositor took the command, and what it answered.
    static std::pair<bool, std::string> Sway(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {SWAYMSG_BINARY, "--socket", socket});
        Process message(arguments, {});
        const bool taken = message.Wait(10s) == 0;
        return {taken, message.Output()};
    }

    static Process Start()
    {
        window = {};
        return Process(AsUser({program}), WaylandEnvironment());
    }

    // Where the window's contents lie on the output, in grim's geometry ("x,y widthxheight").
    struct Rectangle {
        int x = 0, y = 0, width = 0, height = 0;
        std::string Geometry() const
        {
            return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
                   "x" + std::to_string(height);
        }
    };
    static Rectangle window;  // empty until found

    // The rectangle that follows the key, in the compositor's tree.
    static Rectangle ReadRectangle(const std::string& tree, size_t key)
    {
        Rectangle r;
        const auto field = [&](const char* name) {
            const size_t at = tree.find(std::string("\"") + name + "\": ", key);
            return at == std::string::npos ? 0 : std::stoi(tree.substr(tree.find(':', at) + 1));
        };
        r.x = field("x");
        r.y = field("y");
        r.width = field("width");
        r.height = field("height");
        return r;
    }

    // The window's node is a leaf, so the rectangles last named before its application id are
    // its own: where the node lies on the output, and where the window lies in the node.
    static bool FindWindow()
    {
        const auto [taken, tree] = Sway({"-t", "get_tree"});
        const size_t id = tree.find("\"app_id\": \"");
        if (!taken || id == std::string::npos)
            return false;
        const size_t node = tree.rfind("\"rect\": {", id);
        const size_t inNode = tree.rfind("\"window_rect\": {", id);
        if (node == std::string::npos || inNode == std::string::npos)
            return false;
        const Rectangle outer = ReadRectangle(tree, node), inner = ReadRectangle(tree, inNode);
        window = {outer.x + inner.x, outer.y + inner.y, inner.width, inner.height};
        return window.width > 0 && window.height > 0;
    }

    // The whole output, or the rectangle that grim's geometry names.
    static Picture Screenshot(const std::string& geometry = "")
    {
        const std::string path = runtime + "/shot.png";
        std::vector<std::string> command = {GRIM_BINARY, "-l", "0"};
        if (!geometry.empty())
            command.insert(command.end(), {"-g", geometry});
        command.push_back(path);
        Process grim(AsUser(command), WaylandEnvironment());
        if (grim.Wait(10s) != 0)
            return {};
        Picture shot = LoadPng(path);
        std::remove(path.c_str());
        return shot;
    }

    // The whole window's contents.
    static Picture Window() { return Screenshot(window.Geometry()); }

    // The picture's place at the top left of the window.
    static Picture Shown()
    {
        return Screenshot(Rectangle{window.x, window.y, reference.width, reference.height}
                              .Geometry());
    }

    // Once the window is found and its first row shown: false if it never was.
    static bool WaitForFirstRow(Process& running)
    {
        const auto end = Clock::now() + 60s;
        while (Clock::now() < end && running.Wait(0ms) == -1) {
            if (FindWindow() && RowMatches(Shown(), reference, 0))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Whether the output shows the reference's bottom row: a capture of that row alone.
    static bool ShowsTheBottomRow()
    {
        const int bottom = reference.height - 1;
        const Picture row = Screenshot(
            Rectangle{window.x, window.y + bottom, reference.width, 1}.Geometry());
        return row.width == reference.width && row.height == 1 &&
               std::equal(row.pixels.begin(), row.pixels.end(),
                          reference.pixels.begin() + ptrdiff_t(reference.width) * bottom,
                          [](Color a, Color b) { return a.Argb() == b.Argb(); });
    }

    static Picture WaitForPicture(Process& running)
    {
        const auto end = Clock::now() + 180s;
        while (Clock::now() < end && running.Wait(0ms) == -1 && !ShowsTheBottomRow()) {
            // A capture costs the program time: it goes through a file.
            std::this_thread::sleep_for(250ms);
        }
        return Window();
    }

    // What the compositor does when its user closes the window.
    static void AskToClose() { Sway({"[title=\"^Quorvex$\"] kill"}); }

    static void ExpectEndsPromptlyWithStatusZero(Process& running, Clock::time_point asked,
                                                 const char* after)
    {
        EXPECT_EQ(running.Wait(5s), 0) << "still running 5 s after " << after;
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        printf("ended %.3f s after %s\n", seconds, after);
        RecordProperty("end_seconds", std::to_string(seconds));
        EXPECT_EQ(running.Output(), "");
    }
};

std::string WaylandTest::runtime;
std::vector<std::string> WaylandTest::asUser;
Process* WaylandTest::compositor = nullptr;
Process* WaylandTest::pointer = nullptr;
std::string WaylandTest::display;
std::string WaylandTest::socket;
std::string WaylandTest::program;
Picture WaylandTest::reference;
std::string WaylandTest::suiteError;
WaylandTest::Rectangle WaylandTest::window;

TEST_F(WaylandTest, ShowsTheReferencePictureAtTheTopLeftOfItsWindow)
{
    Process running = Start();
    ASSERT_TRUE(WaitForFirstRow(running)) << "no window showed the reference's first row";
    const Picture shot = WaitForPicture(running);
    EXPECT_EQ(Differences(TopLeft(shot, reference.width, reference.height), reference), "");
    // Beyond the picture, to the right and below.
    for (int y = 0; y < shot.height; ++y) {
        for (int x = y < reference.height ? reference.width : 0; x < shot.width; ++x) {
            const Color& pixel = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
            ASSERT_TRUE(pixel.r == 0 && pixel.g == 0 && pixel.b == 0)
                << "pixel (" << x << ", " << y << ") beyond the picture is not black";
        }
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(running.Wait(0ms), -1) << "the window must stay open once the picture is complete";
    AskToClose();
    EXPECT_EQ(running.Wait(10s), 0);
}

// The compositor's application id of the window is the desktop entry's StartupWMClass, by
// which a desktop matches the window with the entry.
TEST_F(WaylandTest, ItsApplicationIdIsTheDesktopEntrysStartupWMClass)
{
    Process running = Start();
    ASSERT_TRUE(WaitForFirstRow(running)) << "no window showed the reference's first row";
    const auto [taken, tree] = Sway({"-t", "get_tree"});
    ASSERT_TRUE(taken) << tree;
    std::vector<std::string> ids;
    const std::string key = "\"app_id\": \"";
    for (size_t at = tree.find(key); at != std::string::npos; at = tree.find(key, at + 1)) {
        const size_t start = at + key.size();
        ids.push_back(tree.substr(start, tree.find('"', start) - start));
    }
    EXPECT_NE(DesktopEntry("StartupWMClass"), "");
    EXPECT_EQ(ids, std::vector<std::string>{DesktopEntry("StartupWMClass")});
    AskToClose();
    EXPECT_EQ(running.Wait(10s), 0);
}

TEST_F(WaylandTest, WhileItDrawsItShowsWholeRowsFromTheTopAndBlackBelow)
{
    Process running = Start();
    ASSERT_TRUE(WaitForFirstRow(running)) << "no window showed the reference's first row";
    const Picture shot = Shown();
    const int shown = RowsMatchingFromTheTop(shot, reference);
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, reference.height) << "the capture was not taken while it drew";
    EXPECT_TRUE(BlackFromRow(shot, shown)) << "below the " << shown << " rows shown";
    AskToClose();
    EXPECT_EQ(running.Wait(10s), 0);
}

enum class Moment { drawing, waiting };

struct EndCase {
    const char* name;
    Moment moment;
    int signal;          // 0: the compositor's close
    bool pointerMotion;  // a thousand pointer moves over the window just before
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndTest : public WaylandTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, EndsPromptlyWithStatusZero)
{
    const EndCase& c = GetParam();
    Process running = Start();
    ASSERT_TRUE(WaitForFirstRow(running)) << "no window showed the reference's first row";
    if (c.moment == Moment::waiting) {
        EXPECT_EQ(Differences(TopLeft(WaitForPicture(running), reference.width,
                                      reference.height),
                              reference),
                  "");
    }
    if (c.pointerMotion) {
        std::string moves = "seat - cursor set 800 500";
        for (int i = 0; i < 500; ++i)
            moves += "; seat - cursor move 5 5; seat - cursor move -5 -5";
        ASSERT_TRUE(Sway({moves}).first);
        // Until the pointer is hidden again.
        std::this_thread::sleep_for(300ms);
    }
    const int shownBefore = RowsMatchingFromTheTop(Shown(), reference);
    const auto asked = Clock::now();
    if (c.signal != 0)
        running.Signal(c.signal);
    else
        AskToClose();
    if (c.moment == Moment::drawing) {
        // It stops after the row it is drawing; the margin is for the rows drawn while the
        // capture above was taken and the quit was on its way.
        int most = 0;
        while (running.Wait(0ms) == -1 && Clock::now() < asked + 10s)
            most = std::max(most, RowsMatchingFromTheTop(Shown(), reference));
        EXPECT_LE(most, shownBefore + 60)
            << "it went on drawing after the quit, from row " << shownBefore;
    }
    ExpectEndsPromptlyWithStatusZero(running, asked, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    , EndTest,
    ::testing::Values(EndCase{"CloseWhileDrawing", Moment::drawing, 0, false},
                      EndCase{"CloseWhileWaiting", Moment::waiting, 0, false},
                      EndCase{"CloseBehindPointerMotion", Moment::waiting, 0, true},
                      EndCase{"SigintWhileDrawing", Moment::drawing, SIGINT, false},
                      EndCase{"SigtermWhileWaiting", Moment::waiting, SIGTERM, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(WaylandTest, AWaylandDisplayWithNoCompositorBehindItIsNoDisplay)
{
    Process running(AsUser({program}), {"XDG_RUNTIME_DIR=" + runtime,
                                        "WAYLAND_DISPLAY=wayland-nobody", "DISPLAY",
                                        "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(running.Wait(60s), 1);
    EXPECT_EQ(running.Output(), "Error in CSDL::Init : no display: the one that DISPLAY or "
                                "WAYLAND_DISPLAY names cannot be opened\n");
}

}  // namespace
