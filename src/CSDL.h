#pragma once

#include <SDL.h>

// Every SDL call of the program goes through here. A call that can fail is checked, and a
// failure never comes back to the caller: it prints one line and ends the process.
class CSDL {
public:
    void Init(Uint32 flags);
    SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
    SDL_Renderer* CreateRenderer(SDL_Window* window, int index, Uint32 flags);
    void SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    void RenderClear(SDL_Renderer* renderer);
    SDL_Texture* CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
    void UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    void RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                    const SDL_Rect* destination);

    void DestroyWindow(SDL_Window* window);
    void DestroyRenderer(SDL_Renderer* renderer);
    void DestroyTexture(SDL_Texture* texture);
    void Quit();
    void Delay(Uint32 ms);
    int PollEvent(SDL_Event* event);
    void RenderPresent(SDL_Renderer* renderer);
    Uint8 EventState(Uint32 type, int state);
    void SetEventFilter(SDL_EventFilter filter, void* userdata);
    const char* GetCurrentVideoDriver();

    [[noreturn]] void Error(const char* label);
};

// Prints "Error in <label> : <reason>" on standard output and exits with status 1: the one
// way the program reports a failure.
[[noreturn]] void Fail(const char* label, const char* reason);

extern CSDL sdl;
