// Screen::Present of the whole 1280 × 720 buffer, which the program does after every row:
// on SDL's software renderer, and on the accelerated one where there is a display.
#include "Newton.h"
#include "Screen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void Present(benchmark::State& state, bool accelerated)
{
    if (accelerated && getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under Xvfb (xvfb-run) for the accelerated renderer");
        return;
    }
    setenv("SDL_VIDEODRIVER", accelerated ? "x11" : "dummy", 1);
    if (!accelerated)
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    Screen screen;
    screen.Open("Quorvex benchmark", pictureWidth, pictureHeight);
    screen.CreateBuffer();
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x)
            screen.SetPixel(x, y, Color(uint8_t(x), uint8_t(y), uint8_t(x + y), 255));
    }
    for (auto _ : state)
        screen.Present();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(screen.renderer, &info);
    state.SetLabel(info.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * pictureWidth * pictureHeight * 4);
    screen.Close();
}

BENCHMARK_CAPTURE(Present, software, false)->Name("present/software")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Present, accelerated, true)
    ->Name("present/accelerated")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
