// Put in front of the real SDL library (with LD_PRELOAD, or by linking it first), it watches
// and steers the program from outside, which itself has no test hooks:
//   PROBE_FAIL=SDL_Name      that call fails, with SDL's error text "probe failure"
//   PROBE_TRACE=path         one line per call that the tests follow, appended to the file
//   PROBE_QUIT_AT_PRESENT=k  after the k-th present, queue PROBE_OTHERS user events and
//                            PROBE_WINDOW_MOVES window moves, then a quit
//   PROBE_QUIT_AT_DELAY=m    after the m-th delay, queue a quit
//   PROBE_EXPOSE_AT_DELAY=m  after the m-th delay, queue an exposure of the window
//   PROBE_TIMING_AT=k        at the k-th present, trace the time since start and the time
//                            spent presenting, in microseconds
// and, at the first upload, the name of the path that the program computes the picture on.
#include "RowHash.h"

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Fails(const char* name)
{
    const char* which = getenv("PROBE_FAIL");
    if (which == nullptr || strcmp(which, name) != 0)
        return false;
    SDL_SetError("probe failure");
    return true;
}

int Setting(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? atoi(value) : 0;
}

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Trace(const char* format, ...)
{
    static FILE* file = [] {
        const char* path = getenv("PROBE_TRACE");
        FILE* opened = path != nullptr ? fopen(path, "a") : nullptr;
        if (opened != nullptr)
            setvbuf(opened, nullptr, _IOLBF, 0);
        return opened;
    }();
    if (file == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(file, format, arguments);
    va_end(arguments);
    fputc('\n', file);
}

void Queue(Uint32 type, int count, Uint8 windowEvent = SDL_WINDOWEVENT_NONE)
{
    for (int i = 0; i < count; ++i) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = type;
        event.window.event = windowEvent;
        SDL_PushEvent(&event);
    }
}

int presents = 0;
int delays = 0;
int updates = 0;

using Clock = std::chrono::steady_clock;
const Clock::time_point loaded = Clock::now();
Clock::duration presenting{};

long long Microseconds(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Adds the time until it goes out of scope to the time spent presenting.
struct Presenting {
    Clock::time_point start = Clock::now();
    ~Presenting() { presenting += Clock::now() - start; }
};

}  // namespace

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    if (Fails("SDL_CreateWindow"))
        return nullptr;
    Trace("CreateWindow %s %dx%d", title, w, h);
    return Real<decltype(&SDL_CreateWindow)>("SDL_CreateWindow")(title, x, y, w, h, flags);
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    if (Fails("SDL_CreateRenderer"))
        return nullptr;
    return Real<decltype(&SDL_CreateRenderer)>("SDL_CreateRenderer")(window, index, flags);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    if (Fails("SDL_CreateTexture"))
        return nullptr;
    Trace("CreateTexture %dx%d", w, h);
    return Real<decltype(&SDL_CreateTexture)>("SDL_CreateTexture")(renderer, format, access, w, h);
}

// Records whether the texture gets the whole buffer, a hash of the rows that should be
// finished by now, and whether every row below them is still opaque black: each pixel as the
// texture's own format reads its word, so that a format that does not fit the program's
// bytes, on either byte order, shows as a wrong picture.
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    if (Fails("SDL_UpdateTexture"))
        return -1;
    const Presenting timed;
    if (++updates == 1) {
        const auto chosen =
            reinterpret_cast<const char* const*>(dlsym(RTLD_DEFAULT, "chosenPath"));
        Trace("Path %s", chosen != nullptr && *chosen != nullptr ? *chosen : "unknown");
    }
    Uint32 format = 0;
    int w = 0, h = 0;
    SDL_QueryTexture(texture, &format, nullptr, &w, &h);
    std::vector<uint32_t> argb(size_t(w) * h);
    SDL_ConvertPixels(w, h, format, pixels, pitch, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4);
    const int done = updates < h ? updates : h;
    bool restBlack = true;
    for (size_t i = size_t(done) * w; i < argb.size() && restBlack; ++i)
        restBlack = argb[i] == 0xFF000000u;
    Trace("UpdateTexture %s pitch=%d rows=%d hash=%llu rest_black=%d", rect ? "rect" : "whole",
          pitch, done, static_cast<unsigned long long>(RowHash(argb.data(), size_t(done) * w)),
          restBlack ? 1 : 0);
    return Real<decltype(&SDL_UpdateTexture)>("SDL_UpdateTexture")(texture, rect, pixels, pitch);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                   const SDL_Rect* destination)
{
    if (Fails("SDL_RenderCopy"))
        return -1;
    const Presenting timed;
    Trace("RenderCopy %s %s", source ? "rect" : "whole", destination ? "rect" : "whole");
    return Real<decltype(&SDL_RenderCopy)>("SDL_RenderCopy")(renderer, texture, source,
                                                             destination);
}

int SDL_RenderClear(SDL_Renderer* renderer)
{
    if (Fails("SDL_RenderClear"))
        return -1;
    Trace("RenderClear");
    return Real<decltype(&SDL_RenderClear)>("SDL_RenderClear")(renderer);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    {
        const Presenting timed;
        Trace("RenderPresent");
        Real<decltype(&SDL_RenderPresent)>("SDL_RenderPresent")(renderer);
    }
    ++presents;
    if (presents == Setting("PROBE_TIMING_AT"))
        Trace("Timing total_us=%lld presenting_us=%lld", Microseconds(Clock::now() - loaded),
              Microseconds(presenting));
    if (presents == Setting("PROBE_QUIT_AT_PRESENT")) {
        Queue(SDL_USEREVENT, Setting("PROBE_OTHERS"));
        Queue(SDL_WINDOWEVENT, Setting("PROBE_WINDOW_MOVES"), SDL_WINDOWEVENT_MOVED);
        Queue(SDL_QUIT, 1);
    }
}

int SDL_PollEvent(SDL_Event* event)
{
    const int taken = Real<decltype(&SDL_PollEvent)>("SDL_PollEvent")(event);
    if (taken != 0 && event->type == SDL_WINDOWEVENT)
        Trace("PollEvent 0x%x %d", event->type, event->window.event);
    else if (taken != 0)
        Trace("PollEvent 0x%x", event->type);
    else
        Trace("PollEvent none");
    return taken;
}

void SDL_Delay(Uint32 ms)
{
    Trace("Delay %u", ms);
    Real<decltype(&SDL_Delay)>("SDL_Delay")(ms);
    ++delays;
    if (delays == Setting("PROBE_EXPOSE_AT_DELAY"))
        Queue(SDL_WINDOWEVENT, 1, SDL_WINDOWEVENT_EXPOSED);
    if (delays == Setting("PROBE_QUIT_AT_DELAY"))
        Queue(SDL_QUIT, 1);
}

void SDL_DestroyTexture(SDL_Texture* texture)
{
    Trace("DestroyTexture");
    Real<decltype(&SDL_DestroyTexture)>("SDL_DestroyTexture")(texture);
}

void SDL_DestroyRenderer(SDL_Renderer* renderer)
{
    Trace("DestroyRenderer");
    Real<decltype(&SDL_DestroyRenderer)>("SDL_DestroyRenderer")(renderer);
}

void SDL_DestroyWindow(SDL_Window* window)
{
    Trace("DestroyWindow");
    Real<decltype(&SDL_DestroyWindow)>("SDL_DestroyWindow")(window);
}

void SDL_Quit(void)
{
    Trace("Quit");
    Real<decltype(&SDL_Quit)>("SDL_Quit")();
}

}  // extern "C"
