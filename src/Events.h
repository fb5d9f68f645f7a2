#pragma once

#include "CSDL.h"

// Watches for the quit event, and for the window system's word that the window was exposed
// and must be shown again. Each poll takes at most one event; the first quit latches.
class Events {
public:
    bool quit = false;
    bool exposed = false;

    // Lets only the quit and the window's exposure reach SDL's queue.
    void Watch();
    void Poll();
    bool IsQuit() const { return quit; }
    // Whether the window was exposed since the last time this was asked.
    bool TakeExposure();
    void Delay(Uint32 ms);
};

extern Events events;
