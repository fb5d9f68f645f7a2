#pragma once

#include "CSDL.h"

// Watches for the quit event. Each poll takes at most one event; the first quit latches.
class Events {
public:
    bool quit = false;

    void Poll();
    bool IsQuit() const { return quit; }
    void Delay(Uint32 ms);
};

extern Events events;
