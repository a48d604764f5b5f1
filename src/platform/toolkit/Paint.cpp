/*
 * Builds the grey three-dimensional look of the controls from plain filled rectangles. Lines,
 * boxes, edges and arrows all go through FillRect, which drops the call when the view is not
 * valid. PaintScrollBar takes the place and size of its thumb from the two thumb functions, so the
 * three must agree on what the track is: the bar's height less its two buttons.
 */
#include "platform/toolkit/Paint.h"

#include <algorithm>

namespace plat {
namespace {
constexpr COLORREF kFace = 0xC0C0C0, kLight = 0xDFDFDF, kShadow = 0x808080, kDark = 0x000000,
                   kHilite = 0xFFFFFF;

// x1 is exclusive, as is y1 in VLine.
void HLine(const PixelView& v, int x0, int x1, int y, COLORREF c) {
    FillRect(v, RECT{x0, y, x1, y + 1}, c);
}
void VLine(const PixelView& v, int x, int y0, int y1, COLORREF c) {
    FillRect(v, RECT{x, y0, x + 1, y1}, c);
}

// The order matters at the corners: the dark lines come after the light ones and take the pixels
// they share.
void RaisedBox(const PixelView& v, const RECT& r) {
    FillRect(v, r, kFace);
    HLine(v, r.left, r.right - 1, r.top, kLight);
    VLine(v, r.left, r.top, r.bottom - 1, kLight);
    HLine(v, r.left, r.right, r.bottom - 1, kDark);
    VLine(v, r.right - 1, r.top, r.bottom, kDark);
    HLine(v, r.left + 1, r.right - 1, r.bottom - 2, kShadow);
    VLine(v, r.right - 2, r.top + 1, r.bottom - 1, kShadow);
}

// Four rows of 1, 3, 5 and 7 pixels, starting at the tip: downwards from cy - 2 for up, upwards
// from cy + 1 for down.
void Arrow(const PixelView& v, const RECT& r, bool up) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        HLine(v, cx - i, cx + i + 1, y, kDark);
    }
}
}  // namespace

void FillRect(const PixelView& view, const RECT& r, COLORREF color) {
    if (!view.Valid()) return;
    FillBlock(view, r.left, r.top, r.Width(), r.Height(), view.RawOf(color));
}

void PaintSunkenEdge(const PixelView& v, const RECT& r) {
    // Two pixels on each side need at least four; anything smaller gets no edge.
    if (r.Width() < 4 || r.Height() < 4) return;
    HLine(v, r.left, r.right - 1, r.top, kShadow);
    VLine(v, r.left, r.top, r.bottom - 1, kShadow);
    HLine(v, r.left, r.right, r.bottom - 1, kHilite);
    VLine(v, r.right - 1, r.top, r.bottom, kHilite);
    HLine(v, r.left + 1, r.right - 2, r.top + 1, kDark);
    VLine(v, r.left + 1, r.top + 1, r.bottom - 2, kDark);
    HLine(v, r.left + 1, r.right - 1, r.bottom - 2, kFace);
    VLine(v, r.right - 2, r.top + 1, r.bottom - 1, kFace);
}

// A track of 100 with 10 of 50 entries visible gives 20. With 1000 entries the quotient is 1 and
// is raised to 8, or to the whole track if that is shorter, which keeps the clamp's limits in
// order.
int ScrollThumbLength(int track, int visible, int count) {
    if (count <= 0 || track <= 0) return track;
    return std::clamp(track * visible / count, std::min(8, track), track);
}

// Spreads the free track over the possible top values: with track 100 and 10 of 50 visible, top 20
// gives 80 * 20 / 40 = 40, and the last top, 40, gives 80, where the thumb of 20 ends exactly at
// the track's end.
int ScrollThumbOffset(int track, int top, int visible, int count) {
    const int span = count - visible;
    if (span <= 0) return 0;
    const int free = track - ScrollThumbLength(track, visible, count);
    return free * top / span;
}

void PaintScrollBar(const PixelView& v, const RECT& r, int top, int visible, int count) {
    const int w = r.Width();
    FillRect(v, r, kLight);
    const RECT upBox{r.left, r.top, r.right, r.top + w};
    const RECT downBox{r.left, r.bottom - w, r.right, r.bottom};
    RaisedBox(v, upBox);
    RaisedBox(v, downBox);
    Arrow(v, upBox, true);
    Arrow(v, downBox, false);
    const int track = r.Height() - 2 * w;
    // A bar too short for a track shows its buttons alone.
    if (track <= 0) return;
    const int y = r.top + w + ScrollThumbOffset(track, top, visible, count);
    RaisedBox(v, RECT{r.left, y, r.right, y + ScrollThumbLength(track, visible, count)});
}

}  // namespace plat
