// Homing missiles in flight: the launch and its slots, the steering toward the first live enemy, the
// flight out of the field, and the hits with their sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "action_fixture.h"
#include "game/MissilesAndConsole.h"
#include "platform/runtime/Rnd.h"

namespace {

// These tests place missiles, enemies and the player directly in the game's globals, run the
// launch, the move or a whole story frame, and read the globals and the sound log back. One
// MoveMissiles call is one frame: a live missile turns toward its target, moves 5 pixels along the
// new heading, and is freed if it leaves the field or hits. Where hits are tested, enemy 0 usually
// stands far ahead to hold the heading at 0, and the enemies after it are the ones to be hit.
class MissileTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        // As the console's "home" leaves the weapon.
        Missiles.assign(kMissileSlots, ActorRecord{});
        // -1 switches homing on; with 0 MoveMissiles leaves the missiles where they are.
        HomingMode = -1;
        PlacePlayer(100, 100);
        Player.Facing = 5;
    }

    // A missile in flight in `slot`, as a launch would leave it.
    ActorRecord& Flying(int slot, float x, float y, float heading, float turnRate = 8) {
        ActorRecord& m = Missiles[slot];
        m.Alive = -1;
        m.X = x;
        m.Y = y;
        m.Width = m.Height = 20;
        m.Heading = heading;
        m.TurnRate = turnRate;
        return m;
    }

    // An enemy whose box is exactly (x, y, w, h), as the missiles test it.
    ActorRecord& Box(float x, float y, std::int16_t w = 20, std::int16_t h = 20) {
        ActorRecord& e = AddEnemy(1, x, y, false);
        e.Width = w;
        e.Height = h;
        // The region is built only after Width and Height are set, because the box has to follow
        // the size given here. The enemy just added is the last one, hence EnemyCount - 1.
        BuildEnemyRegion(static_cast<std::uint8_t>(EnemyCount - 1));
        return Enemies[EnemyCount - 1];
    }

    // The room without its enemies, for the next case of a table.
    void ClearEnemies() {
        // Clearing the array does not release the region handles in it, so they are deleted first.
        // The three enemy arrays and EnemyCount are then reset together because they share one
        // index.
        for (plat::HRGN& r : EnemyRegions)
            DeleteRegion(r);
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        EnemyCount = 0;
        Missiles.assign(kMissileSlots, ActorRecord{});
    }

    std::size_t HitSounds() {
        // A launch plays the same gun.wav but with pan=-500, so the volume and pan in the text are
        // what tell a hit from a launch.
        std::size_t n = 0;
        for (const std::string& line : sim_->Records("sound"))
            if (line.find("gun.wav vol=-1000 pan=0 freq=0") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(MissileTest, AngleToPointTakesWholePixelOffsetsAndScreenDegrees) {
    const struct {
        float x2, y2;
        int degrees;
    } cases[] = {
        {110, 100, 0},    {90, 100, 180},    {100, 110, 90},   {100, 90, 270},    {100, 100, 0},
        {110, 110, 45},   {110, 90, -45},    {90, 110, 135},   {90, 90, 225},     {101, 102, 63},
        {99, 102, 117},   {100.4f, 110, 90}, {99.6f, 90, 270}, {100.5f, 110, 90},  // a half rounds to 0
        {101.5f, 100, 0}, {100, 100.4f, 0},
    };
    // Y grows downward, so 90 points down. Results are not wrapped: up and to the right gives -45,
    // up and to the left 225. For (101, 102) the offsets 1 and 2 give 63.43, so 63. An offset of
    // 0.5 becomes 0 and gives 90, where 1 would give 84.
    for (const auto& c : cases)
        EXPECT_EQ(AngleToPoint(100, 100, c.x2, c.y2), c.degrees) << c.x2 << "," << c.y2;
}

TEST_F(MissileTest, ALaunchTakesThePlayersPlaceFacingAndTheShotSound) {
    const struct {
        std::uint8_t facing;
        float heading;
    } cases[] = {{4, 180}, {5, 0}, {6, 270}, {7, 90}, {0, 123}};  // facing 0 keeps the slot's own
    for (const auto& c : cases) {
        Missiles.assign(kMissileSlots, ActorRecord{});
        Missiles[0].Heading = 123;
        // What the last flight left, which the launch does not touch.
        Missiles[0].VX = 1.5f;
        Missiles[0].SpriteCol = 3;
        Missiles[0].AnimToggle = 1;
        Player.Facing = c.facing;
        const std::size_t sounds = SoundsPlayed("gun.wav vol=-500 pan=-500 freq=0");
        LaunchMissile();
        const ActorRecord& m = Missiles[0];
        EXPECT_EQ(m.Alive, -1);
        EXPECT_EQ(m.Heading, c.heading) << int(c.facing);
        EXPECT_EQ(m.X, 100);
        EXPECT_EQ(m.Y, 100);
        EXPECT_EQ(m.Width, 20);
        EXPECT_EQ(m.Height, 20);
        EXPECT_GE(m.TurnRate, 8);
        EXPECT_LT(m.TurnRate, 10);
        EXPECT_EQ(m.VX, 1.5f);
        EXPECT_EQ(m.SpriteCol, 3);
        EXPECT_EQ(m.AnimToggle, 1);
        EXPECT_EQ(SoundsPlayed("gun.wav vol=-500 pan=-500 freq=0"), sounds + 1);
    }
}

TEST_F(MissileTest, AFreshSlotLaunchedBeforeTheFirstMoveHeadsRight) {
    Player.Facing = 0;
    LaunchMissile();
    EXPECT_EQ(Missiles[0].Heading, 0);
    MoveMissiles();
    EXPECT_EQ(Missiles[0].X, 105);
    EXPECT_EQ(Missiles[0].Y, 100);
}

TEST_F(MissileTest, TheTurnRateIsDrawnFromTheGeneratorAt8To10) {
    plat::SetRndState(0x123456);
    const float r = plat::Rnd();
    // Restoring the state makes the launch draw the number just read as r, so the turn rate must
    // come from the first draw the launch makes.
    plat::SetRndState(0x123456);
    LaunchMissile();
    EXPECT_EQ(Missiles[0].TurnRate, 8 + 2 * r);
}

TEST_F(MissileTest, InRoom0MissilesAreHalfSizeAndQuieter) {
    CurrentRoom = 0;
    GunVolume = -1000;
    LaunchMissile();
    EXPECT_EQ(Missiles[0].Width, 10);
    EXPECT_EQ(Missiles[0].Height, 10);
    EXPECT_EQ(SoundsPlayed("gun.wav vol=-1000 pan=-500"), 1u);
}

TEST_F(MissileTest, SlotsAreTakenLowestFreeFirstAndAFullSetLaunchesNothing) {
    for (int i = 0; i < kMissileSlots; ++i)
        LaunchMissile();
    for (int i = 0; i < kMissileSlots; ++i)
        EXPECT_EQ(Missiles[i].Alive, -1) << i;
    EXPECT_EQ(SoundsPlayed("gun.wav"), 15u);

    // The new place marks any later launch: X 200 is a new missile, X 100 one of the first
    // fifteen.
    Player.X = 200;
    LaunchMissile();  // every slot in flight: silent, nothing changes
    EXPECT_EQ(SoundsPlayed("gun.wav"), 15u);
    for (int i = 0; i < kMissileSlots; ++i)
        EXPECT_EQ(Missiles[i].X, 100) << i;

    Missiles[9].Alive = 0;
    Missiles[3].Alive = 0;
    LaunchMissile();
    LaunchMissile();
    EXPECT_EQ(Missiles[3].X, 200);
    EXPECT_EQ(Missiles[9].X, 200);
    EXPECT_EQ(SoundsPlayed("gun.wav"), 17u);
}

TEST_F(MissileTest, TheHomingWeaponSpendsNoAmmunitionButNeedsSomeAndKeepsTheInterval) {
    Player.FireInterval = 100;
    const std::string label = frmMain.lblGunLimit.Caption();
    FireWeapon();
    EXPECT_EQ(Missiles[0].Alive, -1);
    EXPECT_EQ(Player.Ammo, 50);
    EXPECT_EQ(frmMain.lblGunLimit.Caption(), label);
    EXPECT_EQ(SoundsPlayed("gun.wav"), 1u);  // the launch's sound only

    FireWeapon();  // within the interval
    EXPECT_EQ(Missiles[1].Alive, 0);

    // With every slot in flight the interval restarts all the same.
    for (int i = 0; i < kMissileSlots; ++i)
        Missiles[i].Alive = -1;
    sim_->Advance(101);
    // 101 ms is just past the interval of 100, so the shot is allowed. With no free slot nothing
    // launches or sounds, yet LastShotTime moves.
    FireWeapon();
    EXPECT_EQ(Player.LastShotTime, Now());
    EXPECT_EQ(SoundsPlayed("gun.wav"), 1u);

    Missiles.assign(kMissileSlots, ActorRecord{});
    Player.Ammo = 0;
    // Waiting past the interval with the slots emptied leaves the missing ammunition as the only
    // reason not to launch.
    sim_->Advance(200);
    FireWeapon();
    EXPECT_EQ(Missiles[0].Alive, 0);
}

TEST_F(MissileTest, AMissileTurnsTowardTheFirstLiveEnemyByAtMostItsTurnRate) {
    // The missile stands at (100, 100); the target's top left decides the angle.
    const struct {
        float heading, turnRate;
        float enemyX, enemyY;
        float after;
        const char* why;
    } cases[] = {
        {0, 8, 250, 100, 0, "dead ahead"},
        {0, 8, 250, 105, 2, "within the turn rate below: locked on"},
        {0, 8, 250, 95, -2, "within the turn rate above: locked on, and negative stays"},
        {0, 8, 250, 124, 8, "9 below, just past the turn rate: a full turn"},
        {0, 8, 250, 76, -8, "9 above, just past the turn rate: a full turn"},
        {0, 8, 100, 180, 8, "straight below: a full turn clockwise"},
        {0, 8, 100, 20, -8, "straight above: a full turn counter-clockwise"},
        {0, 8, 20, 100, 8, "straight behind turns clockwise"},
        {350, 8, 250, 100, 358, "the short way over 360"},
        {-10, 8, 250, 100, -2, "the short way under 0"},
        {100, 9.5f, 20, 100, 109.5f, "the turn rate as drawn"},
        {0.5f, 8, 200, 116, 9, "8.5 rounds to 8, which is within the rate"},
    };
    for (const auto& c : cases) {
        ClearEnemies();
        Box(c.enemyX, c.enemyY);
        Flying(0, 100, 100, c.heading, c.turnRate);
        // The target at (250, 124) lies 150 across and 24 down, which is 9.09 degrees and rounds
        // to 9; that exceeds the rate of 8, so heading 0 becomes 8. At (250, 105) the angle is 2,
        // within the rate, and the heading becomes exactly 2. Headings are not wrapped into 0 to
        // 360, as -10 going to -2 shows.
        MoveMissiles();
        EXPECT_FLOAT_EQ(Missiles[0].Heading, c.after) << c.why;
        // It flies 5 pixels along its new heading.
        const double rad = c.after * kDegree;
        // The turn comes before the move: with the new heading 8 the missile lands near (104.95,
        // 100.70), not at (105, 100).
        EXPECT_NEAR(Missiles[0].X, 100 + 5 * std::cos(rad), 1e-4) << c.why;
        EXPECT_NEAR(Missiles[0].Y, 100 + 5 * std::sin(rad), 1e-4) << c.why;
    }
}

TEST_F(MissileTest, OnlyTheFirstLiveEnemyIsTargeted) {
    Box(250, 100);  // enemy 0, dead ahead, but dead
    Enemies[0].Alive = 0;
    Box(100, 180);  // enemy 1, straight below
    Box(250, 95);   // enemy 2, nearly ahead
    Flying(0, 100, 100, 0);
    MoveMissiles();
    // Each candidate would leave a different heading: enemy 0 gives 0, enemy 2 gives -2, and only
    // enemy 1 gives 8.
    EXPECT_EQ(Missiles[0].Heading, 8);
}

TEST_F(MissileTest, WithoutALiveEnemyAMissileFliesStraightOutOfTheField) {
    Flying(0, 100, 100, 30);
    Flying(1, 100, 100, 0);
    for (int frame = 1; frame <= 36; ++frame)
        MoveMissiles();
    // Missile 0 drops 2.5 pixels a move and leaves by the bottom around move 33, where 182.5 + 20
    // passes 200; its heading is still the 30 it started with.
    EXPECT_EQ(Missiles[0].Heading, 30);
    EXPECT_EQ(Missiles[1].Alive, -1);
    EXPECT_EQ(Missiles[1].X, 280);  // 280 + 20 is still inside
    MoveMissiles();
    EXPECT_EQ(Missiles[1].Alive, 0);
    EXPECT_EQ(Missiles[1].X, 285);
    // A freed slot stays where it was.
    MoveMissiles();
    EXPECT_EQ(Missiles[1].X, 285);
}

TEST_F(MissileTest, TheFieldsFourEdgesFreeAMissile) {
    const struct {
        float x, y, heading;
        bool inside;
    } cases[] = {
        {4, 100, 180, false},  {5, 100, 180, true},   // left: X < 0
        {276, 100, 0, false},  {275, 100, 0, true},   // right: X + 20 > 300
        {100, 4, 270, false},  {100, 5, 270, true},   // top: Y < 0
        {100, 176, 90, false}, {100, 175, 90, true},  // bottom: Y + 20 > 200
    };
    for (const auto& c : cases) {
        Missiles.assign(kMissileSlots, ActorRecord{});
        Flying(0, c.x, c.y, c.heading);
        // Each pair starts one pixel apart around the limit: from X 4 the move ends at -1 and
        // frees the missile, from 5 it ends at 0, which still counts as inside.
        MoveMissiles();
        EXPECT_EQ(Missiles[0].Alive != 0, c.inside) << c.x << "," << c.y << " heading " << c.heading;
    }
}

TEST_F(MissileTest, ItsTopLeftMustLieStrictlyInsideALiveEnemysBox) {
    // Enemy 0 far ahead keeps the heading at 0, so the missile comes to (105, 100).
    const struct {
        float x, y;
        bool hit;
    } cases[] = {
        {95, 90, true},        {105, 90, false}, {85, 90, false},  // left and right edges
        {95, 100, false},      {95, 80, false},                    // top and bottom edges
        {104.9f, 99.9f, true},
    };
    for (const auto& c : cases) {
        ClearEnemies();
        const std::size_t sounds = HitSounds();
        Box(280, 100);
        Box(c.x, c.y);
        Flying(0, 100, 100, 0);
        // Only the point (105, 100) counts, not the missile's 20 by 20 square. The box at (95, 90)
        // spans 95 to 115 and 90 to 110 and contains it; the box at (105, 90) begins exactly at X
        // 105, so it is missed.
        MoveMissiles();
        EXPECT_EQ(Enemies[1].Health, c.hit ? 40 : 50) << c.x << "," << c.y;
        EXPECT_EQ(Missiles[0].Alive, c.hit ? 0 : -1) << c.x << "," << c.y;
        EXPECT_EQ(HitSounds() - sounds, c.hit ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST_F(MissileTest, AHitGoesThroughHitEnemyWithItsOwnQuietSound) {
    Box(280, 100);
    ActorRecord& e = Box(95, 90);
    e.VX = 1;
    Flying(0, 100, 100, 0);
    MoveMissiles();
    EXPECT_EQ(Enemies[1].Health, 40);
    EXPECT_EQ(Enemies[1].X, 90);  // knocked back by five frames of its velocity
    EXPECT_EQ(SparkVisible, -1);
    // The spark stands at 95, where the enemy was before the knock-back moved it to 90.
    EXPECT_EQ(SparkX, 95);
    EXPECT_EQ(SparkY, 90);
    EXPECT_EQ(HitSounds(), 1u);
    EXPECT_EQ(SoundsPlayed("gun.wav"), 1u);
    // Freed at once: the next frame does not move or hit with it.
    MoveMissiles();
    EXPECT_EQ(Missiles[0].X, 105);
    EXPECT_EQ(Enemies[1].Health, 40);
}

TEST_F(MissileTest, AMissileInsideOverlappingBoxesHitsEachOfThem) {
    Box(280, 100);
    Box(95, 90);
    Box(90, 95);
    // This box spans 100 to 120 and 95 to 115, so it contains (105, 100) as well; its health stays
    // at 50 only because the dead are skipped.
    ActorRecord& dead = Box(100, 95);
    dead.Alive = 0;
    Flying(0, 100, 100, 0);
    MoveMissiles();
    EXPECT_EQ(Enemies[1].Health, 40);
    EXPECT_EQ(Enemies[2].Health, 40);
    EXPECT_EQ(Enemies[3].Health, 50);
    EXPECT_EQ(HitSounds(), 2u);
}

TEST_F(MissileTest, LeavingTheFieldInTheFrameItEntersABoxStillHits) {
    Box(295, 100);  // enemy 0, the target, dead ahead
    Box(270, 90);
    // The move ends at 281, and 281 + 20 = 301 is past the right edge of 300. The point (281, 100)
    // also lies in the second box, which spans X 270 to 290, so leaving the field must not skip
    // that frame's hit test.
    Flying(0, 276, 100, 0);
    MoveMissiles();
    EXPECT_EQ(Missiles[0].X, 281);
    EXPECT_EQ(Missiles[0].Alive, 0);
    EXPECT_EQ(Enemies[1].Health, 40);
    EXPECT_EQ(HitSounds(), 1u);
}

TEST_F(MissileTest, InTheFinalRoomTheDoubleIsTargetedAndHurtWithoutTheZoneRule) {
    CurrentRoom = 12;
    ActorRecord& dbl = AddEnemy(3, 150, 120);  // below and to the right
    Flying(0, 145, 100, 90);
    Player.Attack = 10;
    // On the first move the target lies 5 across and 20 down, at 76 degrees, so the heading goes
    // from 90 to 82. The limit of ten frames ends the loop even if the missile never hits.
    for (int frame = 0; frame < 10 && Missiles[0].Alive != 0; ++frame)
        MoveMissiles();
    EXPECT_EQ(Missiles[0].Alive, 0);
    EXPECT_EQ(dbl.Health, 90);
}

TEST_F(MissileTest, TheSpriteCellFollowsTheVelocity) {
    const struct {
        float heading;
        std::int16_t col, row;
    } cases[] = {{0, 2, 0}, {90, 3, 0}, {180, 0, 0}, {270, 1, 0}, {45, 3, 1}, {-45, 2, 1}, {135, 0, 1}};
    for (const auto& c : cases) {
        Missiles.assign(kMissileSlots, ActorRecord{});
        Flying(0, 100, 100, c.heading);
        // The cosine of 90 degrees computed in floating point is tiny but not zero, yet a straight
        // heading must still give a cell in row 0; the diagonals use row 1.
        MoveMissiles();
        EXPECT_EQ(Missiles[0].SpriteCol, c.col) << c.heading;
        EXPECT_EQ(Missiles[0].SpriteRow, c.row) << c.heading;
    }
}

TEST_F(MissileTest, WithTheHomingWeaponOffMissilesInFlightStandStill) {
    Flying(0, 100, 100, 0);
    HomingMode = 0;
    MoveMissiles();
    // The missile is frozen, not freed: it keeps its slot and can fly on once homing is back.
    EXPECT_EQ(Missiles[0].X, 100);
    EXPECT_EQ(Missiles[0].Alive, -1);
}

TEST_F(MissileTest, AStoryFrameWithZLaunchesAndMovesTheMissileAtOnce) {
    sim_->KeyDown('Z');
    ASSERT_TRUE(StoryFrame());
    EXPECT_EQ(Missiles[0].Alive, -1);
    // 100 plus one move of 5: the frame launches before it moves the missiles, so the new shot is
    // already under way.
    EXPECT_EQ(Missiles[0].X, 105);
    EXPECT_EQ(Player.Ammo, 50);
}

}  // namespace
