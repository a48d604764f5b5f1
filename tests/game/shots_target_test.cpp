// The line of fire and the choice of the nearest target, the core of a hit-scan shot and of the
// dodger's escape.
#include <gtest/gtest.h>

#include <vector>

#include "game/ActionGeometry.h"

namespace {

// A 20 x 20 enemy box with its top left at (ex, ey) against a full-scale player at (px, py): feet box
// corners 1 and 2 are (px + 30, py + 20) and (px + 30, py + 40).
bool Hit(int facing, float px, float py, int ex, int ey) {
    const int f1x = static_cast<int>(px) + 30, f2y = static_cast<int>(py) + 40;
    return InLineOfFire(facing, px, py, ex, ey, ex + 20, ey + 20, f1x, f2y);
}

TEST(InLineOfFire, NeedsTheTargetInFrontAndInsideTheBand) {
    struct Case {
        int facing;
        int ex, ey;
        bool hit;
        const char* why;
    };
    // The player stands at (100, 100): sideways band y in (100 - 20, 140), vertical band x in (80, 130).
    const Case cases[] = {
        {4, 50, 100, true, "left, level with the sprite"},
        {4, 150, 100, false, "left, but the enemy is behind"},
        {4, 100, 100, false, "left, E0.x equal to X is not in front"},
        {4, 50, 80, false, "left, bottom edge exactly at the sprite's top"},
        {4, 50, 81, true, "left, one pixel into the band"},
        {4, 50, 140, false, "left, top edge exactly at the box's bottom"},
        {4, 50, 139, true, "left, top edge just above the box's bottom"},
        {5, 150, 100, true, "right"},
        {5, 100, 100, false, "right, E0.x equal to X"},
        {5, 150, 80, false, "right, bottom edge exactly at the sprite's top"},
        {5, 150, 81, true, "right, one pixel into the band"},
        {5, 150, 140, false, "right, top edge exactly at the box's bottom"},
        {5, 150, 139, true, "right, top edge just above the box's bottom"},
        {6, 100, 50, true, "up"},
        {6, 100, 100, false, "up, top edge level with the sprite's top"},
        {6, 100, 99, true, "up, top edge one pixel above the sprite's top"},
        {6, 80, 50, false, "up, right edge exactly at the sprite's left"},
        {6, 130, 50, false, "up, left edge exactly at the box's right"},
        {6, 129, 50, true, "up, left edge just inside the box's right"},
        {7, 100, 150, true, "down"},
        {7, 100, 110, true, "down, top edge below the sprite's top although overlapping the player"},
        {7, 100, 100, false, "down, top edge level with the sprite's top"},
        {7, 80, 150, false, "down, right edge exactly at the sprite's left"},
        {7, 81, 150, true, "down, right edge one pixel past the sprite's left"},
        {7, 130, 150, false, "down, left edge exactly at the box's right"},
        {7, 129, 150, true, "down, left edge just inside the box's right"},
        {0, 50, 100, false, "no facing yet"},
        {9, 50, 100, false, "an unknown facing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(c.facing, 100, 100, c.ex, c.ey), c.hit) << c.why;
    }
}

TEST(InLineOfFire, ComparesThePlayersUnroundedPosition) {
    // The sprite's X is a float and is not rounded for the test: a quarter pixel decides the side.
    EXPECT_TRUE(InLineOfFire(4, 100.25, 100, 100, 100, 120, 120, 130, 140));
    EXPECT_FALSE(InLineOfFire(5, 100.25, 100, 100, 100, 120, 120, 130, 140));
    EXPECT_TRUE(InLineOfFire(5, 99.75, 100, 100, 100, 120, 120, 130, 140));
    EXPECT_FALSE(InLineOfFire(4, 99.75, 100, 100, 100, 120, 120, 130, 140));
}

TEST(NearestCandidate, TakesTheClosestUnder300WithTiesToTheLowerIndex) {
    struct Case {
        std::vector<ShotCandidate> enemies;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {{}, -1, "no enemies"},
        {{{true, 300, 0}}, -1, "exactly 300 pixels away"},
        {{{true, 299, 0}}, 0, "just under 300"},
        {{{true, 180, 240}}, -1, "300 on the diagonal (3-4-5)"},
        {{{false, 10, 0}, {true, 50, 0}}, 1, "the nearer one is no candidate"},
        {{{true, 50, 0}, {true, 0, 50}}, 0, "tie goes to the lower index"},
        {{{true, 60, 0}, {true, 0, 50}, {true, 0, -50}}, 1, "nearest wins, the later tie loses"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestCandidate(0, 0, c.enemies.data(), static_cast<int>(c.enemies.size())), c.expected)
            << c.why;
    }
}

}  // namespace
