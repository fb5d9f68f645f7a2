// A failed call of the display layer ends the process with one line on standard output and
// status 1. The failures are real where SDL can be made to fail; otherwise the probe put in
// front of SDL fails the call, and for the pixel buffer array new is replaced here by one
// that can be told to fail.
#include "Screen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
bool arrayNewFails = false;
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (arrayNewFails)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

class FailureTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, QUORVEX_DEATH_TEST_STYLE); }

    // The death test reads standard error, so the line is sent there.
    static void ToStderr()
    {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }

    static void OpenDummy(Screen& screen)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        screen.Open("Quorvex test", 8, 4);
    }
};

TEST_F(FailureTest, AnUnknownVideoDriverFailsInit)
{
    EXPECT_EXIT(
        {
            ToStderr();
            setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
            Screen().Open("Quorvex test", 8, 4);
        },
        ::testing::ExitedWithCode(1), ::testing::MatchesRegex("Error in CSDL::Init : [^\n]+\n"));
}

TEST_F(FailureTest, NoAcceleratedRendererFailsCreateRenderer)
{
    EXPECT_EXIT(
        {
            ToStderr();
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            Screen().Open("Quorvex test", 8, 4);
        },
        ::testing::ExitedWithCode(1),
        ::testing::MatchesRegex("Error in CSDL::CreateRenderer : [^\n]+\n"));
}

TEST_F(FailureTest, ClearWithoutARendererFailsSetRenderDrawColor)
{
    EXPECT_EXIT(
        {
            ToStderr();
            Screen().Clear(Color(1, 2, 3, 255));
        },
        ::testing::ExitedWithCode(1),
        ::testing::MatchesRegex("Error in CSDL::SetRenderDrawColor : [^\n]+\n"));
}

TEST_F(FailureTest, ClearWithoutABufferReportsAFailedRenderClear)
{
    EXPECT_EXIT(
        {
            ToStderr();
            Screen screen;
            OpenDummy(screen);
            setenv("PROBE_FAIL", "SDL_RenderClear", 1);
            screen.Clear(Color(1, 2, 3, 255));
        },
        ::testing::ExitedWithCode(1),
        ::testing::MatchesRegex("Error in CSDL::RenderClear : probe failure\n"));
}

TEST_F(FailureTest, NoMemoryForThePixelBufferFailsCreateBuffer)
{
    EXPECT_EXIT(
        {
            ToStderr();
            Screen screen;
            OpenDummy(screen);
            arrayNewFails = true;
            screen.CreateBuffer();
        },
        ::testing::ExitedWithCode(1),
        ::testing::MatchesRegex("Error in Screen::CreateBuffer : [^\n]+\n"));
}

}  // namespace
