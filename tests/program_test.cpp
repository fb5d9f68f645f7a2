// The real binary on SDL's dummy video driver, watched and steered from outside by the probe
// put in front of SDL: what it prints and returns when a call fails, what it presents, and
// how a quit ends it.
#include "Paths.h"
#include "Picture.h"
#include "Process.h"
#include "Program.h"
#include "RowHash.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int status;
    std::string output;
    std::vector<std::string> trace;
};

// The software renderer stands in for the accelerated one, which the dummy driver lacks.
Outcome RunProbed(std::vector<std::string> environment, bool software = true,
                  bool leaksChecked = true, const Program& under = Program::UnderTest())
{
    const std::string trace = ::testing::TempDir() + "quorvex-trace-" + std::to_string(getpid());
    remove(trace.c_str());
    const std::vector<std::string> probed = under.Probed(trace);
    environment.insert(environment.end(), probed.begin(), probed.end());
    if (software)
        environment.push_back("SDL_RENDER_DRIVER=software");
    // In a sanitizer build the probe comes before the sanitizer's runtime. Leaks are looked
    // for except where the program, or a library under SDL, keeps memory to the end by design.
    environment.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0") +
                          (leaksChecked ? "" : ":detect_leaks=0"));
    environment.push_back("LSAN_OPTIONS=suppressions=" QUORVEX_TEST_DATA "/leaks.supp");

    Process program(under.Command(), environment);
    Outcome run;
    run.status = program.Wait(under.IsEmulated() ? 600s : 120s);
    run.output = program.Output();
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        run.trace.push_back(line);
    remove(trace.c_str());
    return run;
}

std::vector<std::string> Only(const std::vector<std::string>& trace, const std::string& call)
{
    std::vector<std::string> calls;
    for (const std::string& line : trace) {
        if (line.compare(0, call.size(), call) == 0)
            calls.push_back(line);
    }
    return calls;
}

struct FailureCase {
    const char* call;
    std::vector<std::string> environment;
    const char* reason;  // null: SDL's own text
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.call;
}

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, PrintsOneLineAndExitsWithStatusOne)
{
    const FailureCase& c = GetParam();
    // The failure path releases nothing, by design.
    const Outcome run = RunProbed(c.environment, true, false);
    EXPECT_EQ(run.status, 1);
    const std::string prefix = std::string("Error in CSDL::") + c.call + " : ";
    if (c.reason != nullptr) {
        EXPECT_EQ(run.output, prefix + c.reason + "\n");
    } else {
        EXPECT_EQ(run.output.rfind(prefix, 0), 0u) << run.output;
        EXPECT_GT(run.output.size(), prefix.size() + 1) << "no reason given";
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
    EXPECT_TRUE(Only(run.trace, "Destroy").empty()) << "nothing is released on failure";
}

const char* const probeFailure = "probe failure";
// How the probe traces a poll that took an exposure.
const std::string exposurePolled = "PollEvent 0x200 " + std::to_string(SDL_WINDOWEVENT_EXPOSED);

INSTANTIATE_TEST_SUITE_P(
    , FailureTest,
    ::testing::Values(
        FailureCase{"Init", {"SDL_VIDEODRIVER=no_such_driver"}, nullptr},
        FailureCase{"CreateWindow", {"SDL_VIDEODRIVER=dummy", "PROBE_FAIL=SDL_CreateWindow"},
                    probeFailure},
        // Not the dummy driver's own failure: SDL 2's has no accelerated renderer, but SDL 3's,
        // under sdl2-compat, has one.
        FailureCase{"CreateRenderer", {"SDL_VIDEODRIVER=dummy", "PROBE_FAIL=SDL_CreateRenderer"},
                    probeFailure},
        FailureCase{"CreateTexture", {"SDL_VIDEODRIVER=dummy", "PROBE_FAIL=SDL_CreateTexture"},
                    probeFailure},
        FailureCase{"UpdateTexture", {"SDL_VIDEODRIVER=dummy", "PROBE_FAIL=SDL_UpdateTexture"},
                    probeFailure},
        FailureCase{"RenderCopy", {"SDL_VIDEODRIVER=dummy", "PROBE_FAIL=SDL_RenderCopy"},
                    probeFailure}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.call); });

// What every present must show: the whole buffer, with exactly the rows finished so far
// equal to the reference and the rest still opaque black.
class PresentsTest : public ::testing::Test {
protected:
    static Picture reference;
    static std::vector<uint64_t> hashes;  // of the first k rows of the reference, by k

    static void SetUpTestSuite()
    {
        reference = LoadPng(QUORVEX_TEST_DATA "/expected.png");
        std::vector<uint32_t> argb;
        for (Color c : reference.pixels)
            argb.push_back(c.Argb());
        hashes.clear();
        for (int k = 0; k <= reference.height; ++k)
            hashes.push_back(RowHash(argb.data(), size_t(k) * reference.width));
    }

    // The whole buffer into the texture, with its first rows those of the reference.
    static std::string WholeUpdate(int rows)
    {
        return "UpdateTexture whole pitch=5120 rows=" + std::to_string(rows) +
               " hash=" + std::to_string(hashes[rows]) + " rest_black=1";
    }

    static void ExpectRowByRow(const Outcome& run, int presents)
    {
        const std::vector<std::string> updates = Only(run.trace, "UpdateTexture");
        ASSERT_EQ(int(updates.size()), presents);
        for (int k = 1; k <= presents; ++k)
            EXPECT_EQ(updates[k - 1], WholeUpdate(k)) << "present " << k;
        for (const std::string& copy : Only(run.trace, "RenderCopy"))
            EXPECT_EQ(copy, "RenderCopy whole whole");
        EXPECT_EQ(int(Only(run.trace, "RenderCopy").size()), presents);
        EXPECT_EQ(int(Only(run.trace, "RenderPresent").size()), presents);
        EXPECT_TRUE(Only(run.trace, "RenderClear").empty()) << "the buffer is cleared, not SDL";

        // Nothing is presented before the first row is complete.
        for (const std::string& line : run.trace) {
            if (line.rfind("UpdateTexture", 0) == 0)
                break;
            EXPECT_NE(line, "RenderPresent");
        }
    }

    // What follows the last row's present: the row loop's poll, then a poll and a delay each
    // time until the quit is taken, and the delay that follows that poll.
    static std::vector<std::string> WaitingUntilQuit(int delaysBeforeQuit)
    {
        std::vector<std::string> want = {"PollEvent none"};
        for (int i = 0; i < delaysBeforeQuit; ++i) {
            want.push_back("PollEvent none");
            want.push_back("Delay 16");
        }
        want.push_back("PollEvent 0x100");
        want.push_back("Delay 16");
        return want;
    }

    // The trace after the last row's present, up to the tear-down.
    static std::vector<std::string> AfterTheLastRow(const Outcome& run)
    {
        // Its update, copy and present come first.
        const auto last = std::find(run.trace.begin(), run.trace.end(), WholeUpdate(720));
        if (run.trace.end() - last < 7)
            return {};
        return std::vector<std::string>(last + 3, run.trace.end() - 4);
    }

    static void ExpectTornDownInOrder(const Outcome& run)
    {
        ASSERT_GE(run.trace.size(), 4u);
        const std::vector<std::string> last(run.trace.end() - 4, run.trace.end());
        EXPECT_EQ(last, (std::vector<std::string>{"DestroyTexture", "DestroyRenderer",
                                                  "DestroyWindow", "Quit"}));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
    }
};

Picture PresentsTest::reference;
std::vector<uint64_t> PresentsTest::hashes;

struct QuitCase {
    int afterRow;
    int others;       // events queued ahead of the quit
    int windowMoves;  // window events queued ahead of it too, which SDL is told to drop
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << "quit after row " << c.afterRow << " behind " << c.others << " events and "
        << c.windowMoves << " window moves";
}

class QuitDuringRenderingTest : public PresentsTest,
                                public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDuringRenderingTest, StopsAfterTheRowAtWhoseEndItIsPolled)
{
    const QuitCase c = GetParam();
    const Outcome run = RunProbed({"SDL_VIDEODRIVER=dummy",
                                   "PROBE_QUIT_AT_PRESENT=" + std::to_string(c.afterRow + 1),
                                   "PROBE_OTHERS=" + std::to_string(c.others),
                                   "PROBE_WINDOW_MOVES=" + std::to_string(c.windowMoves)});
    // One event is taken per row, so the quit waits behind the others for a row each, and
    // behind each exposure that the window system queued ahead of it (SDL 3's dummy driver
    // queues one as it shows the window); the window moves never reach the queue.
    int presents = 0, exposures = 0;
    for (const std::string& line : run.trace) {
        if (line == "PollEvent 0x100")
            break;
        presents += line == "RenderPresent";
        exposures += presents > c.afterRow && line == exposurePolled;
    }
    ExpectRowByRow(run, c.afterRow + 1 + c.others + exposures);
    EXPECT_TRUE(Only(run.trace, "Delay").empty()) << "no waiting after a quit while rendering";
    ExpectTornDownInOrder(run);
}

INSTANTIATE_TEST_SUITE_P(, QuitDuringRenderingTest,
                         ::testing::Values(QuitCase{0, 0, 0}, QuitCase{41, 0, 0},
                                           QuitCase{9, 3, 0}, QuitCase{718, 0, 0},
                                           QuitCase{5, 0, 1000}, QuitCase{9, 3, 1000}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                             return "Row" + std::to_string(info.param.afterRow) + "Behind" +
                                    std::to_string(info.param.others) + "And" +
                                    std::to_string(info.param.windowMoves) + "WindowMoves";
                         });

TEST_F(PresentsTest, AfterTheLastRowItPollsEvery16msUntilTheQuit)
{
    const Outcome run = RunProbed({"SDL_VIDEODRIVER=dummy", "PROBE_QUIT_AT_DELAY=5"});
    if (!Program::UnderTest().IsEmulated()) {
        EXPECT_EQ(Only(run.trace, "Path"),
                  std::vector<std::string>{"Path " + std::string(FastestPath().name)});
    }
    ExpectRowByRow(run, 720);
    EXPECT_EQ(AfterTheLastRow(run), WaitingUntilQuit(5));
    ExpectTornDownInOrder(run);
}

// One program for every processor of a kind: on another one it draws the same picture, on the
// fastest path that that one runs, chosen when it starts. qemu stands in for the processor.
struct ProcessorCase {
    const char* emulator;  // qemu's program for that kind of processor
    const char* cpu;       // qemu's name for it
    const char* path;      // the path it runs
};

void PrintTo(const ProcessorCase& c, std::ostream* os)
{
    *os << c.cpu;
}

class OtherProcessorTest : public PresentsTest,
                           public ::testing::WithParamInterface<ProcessorCase> {};

// Whether this processor runs the path of that name itself: then PathTest draws the whole
// picture on it here.
bool RunsHere(const std::string& name)
{
    for (int i = 0; i < pathCount; ++i) {
        if (paths[i].name == name)
            return paths[i].runsHere();
    }
    return false;
}

// The program under test on that processor, if it is of that kind: an emulated program under
// its own emulator, told which processor to be; this machine's own under QEMU_X86_64.
bool RunAs(const ProcessorCase& c, Program& as)
{
    as = Program::UnderTest();
    for (auto word = as.runner.begin(); word != as.runner.end(); ++word) {
        if (word->substr(word->rfind('/') + 1) == c.emulator) {
            as.runner.insert(word + 1, {"-cpu", c.cpu});
            return true;
        }
    }
#ifdef QEMU_X86_64
    if (!as.IsEmulated() && std::string(c.emulator) == "qemu-x86_64") {
        as.runner = {QEMU_X86_64, "-cpu", c.cpu};
        return true;
    }
#endif
    return false;
}

TEST_P(OtherProcessorTest, DrawsTheSamePictureOnTheFastestPathThatItRuns)
{
    const ProcessorCase c = GetParam();
    Program under;
    if (!RunAs(c, under))
        GTEST_SKIP() << "the program under test is not one that " << c.emulator << " runs here";
    // The whole picture where only the emulated processor shows that path's. Where this one
    // runs the path, PathTest draws the whole picture on it here; and an emulated program's
    // tests draw every path's whole picture on the emulator's own processor, which runs them
    // all. There an eighth of the rows show that the processor takes that path and draws the
    // same, in an eighth of the minutes.
    const bool drawnWhole = Program::UnderTest().IsEmulated() || RunsHere(c.path);
    const int rows = drawnWhole ? 90 : 720;
    const Outcome run = RunProbed(
        {"SDL_VIDEODRIVER=dummy", "PROBE_QUIT_AT_PRESENT=" + std::to_string(rows)}, true, true,
        under);
    EXPECT_EQ(Only(run.trace, "Path"), std::vector<std::string>{"Path " + std::string(c.path)});
    ExpectRowByRow(run, rows);
    ExpectTornDownInOrder(run);
}

// Haswell has AVX2 and fused multiply-adds but not AVX-512, Nehalem none of them. The
// Cortex-A7 has VFPv4 and its fused multiply-add, the Cortex-A8 VFPv3 alone.
INSTANTIATE_TEST_SUITE_P(, OtherProcessorTest,
                         ::testing::Values(ProcessorCase{"qemu-x86_64", "Haswell", "avx2"},
                                           ProcessorCase{"qemu-x86_64", "Nehalem", "x87"},
                                           ProcessorCase{"qemu-arm", "cortex-a7", "vfpv4"},
                                           ProcessorCase{"qemu-arm", "cortex-a8", "software"}),
                         [](const ::testing::TestParamInfo<ProcessorCase>& info) {
                             std::string name = info.param.cpu;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Without a compositor a window that was covered or minimized has lost what it showed, and
// the window system says so with an exposure.
TEST_F(PresentsTest, AnExposureWhileWaitingPresentsTheWholePictureOnceMore)
{
    const Outcome run = RunProbed(
        {"SDL_VIDEODRIVER=dummy", "PROBE_EXPOSE_AT_DELAY=2", "PROBE_QUIT_AT_DELAY=5"});
    std::vector<std::string> want = WaitingUntilQuit(5);
    // The third poll of the waiting loop takes it, and presents before it waits.
    const auto third = want.begin() + 5;
    *third = exposurePolled;
    want.insert(third + 1, {WholeUpdate(720), "RenderCopy whole whole", "RenderPresent"});
    EXPECT_EQ(AfterTheLastRow(run), want);
    EXPECT_EQ(Only(run.trace, "UpdateTexture").size(), 721u);
    ExpectTornDownInOrder(run);
}

// Without a display SDL would settle on its offscreen driver and draw for nobody, forever.
// A console display, where SDL's KMSDRM driver shows the picture, is a display, and fine.
bool HasConsoleDisplay()
{
    const bool found = SDL_VideoInit("kmsdrm") == 0;
    SDL_VideoQuit();
    return found;
}

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
    const char* line;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysSoAndEndsWithStatusOne)
{
    if (HasConsoleDisplay())
        GTEST_SKIP() << "this machine has a console display, which SDL draws on";
    std::vector<std::string> environment = noDisplay;
    environment.insert(environment.end(), GetParam().environment.begin(),
                       GetParam().environment.end());
    // Leaks are looked for: SDL is shut down before the end.
    const Outcome run = RunProbed(environment, false, true);
    EXPECT_EQ(run.output, std::string("Error in CSDL::Init : ") + GetParam().line + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.trace, std::vector<std::string>{"Quit"}) << "no window, no work";
}

INSTANTIATE_TEST_SUITE_P(
    , NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"NothingSet", {}, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        NoDisplayCase{"UnreachableDisplay",
                      {"DISPLAY=:9999"},
                      "no display: the one that DISPLAY or WAYLAND_DISPLAY names cannot be opened"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

TEST_F(PresentsTest, AnOffscreenDriverAskedForByNameDrawsAsUsual)
{
    std::vector<std::string> environment = noDisplay;
    environment.push_back("SDL_VIDEODRIVER=offscreen");
    environment.push_back("PROBE_QUIT_AT_DELAY=1");
    // Mesa's OpenGL, under the offscreen driver, keeps memory to the end.
    const Outcome run = RunProbed(environment, false, false);
    ExpectRowByRow(run, 720);
    ExpectTornDownInOrder(run);
}

}  // namespace
