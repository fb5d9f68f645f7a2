#include "Events.h"

Events events;

void Events::Poll()
{
    SDL_Event event;
    if (sdl.PollEvent(&event) != 0 && event.type == SDL_QUIT)
        quit = true;
}

void Events::Delay(Uint32 ms)
{
    sdl.Delay(ms);
}
