// Walking, the idle poses, the feet box and what pushes it (keys, enemies, walls and the field's edge),
// and the player's picture.
#include <gtest/gtest.h>

#include "action_fixture.h"

namespace {

using plat::vk::Down;
using plat::vk::Left;
using plat::vk::Numpad2;
using plat::vk::Numpad4;
using plat::vk::Numpad6;
using plat::vk::Numpad8;
using plat::vk::Right;
using plat::vk::Up;

class PlayerTest : public ActionTest {
  protected:
    void Hold(std::initializer_list<int> keys) {
        for (int k : keys)
            sim_->KeyDown(k);
    }
    void Release(std::initializer_list<int> keys) {
        for (int k : keys)
            sim_->KeyUp(k);
    }
};

TEST_F(PlayerTest, DirectionKeysMoveAndTheLastOneDecidesTheFacing) {
    struct Case {
        std::initializer_list<int> keys;
        float dx, dy;
        int col, facing;
    };
    const Case cases[] = {
        {{Left}, -6, 0, 0, 4},          {{Right}, 6, 0, 2, 5},    {{Up}, 0, -6, 1, 6},
        {{Down}, 0, 6, 3, 7},           {{Numpad4}, -6, 0, 0, 4}, {{Numpad8, Numpad6}, 6, -6, 1, 6},
        {{Left, Up}, -6, -6, 1, 6},      // diagonal, facing up
        {{Left, Right}, 0, 0, 2, 5},     // no move, facing right
        {{Up, Down}, 0, 0, 3, 7},        // no move, facing down
        {{Left, Numpad4}, -6, 0, 0, 4},  // one direction by two keys counts once
    };
    for (const Case& c : cases) {
        PlacePlayer(100, 100);
        AnimFrame = 2;
        Player.SpriteRow = 4;
        Hold(c.keys);
        MovePlayer();
        Release(c.keys);

        EXPECT_EQ(Player.X, 100 + c.dx);
        EXPECT_EQ(Player.Y, 100 + c.dy);
        EXPECT_EQ(Player.SpriteCol, c.col);
        EXPECT_EQ(Player.SpriteRow, 2) << "walk frame from AnimFrame";
        EXPECT_EQ(Player.Facing, c.facing);
        EXPECT_EQ(Player.LastActionTime, Now());
    }
}

TEST_F(PlayerTest, ArrowAndKeypadAreBothReadSoNeitherPressIsLeftOver) {
    // A tap of keypad 4 while Left is held is used up in the same frame: the next frame stands still.
    PlacePlayer(100, 100);
    Hold({Left});
    sim_->TapKey(Numpad4);
    MovePlayer();
    EXPECT_EQ(Player.X, 94);
    Release({Left});
    MovePlayer();
    EXPECT_EQ(Player.X, 94);
}

TEST_F(PlayerTest, IdlePosesLookAroundEveryTwoSecondsAfterTenAndRestartAtEighteen) {
    struct Case {
        int idleMs;
        int row, col, facing;
        bool clockRestarted;
    };
    const Case cases[] = {
        {10000, 2, 2, 5, false},  // exactly 10 s: nothing yet
        {10001, 4, 0, 4, false},  // looks left in the pose row
        {12001, 4, 1, 6, false}, {14001, 4, 2, 5, false}, {16001, 4, 3, 7, false},
        {18001, 1, 3, 7, true},  // walk frame 1, facing down, and the idle clock starts again
    };
    for (const Case& c : cases) {
        PlacePlayer(100, 100);
        Player.SpriteRow = 2;
        Player.SpriteCol = 2;
        Player.Facing = 5;
        Player.LastActionTime = Now() - c.idleMs;
        MovePlayer();
        EXPECT_EQ(Player.SpriteRow, c.row) << c.idleMs;
        EXPECT_EQ(Player.SpriteCol, c.col) << c.idleMs;
        EXPECT_EQ(Player.Facing, c.facing) << c.idleMs;
        EXPECT_EQ(Player.LastActionTime == Now(), c.clockRestarted) << c.idleMs;
    }
}

TEST_F(PlayerTest, AfterTheIdleRestartTheNextLookComesTenSecondsLater) {
    PlacePlayer(100, 100);
    Player.LastActionTime = Now() - 18001;
    MovePlayer();
    sim_->Advance(10000);
    MovePlayer();
    EXPECT_EQ(Player.SpriteRow, 1) << "28 s: still standing";
    sim_->Advance(1);
    MovePlayer();
    EXPECT_EQ(Player.SpriteRow, 4);
    EXPECT_EQ(Player.Facing, 4);
}

TEST_F(PlayerTest, FeetBoxIsASquareAtTheFeetRoundedHalvesToEven) {
    struct Case {
        int room;
        float x, y;
        plat::POINT c0, c2;
    };
    const Case cases[] = {
        {1, 18, 156, {28, 176}, {48, 196}},
        {1, 0.5f, 2.5f, {10, 22}, {30, 42}},  // 10.5 -> 10, 22.5 -> 22
        {1, 1.5f, 3.5f, {12, 24}, {32, 44}},  // 11.5 -> 12, 23.5 -> 24
        {0, 18, 156, {23, 166}, {33, 176}},   // room 0: half the offsets
    };
    for (const Case& c : cases) {
        CurrentRoom = static_cast<std::uint8_t>(c.room);
        PlacePlayer(c.x, c.y);
        EXPECT_EQ(PlayerCorners[0].x, c.c0.x);
        EXPECT_EQ(PlayerCorners[0].y, c.c0.y);
        EXPECT_EQ(PlayerCorners[1].x, c.c2.x);
        EXPECT_EQ(PlayerCorners[1].y, c.c0.y);
        EXPECT_EQ(PlayerCorners[2].x, c.c2.x);
        EXPECT_EQ(PlayerCorners[2].y, c.c2.y);
        EXPECT_EQ(PlayerCorners[3].x, c.c0.x);
        EXPECT_EQ(PlayerCorners[3].y, c.c2.y);
        EXPECT_NE(plat::PtInRegion(PlayerRegion, c.c0.x, c.c0.y), 0);
    }
}

TEST_F(PlayerTest, OnlyTheFirstLiveEnemyHoldingACornerPushes) {
    // Corner 0 of the box at (100, 100) is (110, 120). Enemy 0 holds it for 2 inward steps, enemy 1
    // (larger) for 8; only the first live one pushes, and a dead one never does.
    struct Case {
        bool alive0, alive1;
        float expected;
    };
    const Case cases[] = {{true, true, 102}, {false, true, 108}, {false, false, 100}, {true, false, 102}};
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        ActorRecord& a = AddEnemy(5, 105, 115, false);  // a kind with no stats: we size it ourselves
        a.Width = a.Height = 7;
        ActorRecord& b = AddEnemy(5, 100, 110, false);
        b.Width = b.Height = 18;
        BuildEnemyRegion(0);
        BuildEnemyRegion(1);
        Enemies[0].Alive = c.alive0 ? -1 : 0;
        Enemies[1].Alive = c.alive1 ? -1 : 0;
        const int health = Player.Health;
        Player.X = 100, Player.Y = 100;
        MovePlayer();
        EXPECT_EQ(Player.X, c.expected) << c.alive0 << c.alive1;
        EXPECT_EQ(Player.Y, c.expected) << c.alive0 << c.alive1;
        EXPECT_EQ(Player.Health, health) << "pushing deals no damage";
    }
}

TEST_F(PlayerTest, AnEnemyHoldingAnyCornerPushesItInward) {
    // The box at (100, 100) spans (110, 120)-(130, 140). A 4 x 4 enemy around one of its corners
    // pushes the player diagonally in from that corner, a pixel at a time, until the corner is out.
    struct Case {
        int cornerX, cornerY;
        float x, y;
    };
    const Case cases[] = {{110, 120, 102, 102}, {130, 120, 98, 102}, {130, 140, 97, 97}, {110, 140, 102, 98}};
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        ActorRecord& e =
            AddEnemy(5, static_cast<float>(c.cornerX - 2), static_cast<float>(c.cornerY - 2), false);
        e.Width = e.Height = 4;
        BuildEnemyRegion(0);
        Player.X = 100, Player.Y = 100;
        MovePlayer();
        EXPECT_EQ(Player.X, c.x) << "corner at " << c.cornerX << "," << c.cornerY;
        EXPECT_EQ(Player.Y, c.y) << "corner at " << c.cornerX << "," << c.cornerY;
    }
}

TEST_F(PlayerTest, WallsPushWholeEdgesStraightAndSingleCornersDiagonally) {
    struct Case {
        int x0, y0, x1, y1;
        float x, y;
        const char* why;
    };
    // The box at (100, 100) spans (110, 120)-(130, 140).
    const Case cases[] = {
        {0, 0, 300, 125, 100, 105, "top edge in the wall: straight down"},
        {125, 0, 200, 200, 94, 100, "right edge in the wall: straight back left, no drift"},
        {0, 135, 300, 200, 100, 94, "bottom edge in the wall: straight up"},
        {0, 0, 115, 200, 105, 100, "left edge in the wall: straight right"},
        {125, 135, 200, 200, 94, 94, "only the bottom-right corner: diagonally out"},
        {105, 115, 112, 122, 102, 102, "only the top-left corner"},
    };
    for (const Case& c : cases) {
        DeleteRoomRegions();
        WallCorners.clear(), WallRegions.clear();
        AddWall(c.x0, c.y0, c.x1, c.y1);
        Player.X = 100, Player.Y = 100;
        MovePlayer();
        EXPECT_EQ(Player.X, c.x) << c.why;
        EXPECT_EQ(Player.Y, c.y) << c.why;
    }
}

TEST_F(PlayerTest, ACornerInTwoWallsLeavesTheFirstThenTheSecond) {
    // Corner 2 is (130, 140), inside wall 0. Stepping out of it, 3 steps to (127, 137), lands it in
    // wall 1, which takes 7 more to (120, 130). Taken the other way round, wall 1 would hold nothing
    // when its turn came and the player would stop after the 3 steps.
    AddWall(128, 138, 200, 200);
    AddWall(121, 131, 128, 138);
    Player.X = 100, Player.Y = 100;
    MovePlayer();
    EXPECT_EQ(Player.X, 90);
    EXPECT_EQ(Player.Y, 90);
}

TEST_F(PlayerTest, NoWallsAndNoEnemiesLeaveTheWalkAlone) {
    WallCount = 0;
    EnemyCount = 0;
    PlacePlayer(100, 100);
    MovePlayer();
    EXPECT_EQ(Player.X, 100);
    EXPECT_EQ(Player.Y, 100);
}

TEST_F(PlayerTest, TheClampKeepsTheSpriteInsideButTheBoxWhereTheWallsLeftIt) {
    struct Case {
        float x, y, cx, cy;
        int boxX;
    };
    const Case cases[] = {
        {-3, 100, 0, 100, 7},
        {270, 100, 258, 100, 280},  // 300 - 42
        {100, -1, 100, 0, 110},
        {100, 170, 100, 160, 110},  // 200 - 40
    };
    for (const Case& c : cases) {
        Player.X = c.x, Player.Y = c.y;
        MovePlayer();
        EXPECT_EQ(Player.X, c.cx);
        EXPECT_EQ(Player.Y, c.cy);
        EXPECT_EQ(PlayerCorners[0].x, c.boxX);
    }
}

TEST_F(PlayerTest, DrawnFromItsCellStretchedToItsSize) {
    struct Case {
        bool stickman;
        float x, y;
        std::int16_t col, row, width, height;
        int cellX, cellY;  // the player sheet's 42 x 40 cell, or the enemy sheet's 32 x 32 stick man
        int atX, atY;
    };
    const Case cases[] = {
        {false, 101.5f, 49.5f, 2, 4, 42, 40, 84, 160, 102, 50},  // the aiming pose, halves to even
        {false, 30, 40, 3, 2, 21, 20, 126, 80, 30, 40},          // room 0's half size
        {true, 200, 100, 1, 3, 32, 32, 112, 96, 200, 100},       // the stick man
        {true, 10, 150, 0, 4, 16, 16, 80, 128, 10, 150},
    };
    const std::int32_t floor = 0x304050;
    for (const Case& c : cases) {
        StickmanMode = c.stickman ? -1 : 0;
        Player.X = c.x, Player.Y = c.y;
        Player.SpriteCol = c.col, Player.SpriteRow = c.row;
        Player.Width = c.width, Player.Height = c.height;
        FillSurface(BackBuffer, ColorToPixel(floor));
        DrawPlayer();
        DirectDrawSurface7 want = Canvas(floor);
        if (c.stickman)
            BltStretch(want, c.atX, c.atY, c.width, c.height, EnemySheetSurface, c.cellX, c.cellY, 32, 32,
                       -1);
        else
            BltStretch(want, c.atX, c.atY, c.width, c.height, PlayerSheetSurface, c.cellX, c.cellY, 42, 40,
                       -1);
        EXPECT_EQ(Differences(want), 0) << "cell " << c.cellX << "," << c.cellY;
    }
}

TEST(StepPlayer, TurnsStepsAndCyclesTheWalkFrame) {
    struct Case {
        std::uint8_t code;
        int rowBefore, row, col;
        float x, y;
    };
    const Case cases[] = {
        {7, 3, 0, 3, 10, 16}, {7, 4, 0, 3, 10, 16}, {7, 2, 3, 3, 10, 16},
        {6, 0, 1, 1, 10, 4},  {4, 1, 2, 0, 4, 10},  {5, 1, 2, 2, 16, 10},
    };
    for (const Case& c : cases) {
        Player = PlayerRecord{};
        Player.X = Player.Y = 10;
        Player.SpeedX = Player.SpeedY = 6;
        Player.SpriteRow = static_cast<std::int16_t>(c.rowBefore);
        Player.LastActionTime = 1234;
        StepPlayer(c.code);
        EXPECT_EQ(Player.SpriteRow, c.row);
        EXPECT_EQ(Player.SpriteCol, c.col);
        EXPECT_EQ(Player.X, c.x);
        EXPECT_EQ(Player.Y, c.y);
        EXPECT_EQ(Player.Facing, c.code);
        EXPECT_EQ(Player.LastActionTime, 1234);
    }
    Player = PlayerRecord{};
    StepPlayer(9);
    EXPECT_EQ(Player.SpriteRow, 0);
    EXPECT_EQ(Player.Facing, 0);
}

}  // namespace
