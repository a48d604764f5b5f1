// What the pump and the tests need of the window registry beyond win/Window.h. Internal to the platform.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// The top-level window the host's window shows (the first one made that still exists), or 0.
int HostWindowHandle();
// The user closed the window: the form is hidden, as after its unload.
void CloseHostWindow();
// The host asked for the canvas again (exposed, restored).
void InvalidateHostCanvas();
// Back to no windows at all.
void ResetWindows();

// A picture shown over the host window's canvas without touching it (a modal box): w x h pixels with
// their top-left corner at (x, y) of the canvas. Shown from the next FlushCanvas on, until cleared.
void SetHostOverlay(std::vector<std::uint32_t> pixels, int x, int y, int w, int h);
void ClearHostOverlay();

}  // namespace plat
