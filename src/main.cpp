#include "Events.h"
#include "Newton.h"
#include "Paths.h"
#include "Screen.h"
#include "WorkerRows.h"

namespace {

void ToScreen(int x, int y, Color color)
{
    screen.SetPixel(x, y, color);
}

}  // namespace

int main(int, char**)
{
    screen.Open("Quorvex", pictureWidth, pictureHeight);
    screen.CreateBuffer();
    screen.Clear(Color(0, 0, 0, 255));
    // The fastest exact way that this processor has: several pixels at once in its vector
    // unit, or one at a time; in a browser, in a worker beside the page where it can.
    const Path& path = WithWorkerRows(FastestPath());

    // Each finished row is shown at once, so the picture grows downwards; closing the
    // window stops the computation after the current row.
    for (int y = 0; y < pictureHeight; ++y) {
        path.drawRow(y, ToScreen);
        screen.Present();
        // That present answered every exposure so far.
        events.TakeExposure();
        events.Poll();
        if (events.IsQuit())
            break;
    }

    // Without a compositor the window system keeps nothing of a window that was covered or
    // minimized, and asks for it to be drawn again: once for each exposure after the last
    // present.
    while (!events.IsQuit()) {
        events.Poll();
        if (events.TakeExposure())
            screen.Present();
        events.Delay(16);
    }

    screen.Close();
    return 0;
}
