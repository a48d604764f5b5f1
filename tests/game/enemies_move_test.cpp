// The enemies: values by kind, the three movement rules, the pushes out of walls, the player and each
// other, contact damage, the clamp and what a dead enemy or an unknown kind does.
#include <gtest/gtest.h>

#include <cmath>

#include "action_fixture.h"
#include "platform/runtime/Rnd.h"

namespace {

using EnemyTest = ActionTest;

TEST_F(EnemyTest, InitEnemyGivesEachKindItsValues) {
    struct Case {
        int room, kind;
        int health, damage, width, height;
        float speed;
    };
    const Case cases[] = {
        {1, 1, 50, 5, 20, 20, static_cast<float>(80 / (1000.0 / 30))},   // 2.4 per frame
        {0, 1, 50, 5, 10, 10, static_cast<float>(40 / (1000.0 / 30))},   // half size and speed in room 0
        {1, 2, 100, 10, 20, 30, static_cast<float>(4 / (1000.0 / 30))},  // gains 0.12 per frame
        {0, 2, 100, 10, 20, 30, static_cast<float>(4 / (1000.0 / 30))},
        {1, 3, 100, 10, 42, 40, 0},
        {1, 4, 100, 5, 20, 20, 3},
        {0, 4, 100, 5, 20, 20, 3},
        {1, 7, 0, 0, 0, 0, 0},  // an unknown kind gets nothing but Alive
    };
    for (const Case& c : cases) {
        CurrentRoom = static_cast<std::uint8_t>(c.room);
        ActorRecord e;
        e.Kind = static_cast<std::uint8_t>(c.kind);
        InitEnemy(e, 0);
        EXPECT_EQ(e.Alive, -1);
        EXPECT_EQ(e.Health, c.health) << c.kind;
        EXPECT_EQ(e.Damage, c.damage) << c.kind;
        EXPECT_EQ(e.Width, c.width) << c.kind << " in room " << c.room;
        EXPECT_EQ(e.Height, c.height) << c.kind;
        EXPECT_EQ(e.Speed, c.speed) << c.kind << " in room " << c.room;
    }
}

TEST_F(EnemyTest, AnEnemyKilledEarlierIsCreatedDead) {
    ItemCount = 2;
    RoomPresence(3, 1) = 0;  // slot ItemCount + 1 of room 1
    ActorRecord first, second;
    first.Kind = second.Kind = 1;
    InitEnemy(first, 0);
    InitEnemy(second, 1);
    EXPECT_EQ(first.Alive, -1);
    EXPECT_EQ(second.Alive, 0);
}

TEST_F(EnemyTest, TheAcceleratingChaserNeverFliesFasterThanThePlayerWalks) {
    struct Case {
        float vx, vy, expectVx, expectVy;
    };
    const Case cases[] = {
        {6, 0, 6, 0},              // exactly the player's speed: left alone
        {7.2f, 9.6f, 3.6f, 4.8f},  // twice the player's speed: halved on both axes
        {-3, 4, -3, 4},            // slower
    };
    PlacePlayer(250, 20);
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        ActorRecord& e = AddEnemy(2, 100, 100);
        e.Speed = 0;  // no gain this frame: only the cap acts
        e.VX = c.vx;
        e.VY = c.vy;
        MoveEnemies();
        EXPECT_FLOAT_EQ(Enemies[0].VX, c.expectVx);
        EXPECT_FLOAT_EQ(Enemies[0].VY, c.expectVy);
        EXPECT_FLOAT_EQ(Enemies[0].X, 100 + c.expectVx);
    }
}

TEST_F(EnemyTest, TheAcceleratingChaserGainsTowardThePlayerOnEachAxis) {
    PlacePlayer(200, 100);
    ActorRecord& e = AddEnemy(2, 100, 100);  // level with the player: y is left alone
    const float gain = e.Speed;
    MoveEnemies();
    EXPECT_FLOAT_EQ(Enemies[0].VX, gain);
    EXPECT_EQ(Enemies[0].VY, 0);
    MoveEnemies();
    EXPECT_FLOAT_EQ(Enemies[0].VX, gain + gain);
}

TEST_F(EnemyTest, TheDodgerSideStepsTheLineOfFireAndClosesInOtherwise) {
    PlacePlayer(100, 100);
    Player.Facing = 4;  // facing left, with the dodger on the left inside the band
    ActorRecord& d = AddEnemy(4, 50, 100);
    d.SpriteCol = 3, d.SpriteRow = 1;
    MoveEnemies();
    EXPECT_EQ(Enemies[0].VX, 0);
    EXPECT_EQ(Enemies[0].VY, -3);
    EXPECT_EQ(Enemies[0].X, 50);
    EXPECT_EQ(Enemies[0].Y, 97);
    EXPECT_EQ(Enemies[0].SpriteCol, 2) << "straight up shows the right-facing cell";
    EXPECT_EQ(Enemies[0].SpriteRow, 0);

    Player.Facing = 5;  // now facing away: it comes on along x
    MoveEnemies();
    EXPECT_EQ(Enemies[0].VX, 3);
    EXPECT_EQ(Enemies[0].X, 53);
    EXPECT_GE(Enemies[0].VY, 0) << "drifts toward the aim point (105 below its 97)";
    EXPECT_LT(Enemies[0].VY, 3);
}

TEST_F(EnemyTest, TheDodgerSideStepsAcrossEveryLineOfFire) {
    // The player at (100, 100), box (110, 120)-(130, 140). In the line of fire it side-steps across
    // the line at its full step. Out of it, it closes in along the facing axis at its full step and
    // drifts across that axis toward the aim point (110, 105) by a random share of its step.
    struct Case {
        std::uint8_t facing;
        float x, y;
        float vx, vy;  // the step, or the closing component when `drifts`
        bool drifts;   // out of line: the other component is the drift
    };
    const Case cases[] = {
        {4, 50, 100, 0, -3, false},  // left of the player, facing left: up
        {5, 150, 100, 0, 3, false},  // right, facing right: down
        {6, 100, 50, -3, 0, false},  // above, facing up: left
        {7, 100, 150, 3, 0, false},  // below, facing down: right
        {4, 150, 130, -3, 0, true},  // behind the player's back: closes in along x
        {5, 50, 30, 3, 0, true},     // facing right but above the band
        {6, 200, 150, 0, -3, true},  // facing up, below and aside: closes in along y
        {7, 20, 20, 0, 3, true},     // facing down, above and aside
    };
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        PlacePlayer(100, 100);
        Player.Facing = c.facing;
        AddEnemy(4, c.x, c.y);
        const std::uint32_t state = plat::RndState();
        const float r = plat::Rnd();
        plat::SetRndState(state);
        MoveDodger(0);
        const ActorRecord& d = Enemies[0];
        if (!c.drifts) {
            EXPECT_EQ(d.VX, c.vx) << "facing " << int(c.facing) << " at " << c.x << "," << c.y;
            EXPECT_EQ(d.VY, c.vy) << "facing " << int(c.facing) << " at " << c.x << "," << c.y;
            continue;
        }
        const bool alongX = c.facing == 4 || c.facing == 5;
        const float closing = alongX ? d.VX : d.VY, drift = alongX ? d.VY : d.VX;
        EXPECT_EQ(closing, alongX ? c.vx : c.vy) << "facing " << int(c.facing);
        const double ax = 110 - c.x, ay = 105 - c.y, dist = std::sqrt(ax * ax + ay * ay);
        EXPECT_NEAR(drift, 3 * r * (alongX ? ay : ax) / dist, 1e-4) << "facing " << int(c.facing);
    }
}

TEST_F(EnemyTest, TheDodgerKeepsItsVelocityWhereTheRulesGiveNone) {
    struct Case {
        int facing;
        float x, y;
        float vx, vy;  // before
        bool keepsVx, keepsVy;
        const char* why;
    };
    const Case cases[] = {
        {0, 30, 30, 0, 0, true, true, "no facing yet: stands still"},
        {0, 30, 30, 1.5f, -1, true, true, "no facing yet: keeps its last step"},
        {4, 100, 160, 1.5f, 0, true, false, "level with the player on x, facing left"},
        {7, 30, 100, 0, 2, false, true, "level with the player on y, facing down"},
    };
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        PlacePlayer(100, 100);
        Player.Facing = static_cast<std::uint8_t>(c.facing);
        ActorRecord& d = AddEnemy(4, c.x, c.y);
        d.VX = c.vx, d.VY = c.vy;
        MoveDodger(0);
        if (c.keepsVx) {
            EXPECT_EQ(Enemies[0].VX, c.vx) << c.why;
        }
        if (c.keepsVy) {
            EXPECT_EQ(Enemies[0].VY, c.vy) << c.why;
        }
    }
}

TEST_F(EnemyTest, TheChaserTakesARandomShareOfItsSpeedOnEachAxis) {
    PlacePlayer(100, 100);  // the aim point is (110, 105)
    AddEnemy(1, 50, 25);    // 60 across and 80 down to it: 100 away
    const std::uint32_t state = plat::RndState();
    const float r1 = plat::Rnd(), r2 = plat::Rnd();
    plat::SetRndState(state);
    const float speed = Enemies[0].Speed;
    MoveEnemies();
    EXPECT_FLOAT_EQ(Enemies[0].VX, speed * r1 * 0.6f);
    EXPECT_FLOAT_EQ(Enemies[0].VY, speed * r2 * 0.8f);
    EXPECT_FLOAT_EQ(Enemies[0].X, 50 + Enemies[0].VX);
    EXPECT_FLOAT_EQ(Enemies[0].Y, 25 + Enemies[0].VY);
}

TEST_F(EnemyTest, AChaserOnItsAimPointStandsAndTheOthersStillMove) {
    PlacePlayer(100, 100);
    ActorRecord& on = AddEnemy(1, 110, 105);  // exactly (Player.X + 10, Player.Y + 5)
    on.VX = 2, on.VY = 2;
    AddEnemy(1, 250, 20);
    // Two draws for each chaser, the one on its aim point included.
    const std::uint32_t before = plat::RndState();
    for (int i = 0; i < 4; ++i)
        plat::Rnd();
    const std::uint32_t afterFour = plat::RndState();
    plat::SetRndState(before);

    const float x1 = Enemies[1].X;
    MoveEnemies();
    EXPECT_EQ(Enemies[0].VX, 0);
    EXPECT_EQ(Enemies[0].VY, 0);
    EXPECT_FALSE(std::isnan(Enemies[0].X));
    EXPECT_FALSE(std::isnan(Enemies[0].Y));
    EXPECT_LT(Enemies[1].X, x1) << "the next enemy is still moved";
    EXPECT_EQ(plat::RndState(), afterFour);
}

TEST_F(EnemyTest, ContactHurtsAtMostOncePerSecond) {
    PlacePlayer(100, 100);  // box (110, 120)-(130, 140)
    struct Step {
        int afterMs;
        int health;
    };
    // A 10 x 10 figure inside the feet box: all four corners touch, one hurt is dealt.
    const Step steps[] = {{0, 90}, {500, 90}, {501, 80}};
    AddEnemy(3, 115, 125);
    Player.LastHurtTime = Now() - 5000;
    for (const Step& s : steps) {
        sim_->Advance(s.afterMs);
        Enemies[0].X = 115, Enemies[0].Y = 125;
        Enemies[0].Width = Enemies[0].Height = 10;
        BuildEnemyRegion(0);
        MoveEnemies();
        EXPECT_EQ(Player.Health, s.health) << "after " << s.afterMs;
    }
    EXPECT_EQ(SoundsPlayed("dm.wav"), 2u);
}

TEST_F(EnemyTest, ATouchPushesTheEnemyOutOfThePlayer) {
    PlacePlayer(100, 100);
    ActorRecord& e = AddEnemy(3, 115, 125);
    e.Width = e.Height = 10;
    MoveEnemies();
    for (const plat::POINT& p : EnemyCorners[0])
        EXPECT_EQ(plat::PtInRegion(PlayerRegion, p.x, p.y), 0);
}

TEST_F(EnemyTest, ATouchAtAnyCornerHurtsAndPushesTheEnemyOut) {
    // The player's box at (100, 100) is (110, 120)-(130, 140); each enemy has one corner in it.
    const struct { float x, y; } cases[] = {{125, 135}, {95, 135}, {95, 105}, {125, 105}};
    for (const auto& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        PlacePlayer(100, 100);
        Player.Health = 100;
        Player.LastHurtTime = Now() - 5000;
        ActorRecord& e = AddEnemy(3, c.x, c.y);
        e.Width = e.Height = 20;
        BuildEnemyRegion(0);
        MoveEnemies();
        EXPECT_EQ(Player.Health, 90) << c.x << "," << c.y;
        for (const plat::POINT& p : EnemyCorners[0])
            EXPECT_EQ(plat::PtInRegion(PlayerRegion, p.x, p.y), 0) << c.x << "," << c.y;
    }
}

TEST_F(EnemyTest, WallsPushAnEnemyOutATenthOfAPixelAtATime) {
    AddWall(0, 0, 100, 200);
    ActorRecord& e = AddEnemy(3, 95, 100);  // the figure does not move by itself
    e.Width = e.Height = 20;
    MoveEnemies();
    // Corner 0 steps (+0.1, +0.1) until its X rounds to 100: 46 float steps from 95 make 99.6 (45
    // fall just short of 99.5).
    EXPECT_EQ(EnemyCorners[0][0].x, 100);
    EXPECT_NEAR(Enemies[0].X, 99.6, 0.001);
    EXPECT_NEAR(Enemies[0].Y, 104.6, 0.001);
}

TEST_F(EnemyTest, WallsPushAnEnemyOutAtEveryCorner) {
    // The figure's box is (100, 100)-(120, 120). Each wall holds one corner only; the enemy steps
    // toward the inside of its box from that corner until the corner is out.
    struct Case {
        int x0, y0, x1, y1;
        int signX, signY;
    };
    const Case cases[] = {
        {90, 90, 101, 101, +1, +1},    // corner 0, top-left
        {120, 90, 130, 101, -1, +1},   // corner 1, top-right
        {120, 120, 130, 130, -1, -1},  // corner 2, bottom-right
        {90, 120, 101, 130, +1, -1},   // corner 3, bottom-left
    };
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        WallCorners.clear(), WallRegions.clear();
        AddWall(c.x0, c.y0, c.x1, c.y1);
        ActorRecord& e = AddEnemy(3, 100, 100);  // the figure does not move by itself
        e.Width = e.Height = 20;
        MoveEnemies();
        const ActorRecord& moved = Enemies[0];
        EXPECT_GT((moved.X - 100) * static_cast<float>(c.signX), 0.4f) << "corner " << &c - cases;
        EXPECT_GT((moved.Y - 100) * static_cast<float>(c.signY), 0.4f) << "corner " << &c - cases;
        EXPECT_LT(std::fabs(moved.X - 100), 1.1f) << "corner " << &c - cases;
        for (const plat::POINT& p : EnemyCorners[0])
            EXPECT_EQ(plat::PtInRegion(WallRegions[0], p.x, p.y), 0) << "corner " << &c - cases;
    }
}

TEST_F(EnemyTest, TheBoxAndItsRegionFollowTheMove) {
    ActorRecord& e = AddEnemy(3, 100, 100);  // keeps whatever velocity it has
    e.Width = e.Height = 20;
    e.VX = 3, e.VY = 4;
    MoveEnemies();
    EXPECT_EQ(EnemyCorners[0][0].x, 103);
    EXPECT_EQ(EnemyCorners[0][0].y, 104);
    EXPECT_EQ(EnemyCorners[0][2].x, 123);
    EXPECT_EQ(EnemyCorners[0][2].y, 124);
    EXPECT_NE(plat::PtInRegion(EnemyRegions[0], 103, 104), 0);
    EXPECT_NE(plat::PtInRegion(EnemyRegions[0], 122, 123), 0);
    EXPECT_EQ(plat::PtInRegion(EnemyRegions[0], 101, 101), 0) << "not where it was";
}

TEST_F(EnemyTest, TheClampKeepsTheEnemyInsideWithItsBoxWhereItWas) {
    struct Case {
        float x, y, clampedX, clampedY;
    };
    const Case cases[] = {{295, 190, 280, 180}, {-4, -3, 0, 0}, {-4, 100, 0, 100}, {100, -3, 100, 0}};
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        ActorRecord& e = AddEnemy(3, c.x, c.y);
        e.Width = e.Height = 20;
        MoveEnemies();
        EXPECT_EQ(Enemies[0].X, c.clampedX) << c.x << "," << c.y;
        EXPECT_EQ(Enemies[0].Y, c.clampedY) << c.x << "," << c.y;
        EXPECT_EQ(EnemyCorners[0][0].x, c.x);
        EXPECT_EQ(EnemyCorners[0][0].y, c.y);
    }
}

TEST_F(EnemyTest, ADeadEnemyNeitherMovesNorPushesNorIsDrawn) {
    PlacePlayer(250, 150);
    ActorRecord& live = AddEnemy(3, 100, 100);
    live.Width = live.Height = 20;
    AddEnemy(1, 105, 105);  // overlapping the live one
    Enemies[1].Alive = 0;
    BuildEnemyRegion(0);
    MoveEnemies();
    EXPECT_EQ(Enemies[0].X, 100) << "the dead one's box does not push";
    EXPECT_EQ(Enemies[1].X, 105) << "the dead one does not move";
}

TEST_F(EnemyTest, ALiveEnemyPushesAnotherOutOfItsBox) {
    PlacePlayer(250, 150);
    ActorRecord& a = AddEnemy(3, 100, 100);
    a.Width = a.Height = 20;
    ActorRecord& b = AddEnemy(3, 115, 115);
    b.Width = b.Height = 20;
    BuildEnemyRegion(0);
    MoveEnemies();
    // Enemy 0's corner 2 (120, 120) lay in enemy 1's box: it steps up-left until out.
    EXPECT_LT(Enemies[0].X, 95.1);
    EXPECT_LT(EnemyCorners[0][2].x, 115 + 1);
}

TEST_F(EnemyTest, AnUnknownKindHasAnEmptyBoxDoesNotMoveAndIsNotDrawn) {
    ActorRecord& e = AddEnemy(9, 100, 100);
    e.VX = 0, e.VY = 0;
    FillSurface(BackBuffer, ColorToPixel(0));
    MoveEnemies();
    DrawEnemies();
    EXPECT_EQ(Enemies[0].X, 100);
    for (const plat::POINT& p : EnemyCorners[0]) {
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 100);
    }
    const plat::PixelView view = BackBuffer.View();
    const std::uint32_t black = static_cast<std::uint32_t>(ColorToPixel(0));
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            drawn += view.Raw(x, y) != black;
    EXPECT_EQ(drawn, 0);
}

}  // namespace
