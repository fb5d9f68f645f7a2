#pragma once

#include "CSDL.h"
#include "Color.h"

// The window, its renderer, and a pixel buffer in ordinary memory mirrored by one texture.
// Pixels are drawn into the buffer; Present shows the whole buffer. Nothing is released by a
// destructor: Close releases everything, once, last.
class Screen {
public:
    int width = 0;
    int height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Color* pixels = nullptr;

    void Open(const char* title, int width, int height);
    void CreateBuffer();
    void Clear(Color color);
    void Present();
    void Close();

    // No bounds test and no test for the buffer: these run once for every pixel.
    int Index(int x, int y) const { return x + y * width; }
    void SetPixel(int x, int y, Color color) { pixels[Index(x, y)] = color; }
    Color GetPixel(int x, int y) const { return pixels[Index(x, y)]; }
};

extern Screen screen;
