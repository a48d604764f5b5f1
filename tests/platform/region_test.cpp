#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/gdi/Region.h"

using namespace plat;

namespace {
// Makes a region and deletes it at the end of the test, so the live count stays balanced.
struct Rgn {
    HRGN h;
    Rgn(std::vector<POINT> pts, int mode)
        : h(CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode)) {}
    ~Rgn() {
        if (h) DeleteObject(h);
    }
    bool In(int x, int y) const { return PtInRegion(h, x, y) != 0; }
};

// Winding number of the polygon around (x, y) in floating point, for comparison. Reports when the
// point lies on an edge, where floating point cannot be trusted.
int ReferenceWinding(const std::vector<POINT>& p, double x, double y, bool& onEdge) {
    int w = 0;
    onEdge = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const POINT& a = p[i];
        const POINT& b = p[(i + 1) % p.size()];
        double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (std::fabs(cross) < 1e-9 && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) &&
            y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y))
            onEdge = true;
        if (a.y <= y) {
            if (b.y > y && cross > 0) ++w;
        } else if (b.y <= y && cross < 0) {
            --w;
        }
    }
    return w;
}
}  // namespace

TEST(Region, RectangleHoldsItsTopLeftEdgesButNotItsBottomRight) {
    // The player's box at (X + 10, Y + 20) .. (X + 30, Y + 40), in both orders around it.
    const std::vector<POINT> clockwise = {{10, 20}, {30, 20}, {30, 40}, {10, 40}};
    const std::vector<POINT> counter = {{10, 20}, {10, 40}, {30, 40}, {30, 20}};
    struct Case {
        int x, y;
        bool in;
    };
    const Case cases[] = {{10, 20, true},  {29, 39, true},   {29, 20, true},  {10, 39, true},
                          {20, 30, true},  {30, 20, false},  {10, 40, false}, {30, 40, false},
                          {9, 20, false},  {10, 19, false},  {29, 40, false}, {30, 39, false},
                          {-5, -5, false}, {100, 100, false}};
    for (const auto& pts : {clockwise, counter})
        for (int mode : {WINDING, ALTERNATE}) {
            Rgn r(pts, mode);
            ASSERT_NE(r.h, 0);
            for (const Case& c : cases)
                EXPECT_EQ(r.In(c.x, c.y), c.in) << c.x << "," << c.y << " mode " << mode;
        }
}

TEST(Region, TwoHalvesOfASquareShareTheDiagonalWithoutGapOrOverlap) {
    // The diagonal from (10, 0) to (0, 10) passes through pixel centres such as (5.5, 4.5); each such
    // pixel must belong to exactly one of the two triangles.
    Rgn upper({{0, 0}, {10, 0}, {0, 10}}, WINDING);
    Rgn lower({{10, 0}, {10, 10}, {0, 10}}, WINDING);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            EXPECT_NE(upper.In(x, y), lower.In(x, y)) << x << "," << y;
            EXPECT_EQ(upper.In(x, y), x + y < 9) << x << "," << y;
        }
}

TEST(Region, FillModesDifferWhereTheOutlineWindsTwice) {
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    const std::vector<POINT> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    Rgn winding(star, WINDING), alternate(star, ALTERNATE);
    EXPECT_TRUE(winding.In(50, 50));
    EXPECT_FALSE(alternate.In(50, 50));
    EXPECT_TRUE(winding.In(50, 10));  // a tip is wound once
    EXPECT_TRUE(alternate.In(50, 10));
    EXPECT_FALSE(winding.In(5, 80));
}

TEST(Region, MatchesAFloatingPointReferenceOnRandomQuadrilaterals) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-20, 60);
    int compared = 0;
    for (int n = 0; n < 300; ++n) {
        std::vector<POINT> quad(4);
        for (POINT& p : quad)
            p = {coord(rng), coord(rng)};
        Rgn w(quad, WINDING), a(quad, ALTERNATE);
        for (int y = -22; y < 62; y += 3)
            for (int x = -22; x < 62; x += 3) {
                bool onEdge;
                int expected = ReferenceWinding(quad, x + 0.5, y + 0.5, onEdge);
                if (onEdge) continue;
                ++compared;
                ASSERT_EQ(w.In(x, y), expected != 0) << "quad " << n << " at " << x << "," << y;
                ASSERT_EQ(a.In(x, y), (expected & 1) != 0) << "quad " << n << " at " << x << "," << y;
            }
    }
    EXPECT_GT(compared, 100000);
}

TEST(Region, DegenerateShapesHoldNothing) {
    // An enemy of an unknown kind has a 0 x 0 box: four equal corners.
    Rgn point({{5, 5}, {5, 5}, {5, 5}, {5, 5}}, WINDING);
    Rgn line({{0, 0}, {10, 10}}, WINDING);
    Rgn flat({{0, 5}, {10, 5}, {20, 5}, {0, 5}}, WINDING);
    Rgn single({{3, 3}}, ALTERNATE);
    for (const Rgn* r : {&point, &line, &flat, &single}) {
        ASSERT_NE(r->h, 0);
        for (int y = -1; y < 12; ++y)
            for (int x = -1; x < 22; ++x)
                EXPECT_FALSE(r->In(x, y)) << x << "," << y;
    }
}

TEST(Region, HandlesFailSafely) {
    const int live = LiveRegionCount();
    POINT box[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(CreatePolygonRgn(nullptr, 4, WINDING), 0);
    EXPECT_EQ(CreatePolygonRgn(box, 0, WINDING), 0);
    EXPECT_EQ(CreatePolygonRgn(box, -1, WINDING), 0);
    EXPECT_EQ(CreatePolygonRgn(box, 4, 3), 0);
    EXPECT_EQ(LiveRegionCount(), live);

    EXPECT_EQ(PtInRegion(0, 1, 1), 0);
    EXPECT_EQ(DeleteObject(0), 0);
    EXPECT_EQ(PtInRegion(123456789, 1, 1), 0);
    EXPECT_EQ(DeleteObject(-7), 0);

    HRGN first = CreatePolygonRgn(box, 4, WINDING);
    ASSERT_GT(first, 0);
    EXPECT_EQ(LiveRegionCount(), live + 1);
    EXPECT_NE(PtInRegion(first, 1, 1), 0);
    EXPECT_NE(DeleteObject(first), 0);
    EXPECT_EQ(LiveRegionCount(), live);
    EXPECT_EQ(DeleteObject(first), 0);  // a second delete fails and changes nothing
    EXPECT_EQ(LiveRegionCount(), live);

    // Remaking a region many times (as the player's region is every frame) never hands the old
    // handle to a new region, so the stale handle holds nothing.
    std::vector<HRGN> made;
    for (int i = 0; i < 100; ++i) {
        HRGN h = CreatePolygonRgn(box, 4, WINDING);
        ASSERT_NE(h, first);
        made.push_back(h);
        if (i % 2) DeleteObject(made[made.size() - 2]);
    }
    EXPECT_EQ(PtInRegion(first, 1, 1), 0);
    for (std::size_t i = 0; i < made.size(); ++i)
        if (i % 2 == 1 || i + 1 == made.size()) DeleteObject(made[i]);
    EXPECT_EQ(LiveRegionCount(), live);
}

TEST(Region, HugeCoordinatesAreClampedNotOverflowed) {
    Rgn big({{-2000000000, -2000000000},
             {2000000000, -2000000000},
             {2000000000, 2000000000},
             {-2000000000, 2000000000}},
            WINDING);
    EXPECT_TRUE(big.In(0, 0));
    EXPECT_TRUE(big.In(-134217728, 134217727));
    EXPECT_FALSE(big.In(134217728, 0));
    EXPECT_FALSE(big.In(2147483647, -2147483647 - 1));
}
