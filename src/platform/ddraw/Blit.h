// The pixel loops of the blits. Internal to src/platform/ddraw: the callers have checked the
// rectangles; these only move pixels.
#pragma once

#include "platform/gdi/Pixels.h"
#include "platform/win/Window.h"

namespace plat::ddraw {

struct KeyRange {
    std::uint32_t low, high;  // source raw values left out of a keyed copy
};

// Same-size copy of (sx, sy, w, h) of src to (dx, dy) of dst; both inside their views.
void CopyPixels(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy, int w, int h,
                const KeyRange* key);

// Scales the source rectangle sr onto the destination rectangle dr (nearest pixel, sampled at pixel
// centres), writing only the part of dr inside `clip`, which must lie inside dst. The formats may
// differ (the screen); the key is tested on the source pixel before any conversion.
void StretchPixels(const PixelView& dst, const RECT& dr, const RECT& clip, const PixelView& src,
                   const RECT& sr, const KeyRange* key);

}  // namespace plat::ddraw
