#include "CSDL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CSDL sdl;

void Fail(const char* label, const char* reason)
{
    printf("Error in %s : %s\n", label, reason);
    // exit flushes standard output, so the line arrives even through a pipe.
    exit(1);
}

void CSDL::Error(const char* label)
{
    // SDL keeps only its latest message, so it is read before any other SDL call can replace it.
    Fail(label, SDL_GetError());
}

namespace {

bool IsSet(const char* variable)
{
    // A variable set to nothing counts as unset, so an empty SDL_VIDEODRIVER does not skip Init's
    // display check.
    const char* value = getenv(variable);
    return value != nullptr && *value != '\0';
}

// The drivers that draw into memory only: a window there is seen by nobody.
bool ShowsNothing(const char* driver)
{
    return driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

// SDL shut down, and the user told why.
[[noreturn]] void NoDisplay()
{
    sdl.Quit();
    Fail("CSDL::Init",
         IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")
             ? "no display: the one that DISPLAY or WAYLAND_DISPLAY names cannot be opened"
             : "no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

// Where DISPLAY and WAYLAND_DISPLAY name the display.
#if defined(__linux__)
constexpr bool displayFromEnvironment = true;
#else
constexpr bool displayFromEnvironment = false;
#endif

}  // namespace

// Without a display, SDL 2 falls back to a driver that shows nothing, where the program would
// wait for a close that can never come, and SDL 3, under sdl2-compat, fails to start its
// video: either way the user is told why, in the same words. Asked for by name, a driver that
// shows nothing is what the user wants, and a driver that fails says why itself.
void CSDL::Init(Uint32 flags)
{
    const bool anyDriver = (flags & SDL_INIT_VIDEO) != 0 && !IsSet("SDL_VIDEODRIVER");
    if (SDL_Init(flags) != 0) {
        if (anyDriver && displayFromEnvironment)
            NoDisplay();
        Error("CSDL::Init");
    }
    if (anyDriver && ShowsNothing(GetCurrentVideoDriver()))
        NoDisplay();
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr)
        Error("CSDL::CreateWindow");
    return window;
}

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer == nullptr)
        Error("CSDL::CreateRenderer");
    return renderer;
}

void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    if (SDL_SetRenderDrawColor(renderer, r, g, b, a) != 0)
        Error("CSDL::SetRenderDrawColor");
}

void CSDL::RenderClear(SDL_Renderer* renderer)
{
    if (SDL_RenderClear(renderer) != 0)
        Error("CSDL::RenderClear");
}

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, w, h);
    if (texture == nullptr)
        Error("CSDL::CreateTexture");
    return texture;
}

// The pitch is in bytes, not pixels: a row of 1280 four-byte pixels has 5120. A null rect updates
// the whole texture.
void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    if (SDL_UpdateTexture(texture, rect, pixels, pitch) != 0)
        Error("CSDL::UpdateTexture");
}

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                      const SDL_Rect* destination)
{
    if (SDL_RenderCopy(renderer, texture, source, destination) != 0)
        Error("CSDL::RenderCopy");
}

void CSDL::DestroyWindow(SDL_Window* window)
{
    SDL_DestroyWindow(window);
}

// This frees the renderer's textures too, so DestroyTexture has to come before it, not after.
void CSDL::DestroyRenderer(SDL_Renderer* renderer)
{
    SDL_DestroyRenderer(renderer);
}

void CSDL::DestroyTexture(SDL_Texture* texture)
{
    SDL_DestroyTexture(texture);
}

void CSDL::Quit()
{
    SDL_Quit();
}

void CSDL::Delay(Uint32 ms)
{
    SDL_Delay(ms);
}

// Gives 0 when the queue is empty, and then leaves the event unfilled.
int CSDL::PollEvent(SDL_Event* event)
{
    return SDL_PollEvent(event);
}

void CSDL::RenderPresent(SDL_Renderer* renderer)
{
    SDL_RenderPresent(renderer);
}

Uint8 CSDL::EventState(Uint32 type, int state)
{
    return SDL_EventState(type, state);
}

void CSDL::SetEventFilter(SDL_EventFilter filter, void* userdata)
{
    SDL_SetEventFilter(filter, userdata);
}

// Null while no video driver is initialised, which ShowsNothing allows for.
const char* CSDL::GetCurrentVideoDriver()
{
    return SDL_GetCurrentVideoDriver();
}
