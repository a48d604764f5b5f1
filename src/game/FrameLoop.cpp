// The frame pacing and the end of a frame, the same in every game loop. Each loop keeps its own frame
// start and decides what a cleared GameRunning means for it (the story ends the program, the
// mini-games return).
#include "game/StoryAction.h"
#include "platform/runtime/System.h"

bool WaitForFrame(std::uint32_t& lastFrameStart, std::uint32_t limitMs) {
    // Each pass pumps the messages, so the timers and the window keep running while we wait; the pump
    // sleeps until something happens or the frame is due, so the wait does not spin the processor.
    for (;;) {
        plat::DoEventsUntil(lastFrameStart + limitMs + 1);
        if (GameRunning == 0) return false;
        if (plat::GetTickCount() - lastFrameStart > limitMs) break;
    }
    lastFrameStart = plat::GetTickCount();
    return true;
}

void AdvanceAnimFrame() {
    AnimFrame = AnimFrame >= 3 ? 0 : static_cast<std::uint8_t>(AnimFrame + 1);
}

bool FinishFrame() {
    AdvanceAnimFrame();
    PresentSurface(BackBuffer);
    // Nothing to wait for here; the next frame's wait sleeps.
    plat::DoPendingEvents();
    return GameRunning != 0;
}
