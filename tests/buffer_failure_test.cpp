// The pixel buffer cannot be made to fail for real, so array new is replaced here, in a
// test of its own, by one that can be told to fail.
#include "Screen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
bool arrayNewFails = false;
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return arrayNewFails ? nullptr : ::operator new(size, tag);
}

namespace {

TEST(BufferFailure, IsReportedInOneLineWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the death test reads standard error
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            Screen screen;
            screen.Open("Quorvex test", 8, 4);
            arrayNewFails = true;
            screen.CreateBuffer();
        },
        ::testing::ExitedWithCode(1),
        ::testing::MatchesRegex("Error in Screen::CreateBuffer : [^\n]+\n"));
}

}  // namespace
