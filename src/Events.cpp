#include "Events.h"

Events events;

namespace {

// The numbers of the window events' block that SDL 2 leaves unused. SDL 2 over SDL 3
// (sdl2-compat) passes them on to SDL 3, whose own window events they are: it makes SDL 2's
// window events of them, the exposure among them, and queues as they are those that it has
// no SDL 2 event for.
bool SdlThreeWindowEvent(Uint32 type)
{
    return type > SDL_SYSWMEVENT && type < SDL_KEYDOWN;
}

// Of the window events, only the exposure reaches the queue, and none of SDL 3's own.
int SDLCALL KeepsExposure(void*, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT)
        return event->window.event == SDL_WINDOWEVENT_EXPOSED;
    return !SdlThreeWindowEvent(event->type);
}

}  // namespace

void Events::Watch()
{
    // Events are taken one at a time, and only the quit and the exposure of the window are
    // acted on. Every other kind (mouse motion above all, and the window events that a drag
    // sends by the hundred) would queue ahead of the quit and delay it without bound, or
    // crowd it out of a full queue, so SDL is told to drop them. Closing the window still
    // arrives as the quit event. SDL 3's window events stay on, for SDL 2's to be made of
    // them, and the filter drops those left as they are.
    for (Uint32 type = SDL_FIRSTEVENT + 1; type < SDL_LASTEVENT; ++type) {
        if (type != SDL_QUIT && type != SDL_WINDOWEVENT && !SdlThreeWindowEvent(type))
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
    // Several exposures between two calls count as one.
    const bool was = exposed;
    exposed = false;
    return was;
}

void Events::Delay(Uint32 ms)
{
    sdl.Delay(ms);
}
