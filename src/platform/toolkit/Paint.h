// Drawing helpers the controls paint themselves with (toolkit internal).
#pragma once

#include "platform/gdi/Pixels.h"
#include "platform/win/Window.h"

namespace plat {

// Fills a rectangle (cut to the view) with a colour.
void FillRect(const PixelView& view, const RECT& r, COLORREF color);
// The two-pixel sunken edge of a bordered control, drawn inside r.
void PaintSunkenEdge(const PixelView& view, const RECT& r);
// A vertical scroll bar in r for `visible` of `count` entries starting at `top`.
void PaintScrollBar(const PixelView& view, const RECT& r, int top, int visible, int count);
// Where the thumb starts within a track of `track` pixels.
int ScrollThumbOffset(int track, int top, int visible, int count);
int ScrollThumbLength(int track, int visible, int count);

}  // namespace plat
