/*
 * Drives Screen and Events against the real SDL library and checks what SDL itself then reports.
 * The ScreenTest cases open a small window for each test and compare packed ARGB words, taken from
 * Screen's pixel buffer or read back from the rendering target. The EventsTest cases start SDL
 * without a Screen, push made-up events, and check which of them reach the queue and what Poll
 * remembers. SDL's state is process-wide, so each fixture selects the dummy driver before it
 * starts SDL and shuts the video down afterwards.
 */
#include "Events.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// SDL's dummy video driver has no accelerated renderer; the hint makes the software one
// stand in for it, so the layer runs against the real library without a display.
void UseDummyVideo()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

class ScreenTest : public ::testing::Test {
protected:
    static constexpr int width = 8;
    static constexpr int height = 4;
    Screen screen;

    void SetUp() override
    {
        UseDummyVideo();
        screen.Open("Quorvex test", width, height);
    }

    void TearDown() override
    {
        // A test may already have closed the screen, as the one on Close does.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            screen.Close();
    }

    // What the rendering target holds now, as packed ARGB8888 words.
    std::vector<Uint32> Target()
    {
        std::vector<Uint32> words(width * height);
        // The null rectangle reads the whole target. The pitch of width * 4 bytes leaves no gap
        // between rows, so pixel (x, y) is word x + y * width.
        EXPECT_EQ(SDL_RenderReadPixels(screen.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       words.data(), width * 4),
                  0)
            << SDL_GetError();
        return words;
    }

    // Paints the target through SDL, past Screen, and leaves r, g, b as the renderer's draw
    // colour, which a test can look up later to see whether Screen changed it.
    void FillTarget(Uint8 r, Uint8 g, Uint8 b)
    {
        SDL_SetRenderDrawColor(screen.renderer, r, g, b, 255);
        SDL_RenderClear(screen.renderer);
    }
};

TEST_F(ScreenTest, OpenMakesNoBufferAndCreateBufferMakesATransparentOne)
{
    EXPECT_NE(screen.window, nullptr);
    EXPECT_NE(screen.renderer, nullptr);
    EXPECT_EQ(screen.texture, nullptr);
    EXPECT_EQ(screen.pixels, nullptr);

    screen.CreateBuffer();
    ASSERT_NE(screen.texture, nullptr);
    ASSERT_NE(screen.pixels, nullptr);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(screen.GetPixel(x, y).Argb(), 0u) << x << ", " << y;
    }
}

TEST_F(ScreenTest, IndexIsRowMajorWithoutGaps)
{
    EXPECT_EQ(screen.Index(0, 0), 0);
    EXPECT_EQ(screen.Index(width - 1, height - 1), width * height - 1);
    // One row down is one width further: 3 + 2 * 8 = 19 against 3 + 1 * 8 = 11.
    EXPECT_EQ(screen.Index(3, 2) - screen.Index(3, 1), width);

    screen.CreateBuffer();
    screen.SetPixel(3, 2, Color(1, 2, 3, 4));
    EXPECT_EQ(screen.pixels[3 + 2 * width].Argb(), 0x04010203u);
    EXPECT_EQ(screen.GetPixel(3, 2).Argb(), 0x04010203u);
}

TEST_F(ScreenTest, ClearWithABufferFillsOnlyTheBuffer)
{
    FillTarget(9, 9, 9);
    screen.CreateBuffer();
    screen.Clear(Color(10, 20, 30, 255));
    for (int i = 0; i < width * height; ++i)
        EXPECT_EQ(screen.pixels[i].Argb(), 0xFF0A141Eu) << "element " << i;

    // The draw colour is still FillTarget's 9, so Clear did not set its own on the renderer, and
    // the target keeps its old contents.
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(screen.renderer, &r, &g, &b, &a);
    EXPECT_EQ(r, 9);
    for (Uint32 word : Target())
        EXPECT_EQ(word, 0xFF090909u);
}

TEST_F(ScreenTest, ClearWithoutABufferClearsTheTarget)
{
    screen.Clear(Color(10, 20, 30, 40));
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(screen.renderer, &r, &g, &b, &a);
    EXPECT_EQ(Color(r, g, b, a).Argb(), 0x280A141Eu);
    // The alpha of 40 (0x28) is kept in the draw colour, but the target reads back as opaque.
    for (Uint32 word : Target())
        EXPECT_EQ(word, 0xFF0A141Eu);
}

TEST_F(ScreenTest, PresentCopiesTheWholeBuffer)
{
    screen.CreateBuffer();
    for (int y = 0; y < height; ++y) {
        // Each pixel's colour names its own position, so swapped axes, a wrong pitch or a partial
        // copy would show.
        for (int x = 0; x < width; ++x)
            screen.SetPixel(x, y, Color(uint8_t(x), uint8_t(y), 7, 255));
    }
    // Reading the target after presenting relies on the software renderer, which keeps its
    // contents; SDL does not promise that for renderers in general.
    screen.Present();
    const std::vector<Uint32> target = Target();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(target[x + y * width], Color(uint8_t(x), uint8_t(y), 7, 255).Argb());
    }
}

TEST_F(ScreenTest, PresentWithoutABufferOnlyPresents)
{
    FillTarget(50, 60, 70);
    screen.Present();
    for (Uint32 word : Target())
        EXPECT_EQ(word, 0xFF323C46u);
}

TEST_F(ScreenTest, OpenHasTheEventsWatched)
{
    // SDL enables mouse motion by default, so finding it ignored shows that Open set up the
    // filtering.
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_IGNORE);
}

TEST_F(ScreenTest, CloseReleasesEverythingWithOrWithoutABuffer)
{
    for (bool buffered : {false, true}) {
        // The first pass closes the screen that SetUp opened; the second reopens the same object,
        // so Screen must also be usable again after Close.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            UseDummyVideo();  // SDL_Quit forgets the hints
            screen.Open("Quorvex test", width, height);
        }
        if (buffered)
            screen.CreateBuffer();
        screen.Close();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << (buffered ? "buffered" : "open");
        EXPECT_EQ(screen.pixels, nullptr);
        EXPECT_EQ(screen.texture, nullptr);
    }
}

class EventsTest : public ::testing::Test {
protected:
    Events events;

    void SetUp() override
    {
        UseDummyVideo();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Starting the video can queue events of its own, which would upset the tests that count
        // polls.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void TearDown() override { SDL_Quit(); }

    // The window event code is written for every type. Its default of zero leaves the other kinds
    // of event unchanged.
    static void Push(Uint32 type, Uint8 windowEvent = SDL_WINDOWEVENT_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
};

// Events are taken one per row: whatever kind is not acted on must not reach the queue.
TEST_F(EventsTest, WatchLetsOnlyTheQuitAndTheExposureReachTheQueue)
{
    events.Watch();
    // Gives 1 if the event reached the queue and 0 if it was dropped. Peeking does not pump, so no
    // event from the system can slip in and be counted.
    const auto queued = [](Uint32 type, Uint8 windowEvent) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
        SDL_PushEvent(&event);
        return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    };
    EXPECT_EQ(queued(SDL_QUIT, 0), 1);
    EXPECT_EQ(queued(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED), 1);
    for (Uint8 dropped : {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_ENTER,
                          SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED})
        EXPECT_EQ(queued(SDL_WINDOWEVENT, dropped), 0) << "window event " << int(dropped);
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_IGNORE);
    // SDL 2 leaves these unused; SDL 2 over SDL 3 passes them on as SDL 3's window events,
    // of which it makes the exposure, and queues as they are those that SDL 2 has no event
    // for.
    for (Uint32 type = SDL_SYSWMEVENT + 1; type < SDL_KEYDOWN; ++type) {
        // The type stays enabled, so the drop has to come from looking at the event, not from
        // switching its number off.
        EXPECT_EQ(SDL_EventState(type, SDL_QUERY), SDL_ENABLE) << "event number " << type;
        EXPECT_EQ(queued(type, 0), 0) << "event number " << type;
    }
}

TEST_F(EventsTest, NothingPendingChangesNothing)
{
    events.Poll();
    EXPECT_FALSE(events.IsQuit());
}

TEST_F(EventsTest, AQuitQueuedBehindOthersIsSeenOnePollPerEvent)
{
    for (int others : {0, 1, 5}) {
        // A poll leaves SDL's end-of-poll marker behind, which the next poll would take.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // A fresh object for each round, because a quit once seen is never forgotten. With 5
        // others ahead, five polls must report no quit and the sixth must.
        Events watcher;
        for (int i = 0; i < others; ++i)
            Push(SDL_USEREVENT);
        Push(SDL_QUIT);
        for (int i = 0; i < others; ++i) {
            watcher.Poll();
            EXPECT_FALSE(watcher.IsQuit()) << "poll " << i + 1 << " of " << others + 1;
        }
        watcher.Poll();
        EXPECT_TRUE(watcher.IsQuit()) << others << " events ahead";
    }
}

TEST_F(EventsTest, QuitStaysLatched)
{
    Push(SDL_QUIT);
    events.Poll();
    Push(SDL_USEREVENT);
    events.Poll();
    // The poll before may have taken only the end-of-poll marker, so another is needed to be sure
    // that the user event is taken after the quit.
    events.Poll();
    EXPECT_TRUE(events.IsQuit());
}

TEST_F(EventsTest, AnExposureIsTakenOnceAndIsNoQuit)
{
    EXPECT_FALSE(events.TakeExposure());
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED);
    events.Poll();
    EXPECT_FALSE(events.TakeExposure());
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
    events.Poll();
    // Twice, since the marker left by the earlier poll may stand ahead of the exposure.
    events.Poll();
    EXPECT_FALSE(events.IsQuit());
    EXPECT_TRUE(events.TakeExposure()) << "kept until it is taken";
    EXPECT_FALSE(events.TakeExposure());
}

TEST_F(EventsTest, DelaySleeps)
{
    const Uint32 start = SDL_GetTicks();
    events.Delay(20);
    // Only a lower bound, as the system may wake the process late. The unsigned difference holds
    // even if the tick counter wraps.
    EXPECT_GE(SDL_GetTicks() - start, 20u);
}

}  // namespace
