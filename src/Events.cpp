/*
 * Poll turns one queued SDL event into a flag for the caller to read; other kinds are dropped.
 */
#include "Events.h"

Events events;

void Events::Poll()
{
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0)
        return;
    if (event.type == SDL_QUIT)
        quit = true;
    else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        exposed = true;
}

bool Events::TakeExposure()
{
    // Several exposures between two calls count as one.
    const bool was = exposed;
    exposed = false;
    return was;
}

void Events::Delay(Uint32 ms)
{
    sdl.Delay(ms);
}
