#include "Screen.h"

#include "Events.h"

#include <cstring>
#include <new>

Screen screen;

void Screen::Open(const char* title, int width, int height)
{
    sdl.Init(SDL_INIT_VIDEO);
    // Before the window exists, so that none of the events that it sends is queued first.
    events.Watch();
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
