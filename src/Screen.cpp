#include "Screen.h"

#include <cstring>
#include <new>

Screen screen;

namespace {

// Of the window events, only the exposure reaches the queue.
int SDLCALL KeepsExposure(void*, SDL_Event* event)
{
    return event->type != SDL_WINDOWEVENT || event->window.event == SDL_WINDOWEVENT_EXPOSED;
}

}  // namespace

void Screen::Open(const char* title, int width, int height)
{
    sdl.Init(SDL_INIT_VIDEO);
    // Events are taken one at a time, and only the quit and the exposure of the window are
    // acted on. Every other kind (mouse motion above all, and the window events that a drag
    // sends by the hundred) would queue ahead of the quit and delay it without bound, or
    // crowd it out of a full queue, so SDL is told to drop them. Closing the window still
    // arrives as the quit event. The window events' block stays on as a whole: SDL 2 uses
    // only its first two numbers, but SDL 2 over SDL 3 (sdl2-compat) passes the others on to
    // SDL 3, whose own window events they are, the exposure among them.
    for (Uint32 type = SDL_FIRSTEVENT + 1; type < SDL_LASTEVENT; ++type) {
        const bool windowEvents = type >= SDL_WINDOWEVENT && type < SDL_KEYDOWN;
        if (type != SDL_QUIT && !windowEvents)
            sdl.EventState(type, SDL_IGNORE);
    }
    sdl.SetEventFilter(KeepsExposure, nullptr);
    this->width = width;
    this->height = height;
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_SHOWN);
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void Screen::CreateBuffer()
{
    // ARGB8888 on a little-endian machine; the same bytes on a big-endian one.
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC,
                                width, height);
    pixels = new (std::nothrow) Color[width * height];
    if (pixels == nullptr)
        Fail("Screen::CreateBuffer", "out of memory for the pixel buffer");
    // A fresh buffer is transparent black; the caller clears it to what it wants.
    memset(static_cast<void*>(pixels), 0, size_t(width) * height * sizeof(Color));
}

void Screen::Clear(Color color)
{
    if (pixels != nullptr) {
        for (int i = 0; i < width * height; ++i)
            pixels[i] = color;
    } else {
        sdl.SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
        sdl.RenderClear(renderer);
    }
}

void Screen::Present()
{
    if (pixels != nullptr) {
        sdl.UpdateTexture(texture, nullptr, pixels, width * int(sizeof(Color)));
        sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    sdl.RenderPresent(renderer);
}

void Screen::Close()
{
    if (pixels != nullptr) {
        delete[] pixels;
        pixels = nullptr;
        sdl.DestroyTexture(texture);
        texture = nullptr;
    }
    sdl.DestroyRenderer(renderer);
    sdl.DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    sdl.Quit();
}
