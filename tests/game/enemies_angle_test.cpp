// The direction of a velocity and the sprite cell it picks, shared by the enemies and the missiles.
#include <gtest/gtest.h>

#include "game/ActionGeometry.h"

namespace {

TEST(VectorAngle, GivesTheDirectionCounterClockwiseFromRight) {
    struct Case {
        float vx, vy;
        double degrees;
    };
    const Case cases[] = {
        {1, 0, 0},     {1, -1, 45},  {0, -1, 0},  // straight up shows the right-facing cell
        {-1, -1, 135}, {-1, 0, 180}, {-1, 1, 225}, {0, 1, 270}, {1, 1, 315}, {0, 0, 0},  // a standing enemy
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(VectorAngle(c.vx, c.vy), c.degrees, 1e-4) << c.vx << ", " << c.vy;
    }
    // Slightly below the left direction: about 185.7, still the left cell.
    EXPECT_NEAR(VectorAngle(-10, 1), 185.71, 0.01);
}

TEST(EightWayCell, PicksColumnAndRowByAngle) {
    struct Case {
        float angle;
        int col, row;
    };
    const Case cases[] = {
        {0, 2, 0},      {22.4f, 2, 0},  {22.5f, 2, 1},  {67.49f, 2, 1}, {67.5f, 1, 0},
        {112.5f, 1, 1}, {157.5f, 0, 0}, {185.7f, 0, 0}, {202.5f, 0, 1}, {247.5f, 3, 0},
        {292.5f, 3, 1}, {337.4f, 3, 1}, {337.6f, 2, 0}, {359.9f, 2, 0},
    };
    for (const Case& c : cases) {
        std::int16_t col = -9, row = -9;
        EXPECT_TRUE(EightWayCell(c.angle, col, row)) << c.angle;
        EXPECT_EQ(col, c.col) << c.angle;
        EXPECT_EQ(row, c.row) << c.angle;
    }
}

TEST(EightWayCell, LeavesTheCellAloneOutsideTheTable) {
    for (float angle : {337.5f, 360.0f, 400.0f, -0.1f}) {
        std::int16_t col = 1, row = 1;
        EXPECT_FALSE(EightWayCell(angle, col, row)) << angle;
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
    }
}

}  // namespace
