#include "platform/gdi/Region.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace plat {

namespace {
// Coordinates are kept doubled, so pixel centres (x + 0.5) become odd integers and vertices even
// ones: a centre never lies on a vertex's scanline, and every test is exact.
struct Edge {
    std::int64_t x0, y0;  // start, doubled
    std::int64_t dx, dy;  // end minus start, dy never 0
};

struct Region {
    bool live = false;
    std::uint32_t generation = 0;
    int fillMode = WINDING;
    // Pixel bounds: only pixels minX <= x < maxX, minY <= y < maxY can be inside.
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    // An axis-aligned rectangle holds exactly the pixels of its bounds (every actor's box is one).
    bool rectangle = false;
    std::vector<Edge> edges;
};

// A handle is the slot index + 1 in the low 20 bits and the slot's generation in the 11 bits above,
// so it is always positive and a deleted handle does not match the slot's next region.
constexpr int kIndexBits = 20;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint32_t kGenerationMask = 0x7FF;
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 27;

struct Table {
    std::vector<Region> slots;
    std::deque<std::uint32_t> free;  // oldest freed first, so handles come back as late as possible
    int live = 0;
};

// At namespace scope rather than a function's static: PtInRegion runs hundreds of thousands of
// times a frame in the big waves, and nothing makes a region before main.
Table g_table;
inline Table& Regions() {
    return g_table;
}

// Four corners joined by edges that are in turn horizontal and vertical.
bool IsRectangle(const POINT* p, int count) {
    if (count != 4) return false;
    bool firstHorizontal = p[0].y == p[1].y;
    for (int i = 0; i < 4; ++i) {
        const POINT& a = p[i];
        const POINT& b = p[(i + 1) % 4];
        bool horizontal = (i % 2 == 0) == firstHorizontal;
        if (horizontal ? a.y != b.y : a.x != b.x) return false;
    }
    return true;
}

inline Region* Find(HRGN handle) {
    if (handle <= 0) return nullptr;
    auto h = static_cast<std::uint32_t>(handle);
    std::uint32_t index = (h & kIndexMask) - 1;
    Table& t = Regions();
    if (index >= t.slots.size()) return nullptr;
    Region& r = t.slots[index];
    if (!r.live || r.generation != (h >> kIndexBits)) return nullptr;
    return &r;
}

std::int64_t Clamp(std::int32_t v) {
    return std::clamp<std::int64_t>(v, -kCoordLimit, kCoordLimit);
}
}  // namespace

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (points == nullptr || count < 1) return 0;
    if (fillMode != ALTERNATE && fillMode != WINDING) return 0;
    Table& t = Regions();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.front();
        t.free.pop_front();
    } else {
        if (t.slots.size() >= kIndexMask) return 0;  // out of GDI space
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Region& r = t.slots[index];
    r.live = true;
    r.fillMode = fillMode;
    r.edges.clear();
    std::int64_t minX = Clamp(points[0].x), maxX = minX, minY = Clamp(points[0].y), maxY = minY;
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        std::int64_t ax = Clamp(a.x), ay = Clamp(a.y), bx = Clamp(b.x), by = Clamp(b.y);
        minX = std::min(minX, ax), maxX = std::max(maxX, ax);
        minY = std::min(minY, ay), maxY = std::max(maxY, ay);
        if (ay != by) r.edges.push_back({2 * ax, 2 * ay, 2 * (bx - ax), 2 * (by - ay)});
    }
    r.minX = static_cast<std::int32_t>(minX), r.maxX = static_cast<std::int32_t>(maxX);
    r.minY = static_cast<std::int32_t>(minY), r.maxY = static_cast<std::int32_t>(maxY);
    r.rectangle = IsRectangle(points, count);
    ++t.live;
    return static_cast<HRGN>((r.generation << kIndexBits) | (index + 1));
}

int PtInRegion(HRGN region, int x, int y) {
    const Region* r = Find(region);
    if (r == nullptr) return 0;
    if (x < r->minX || x >= r->maxX || y < r->minY || y >= r->maxY) return 0;
    if (r->rectangle) return 1;
    const std::int64_t px = 2 * static_cast<std::int64_t>(x) + 1, py = 2 * static_cast<std::int64_t>(y) + 1;
    int winding = 0, crossings = 0;
    for (const Edge& e : r->edges) {
        std::int64_t ry = py - e.y0;
        // The edge spans the centre's scanline when the scanline lies strictly between its ends.
        if (e.dy > 0 ? (ry <= 0 || ry >= e.dy) : (ry >= 0 || ry <= e.dy)) continue;
        // Where the edge meets the scanline, relative to the centre, times dy: positive (for dy > 0)
        // when the crossing lies to the right of the centre. A centre on the edge does not count it.
        std::int64_t side = (e.x0 - px) * e.dy + ry * e.dx;
        if (e.dy > 0 ? side > 0 : side < 0) {
            winding += e.dy > 0 ? 1 : -1;
            ++crossings;
        }
    }
    bool inside = r->fillMode == WINDING ? winding != 0 : (crossings & 1) != 0;
    return inside ? 1 : 0;
}

bool GetRectRegionBounds(HRGN region, RECT* bounds) {
    const Region* r = Find(region);
    if (r == nullptr || !r->rectangle || bounds == nullptr) return false;
    *bounds = {r->minX, r->minY, r->maxX, r->maxY};
    return true;
}

int DeleteObject(HRGN region) {
    Region* r = Find(region);
    if (r == nullptr) return 0;
    Table& t = Regions();
    r->live = false;
    r->generation = (r->generation + 1) & kGenerationMask;
    t.free.push_back((static_cast<std::uint32_t>(region) & kIndexMask) - 1);
    --t.live;
    return 1;
}

int LiveRegionCount() {
    return Regions().live;
}

}  // namespace plat
