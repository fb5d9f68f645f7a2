#include "Events.h"

Events events;

namespace {

// Of the window events, only the exposure reaches the queue.
int SDLCALL KeepsExposure(void*, SDL_Event* event)
{
    return event->type != SDL_WINDOWEVENT || event->window.event == SDL_WINDOWEVENT_EXPOSED;
}

}  // namespace

void Events::Watch()
{
    // Events are taken one at a time, and only the quit and the exposure of the window are
    // acted on. Every other kind (mouse motion above all, and the window events that a drag
    // sends by the hundred) would queue ahead of the quit and delay it without bound, or
    // crowd it out of a full queue, so SDL is told to drop them. Closing the window still
    // arrives as the quit event. The numbers of the window events' block that SDL 2 leaves
    // unused stay on: SDL 2 over SDL 3 (sdl2-compat) passes them on to SDL 3, whose own
    // window events they are, the exposure among them.
    for (Uint32 type = SDL_FIRSTEVENT + 1; type < SDL_LASTEVENT; ++type) {
        const bool unused = type > SDL_SYSWMEVENT && type < SDL_KEYDOWN;
        if (type != SDL_QUIT && type != SDL_WINDOWEVENT && !unused)
            sdl.EventState(type, SDL_IGNORE);
    }
    sdl.SetEventFilter(KeepsExposure, nullptr);
}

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
    const bool was = exposed;
    exposed = false;
    return was;
}

void Events::Delay(Uint32 ms)
{
    sdl.Delay(ms);
}
