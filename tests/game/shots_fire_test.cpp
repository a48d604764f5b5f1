// Firing: the pose, ammunition and fire interval, the hit on the nearest enemy in the line of fire,
// kills, knock-back and the spark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.h"

namespace {

class ShotTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        PlacePlayer(150, 100);  // box (160, 120)-(180, 140)
        Player.Facing = 4;
    }
};

TEST_F(ShotTest, AShotNeedsAmmunitionAndStrictlyMoreThanTheIntervalSinceTheLast) {
    struct Case {
        int ammo;
        int sinceLastShot;
        bool fires;
    };
    const Case cases[] = {
        {50, 700, false},  // exactly the interval
        {50, 701, true},  {50, 5000, true}, {0, 5000, false}, {-1, 5000, false},
    };
    for (const Case& c : cases) {
        const std::size_t sounds = SoundsPlayed("gun.wav");
        Player.Ammo = c.ammo;
        Player.SpriteRow = 0;
        Player.LastActionTime = Now() - 3000;
        const std::int32_t lastShot = Now() - c.sinceLastShot;
        Player.LastShotTime = lastShot;
        FireWeapon();
        // The pose and the idle clock follow the key whether or not a shot goes off.
        EXPECT_EQ(Player.SpriteRow, 4);
        EXPECT_EQ(Player.LastActionTime, Now());
        EXPECT_EQ(Player.Ammo, c.fires ? c.ammo - 1 : c.ammo) << c.ammo << " " << c.sinceLastShot;
        EXPECT_EQ(Player.LastShotTime, c.fires ? Now() : lastShot);
        EXPECT_EQ(SoundsPlayed("gun.wav"), sounds + (c.fires ? 1 : 0));
    }
}

TEST_F(ShotTest, HeldDownTheGunFiresOncePerInterval) {
    int shots = 0;
    for (int t = 0; t < 2000; t += 10) {
        const int before = Player.Ammo;
        FireWeapon();
        shots += before - Player.Ammo;
        sim_->Advance(10);
    }
    EXPECT_EQ(shots, 3);  // at 0, 710 and 1420 ms
}

TEST_F(ShotTest, TheShotSoundsAtTheRoomsVolumeFromTheLeft) {
    for (int volume : {-500, -1000}) {
        GunVolume = volume;
        Player.LastShotTime = Now() - 5000;
        FireWeapon();
        const std::vector<std::string> sounds = sim_->Records("sound");
        ASSERT_FALSE(sounds.empty());
        const std::string want = "gun.wav vol=" + std::to_string(volume) + " pan=-500 freq=0";
        EXPECT_NE(sounds.back().find(want), std::string::npos) << sounds.back();
    }
}

TEST_F(ShotTest, TheAmmunitionShowsInTheLabel) {
    FireWeapon();
    EXPECT_EQ(frmMain.lblGunLimit.Caption(), "49");
}

TEST_F(ShotTest, BeforeTheFirstMoveAShotCostsARoundAndHitsNothing) {
    Player.Facing = 0;
    AddEnemy(1, 100, 100);
    FireWeapon();
    EXPECT_EQ(Player.Ammo, 49);
    EXPECT_EQ(SoundsPlayed("gun.wav"), 1u);
    EXPECT_EQ(Enemies[0].Health, 50);
    EXPECT_EQ(SparkVisible, 0);
}

TEST_F(ShotTest, TheNearestLiveEnemyInTheLineOfFireIsHit) {
    AddEnemy(1, 20, 100);   // in line, 130 away
    AddEnemy(1, 100, 100);  // in line, 50 away
    AddEnemy(1, 120, 30);   // nearer but above the band
    AddEnemy(1, 130, 110);  // nearest in line, but dead
    Enemies[3].Alive = 0;
    AddEnemy(1, 200, 100);  // behind the player
    FireWeapon();
    EXPECT_EQ(Enemies[0].Health, 50);
    EXPECT_EQ(Enemies[1].Health, 40);
    EXPECT_EQ(Enemies[2].Health, 50);
    EXPECT_EQ(Enemies[3].Health, 50);
    EXPECT_EQ(Enemies[4].Health, 50);
}

TEST_F(ShotTest, AnEnemyAtExactly300PixelsIsOutOfReach) {
    Player.Facing = 5;
    PlacePlayer(0, 100);
    AddEnemy(1, 280, 100);  // corner 0 280 pixels away: within reach
    FireWeapon();
    EXPECT_EQ(Enemies[0].Health, 40);

    DeleteRoomRegions();
    Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
    PlacePlayer(-20, 100);  // 300 pixels from the enemy's corner 0
    Player.LastShotTime = Now() - 5000;
    AddEnemy(1, 280, 100);
    FireWeapon();
    EXPECT_EQ(Enemies[0].Health, 50);
    EXPECT_EQ(Player.Ammo, 48) << "the round is spent all the same";
}

TEST_F(ShotTest, AKillStaysKilledAndIsStillKnockedBackWithTheSpark) {
    ItemCount = 3;
    ActorRecord& e = AddEnemy(1, 100.5f, 100);
    e.Health = 10;
    e.VX = 2, e.VY = -1;
    BuildEnemyRegion(0);
    SparkFrame = 1;  // a spark still showing: its frame goes on
    HitEnemy(0);
    EXPECT_EQ(Enemies[0].Health, 0);
    EXPECT_EQ(Enemies[0].Alive, 0);
    EXPECT_EQ(RoomPresence(3, 1), 0);
    EXPECT_EQ(RoomPresence(2, 1), -1);
    EXPECT_FLOAT_EQ(Enemies[0].X, 90.5f);
    EXPECT_FLOAT_EQ(Enemies[0].Y, 105);
    // Where the box was, before the knock-back: 100.5 rounds to 100.
    EXPECT_EQ(SparkX, 100);
    EXPECT_EQ(SparkY, 100);
    EXPECT_NE(SparkVisible, 0);
    EXPECT_EQ(SparkFrame, 1);
    EXPECT_TRUE(frmMain.Timer2.Enabled());
}

TEST_F(ShotTest, AHitThatLeavesHealthOnlyWoundsAndTheAttackCounts) {
    ActorRecord& e = AddEnemy(2, 100, 100);
    e.VX = 0, e.VY = 0;
    Player.Attack = 30;
    HitEnemy(0);
    EXPECT_EQ(Enemies[0].Health, 70);
    EXPECT_EQ(Enemies[0].Alive, -1);
    EXPECT_EQ(Enemies[0].X, 100);
}

TEST_F(ShotTest, TheSparkShowsItsFrameHalfSizeInRoomZero) {
    // Frame 0 is the item sheet's 32 x 32 cell at (152, 60), frame 1 the one beside it at (184, 60),
    // stretched to 16 x 16 in room 0.
    struct Case {
        int room;
        std::uint8_t frame;
        int cellX, size;
    };
    const Case cases[] = {{1, 0, 152, 32}, {1, 1, 184, 32}, {0, 0, 152, 16}, {0, 1, 184, 16}};
    const std::int32_t floor = 0x123456;
    for (const Case& c : cases) {
        CurrentRoom = static_cast<std::uint8_t>(c.room);
        SparkFrame = c.frame;
        FillSurface(BackBuffer, ColorToPixel(floor));
        DrawHitSpark(100, 90);
        DirectDrawSurface7 want = Canvas(floor);
        BltStretch(want, 100, 90, c.size, c.size, ItemSheetSurface, c.cellX, 60, 32, 32, -1);
        EXPECT_EQ(Differences(want), 0) << "room " << c.room << " frame " << int(c.frame);
    }
}

}  // namespace
