// GDI polygon regions: made from a point list, tested point by point, deleted by handle.
//
// A pixel (x, y) belongs to a region when the centre of that pixel, (x + 0.5, y + 0.5), lies inside
// the polygon by the region's fill rule. So the rectangle with corners (x0, y0) and (x1, y1) holds
// the pixels x0 <= x < x1, y0 <= y < y1: its left and top edges belong to it, its right and bottom
// edges do not. A centre that falls exactly on a slanted edge belongs to the side to its right.
//
// The game remakes and tests regions thousands of times a frame, so a test is a bounding-box check
// followed by exact integer arithmetic over the polygon's edges.
#pragma once

#include <cstdint>

#include "platform/win/Window.h"

namespace plat {

using HRGN = std::int32_t;  // 0 = none

// Polygon fill modes.
constexpr int ALTERNATE =
    1;                      // inside where a ray out of the point crosses the outline an odd number of times
constexpr int WINDING = 2;  // inside where the outline winds around the point a non-zero number of times

// Makes a region of the polygon through `count` points (closed from the last point back to the
// first). Returns 0 when there are no points (a null list or a count below 1) or for an unknown fill
// mode. Fewer than three points,
// or points all on one line, make a valid region that holds nothing. Coordinates are limited to
// +-2^27, as the NT kernel's GDI limits them; larger ones are clamped.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);

// Non-zero when pixel (x, y) lies in the region; 0 when not, and for 0 or a handle that is no live
// region.
int PtInRegion(HRGN region, int x, int y);
// When the region is an axis-aligned rectangle, its bounds: PtInRegion then holds exactly for
// left <= x < right and top <= y < bottom, which a caller testing many points may check itself.
// False for any other region and for a handle that is no region.
bool GetRectRegionBounds(HRGN region, RECT* bounds);

// Deletes a region. Non-zero on success; 0 for 0, for a handle already deleted or never made. A
// deleted handle is not handed out again soon, so a stale handle does not reach a newer region.
int DeleteObject(HRGN region);

// Regions made and not yet deleted (for leak checks).
int LiveRegionCount();

}  // namespace plat
