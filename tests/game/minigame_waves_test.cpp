// The mini-games' waves: what a spawn sets up, the enemy stats of each mode, and the level change
// with its background, bonus, code rewards and the level's byte limit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "game/minigame_fixture.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "support/text_shot.h"

namespace {

// The tests drive the wave and level-change code through shared game globals such as Enemies,
// RoomPresence, Player and MiniGameLevel, which they set and read directly. A level-change test
// follows one order: StartWave puts a level in place, KillWave clears it, and NextSurvivalLevel or
// NextAbsurdLevel moves on. Where chance decides the result, NextTwoDraws tells beforehand which
// numbers the change will use. Time is simulated, so waits are measured on sim_ and key presses
// are scheduled ahead.
class MiniGameWaves : public MiniGameTest {};

// The error number a call raises, or 0.
template <class F>
int ErrorOf(F&& f) {
    try {
        f();
    } catch (const plat::VbError& e) {
        // Only VbError becomes a number; an exception of an unrelated type passes through instead
        // of looking like 0.
        return e.Number();
    }
    return 0;
}

}  // namespace

TEST_F(MiniGameWaves, AWaveOfLevelLStandsInARowOfLAliveEnemiesAlongTheTop) {
    for (int level : {1, 2, 11, 255}) {
        for (bool absurd : {false, true}) {
            SCOPED_TRACE(testing::Message() << "level " << level << (absurd ? " absurd" : " survival"));
            StartWave(static_cast<std::uint8_t>(level), absurd);
            ASSERT_EQ(EnemyCount, level);
            // The sizes are ASSERTs because the loop below indexes the arrays up to level - 1, and
            // a short array must end the test before it is read past its end.
            ASSERT_EQ(Enemies.size(), static_cast<std::size_t>(level));
            ASSERT_EQ(EnemyCorners.size(), static_cast<std::size_t>(level));
            ASSERT_EQ(EnemyRegions.size(), static_cast<std::size_t>(level));
            for (int i = 0; i < level; ++i) {
                const ActorRecord& e = Enemies[static_cast<std::size_t>(i)];
                EXPECT_EQ(e.X, 30.0f * i);
                EXPECT_EQ(e.Y, 0.0f);
                EXPECT_EQ(e.Alive, -1);
                EXPECT_TRUE(e.Kind == 1 || e.Kind == 2 || e.Kind == 4) << int(e.Kind);
                EXPECT_EQ(EnemyRegions[static_cast<std::size_t>(i)], 0) << "regions come with the first move";
            }
            // The presence table: level slots by rooms 0 and 1, only room 1 in use.
            EXPECT_EQ(RoomPresence.Slots(), level);
            EXPECT_EQ(RoomPresence.Rooms(), 2);
            for (int i = 0; i < level; ++i) {
                EXPECT_EQ(RoomPresence(i, 0), 0);
                EXPECT_EQ(RoomPresence(i, 1), -1);
            }
        }
    }
}

TEST_F(MiniGameWaves, KindsComeInSharesFourTwoOneAndNeverTheDouble) {
    std::map<int, int> kinds;
    for (int wave = 0; wave < 8; ++wave) {
        StartWave(255);
        for (const ActorRecord& e : Enemies)
            ++kinds[e.Kind];
    }
    // 8 waves of 255 give 2040 enemies, about 1166, 583 and 291 of kinds 1, 2 and 4. The margin of
    // 0.04 is some 82 enemies either way, more than three standard deviations for the largest
    // share, so chance rarely trips it.
    const double n = 8 * 255;
    EXPECT_EQ(kinds.count(3), 0u);
    EXPECT_NEAR(kinds[1] / n, 4.0 / 7, 0.04);
    EXPECT_NEAR(kinds[2] / n, 2.0 / 7, 0.04);
    EXPECT_NEAR(kinds[4] / n, 1.0 / 7, 0.04);
}

TEST_F(MiniGameWaves, StatsByKindAndMode) {
    FrameWait = 20;  // kinds 1 and 2 scale with it, kind 4 does not
    const struct {
        bool absurd;
        std::uint8_t kind;
        std::int16_t health, damage, width, height;
        float speed;
    } cases[] = {
        {true, 1, 50, 2, 60, 60, 80 / 50.0f},   {true, 2, 100, 5, 60, 90, 4 / 50.0f},
        {true, 4, 100, 2, 60, 60, 3},           {false, 1, 50, 5, 20, 20, 80 / 50.0f},
        {false, 2, 100, 10, 20, 30, 4 / 50.0f}, {false, 4, 100, 5, 20, 20, 3},
    };
    // The records take Alive from this table, so for the same kind slot 0 comes out as -1 and slot
    // 2, cleared below, as 0.
    ResetWavePresence(3);
    RoomPresence(2, 1) = 0;  // a killed slot comes back dead
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.absurd ? "absurd" : "survival") << " kind " << int(c.kind));
        for (std::int16_t slot : {0, 2}) {
            ActorRecord e;
            e.Kind = c.kind;
            if (c.absurd)
                InitAbsurdEnemy(e, slot);
            else
                InitEnemy(e, slot);
            EXPECT_EQ(e.Alive, slot == 2 ? 0 : -1);
            EXPECT_EQ(e.Health, c.health);
            EXPECT_EQ(e.Damage, c.damage);
            EXPECT_EQ(e.Width, c.width);
            EXPECT_EQ(e.Height, c.height);
            EXPECT_FLOAT_EQ(e.Speed, c.speed);
        }
    }
    // Another kind keeps its record; FrameWait 0 is a division by zero.
    ActorRecord odd;
    odd.Kind = 3;
    odd.Health = 7;
    InitAbsurdEnemy(odd, 0);
    EXPECT_EQ(odd.Health, 7);
    // This comes last, since the speeds in the table hold for a FrameWait of 20. Kind 4 would not
    // do here, as its speed is a fixed 3.
    FrameWait = 0;
    ActorRecord chaser;
    chaser.Kind = 1;
    EXPECT_EQ(ErrorOf([&] { InitAbsurdEnemy(chaser, 0); }), plat::err::DivisionByZero);
}

TEST_F(MiniGameWaves, ALevelChangeGrowsTheWaveByOneAndPutsThePlayerBack) {
    StartWave(1);
    Player.X = 200, Player.Y = 20, Player.Health = 37, Player.Ammo = 12, Player.Facing = 5;
    // Levels 2 to 6 stay below the code rewards, whose screen would wait for an X that this test
    // never presses.
    for (int level = 2; level <= 6; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        KillWave();
        // The draws must be read right before the level change: a random number consumed in
        // between would shift which ones it gets. The first picks the background, the second the
        // bonus.
        const auto [bgDraw, bonusDraw] = NextTwoDraws();
        const std::int32_t ammo = Player.Ammo;
        const int packs = frmMain.lstItem.ListCount();
        const std::uint64_t before = sim_->Elapsed();
        NextSurvivalLevel();

        EXPECT_EQ(MiniGameLevel, level);
        EXPECT_EQ(EnemyCount, level);
        EXPECT_EQ(RoomPresence.Slots(), level);
        EXPECT_GE(sim_->Elapsed() - before, 1000u) << "the level screen holds a second";
        EXPECT_EQ(Player.X, 18.0f);
        EXPECT_EQ(Player.Y, 156.0f);
        EXPECT_EQ(Player.Health, 37);
        EXPECT_EQ(Player.Facing, 5);
        // A draw lies in [0, 1), so the formula gives 1 to 12: 0.5 becomes 7, and 0.99 becomes
        // floor(12.88) = 12.
        EXPECT_EQ(BackgroundInUse(), static_cast<int>(std::floor(bgDraw * 12.0 + 1)));
        if (bonusDraw < 2.0f / 3) {
            EXPECT_EQ(Player.Ammo, ammo + 100);
            EXPECT_EQ(frmMain.lblGunLimit.Caption(), std::to_string(ammo + 100));
            EXPECT_EQ(frmMain.lstItem.ListCount(), packs);
        } else {
            EXPECT_EQ(Player.Ammo, ammo);
            ASSERT_EQ(frmMain.lstItem.ListCount(), packs + 1);
            EXPECT_EQ(frmMain.lstItem.List(packs), "救急パック");
        }
        EXPECT_LT(frmMain.picMain.FontSize(), 11) << "back to 10 points after the level screen";
    }
}

TEST_F(MiniGameWaves, SurvivalPicksEveryBackgroundFromMap01ToMap012) {
    std::set<int> seen;
    StartWave(31);  // past the last code reward, which would wait for X
    // Each round raises the level by one, so 200 rounds from 31 end at 231 at most, below the byte
    // limit of 255. Twelve equally likely pictures take about 37 rounds on average to turn up.
    for (int i = 0; i < 200 && seen.size() < 12; ++i) {
        KillWave();
        const float draw = NextTwoDraws().first;
        NextSurvivalLevel();
        const int k = BackgroundInUse();
        EXPECT_EQ(k, static_cast<int>(std::floor(draw * 12.0 + 1)));
        seen.insert(k);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // The Absurd game keeps no background at all.
    const int before = BackgroundInUse();
    KillWave();
    NextAbsurdLevel();
    EXPECT_EQ(BackgroundInUse(), before);
}

TEST_F(MiniGameWaves, ALevelChangeFailsWithTheByteLimitOrAMissingPicture) {
    StartWave(255);
    KillWave();
    // 255 + 1 does not fit the byte that holds the level, so the change raises Overflow instead of
    // wrapping to 0.
    EXPECT_EQ(ErrorOf([] { NextAbsurdLevel(); }), plat::err::Overflow);

    StartWave(3);
    KillWave();
    // The number is appended without padding, so 10 gives map010.jpg. All twelve go because the
    // draw may pick any of them.
    for (int k = 1; k <= 12; ++k)
        std::filesystem::remove(dir_ / "data" / ("map0" + std::to_string(k) + ".jpg"));
    EXPECT_EQ(ErrorOf([] { NextSurvivalLevel(); }), plat::err::FileNotFound);
}

TEST_F(MiniGameWaves, CodeRewardsComeOnEnteringLevelsElevenAndThirtyOnly) {
    for (int cleared : {9, 10, 11, 29, 30, 31}) {
        SCOPED_TRACE(testing::Message() << "clearing level " << cleared);
        StartWave(static_cast<std::uint8_t>(cleared), true);
        KillWave();
        // Clearing 10 enters level 11 and clearing 30 enters level 31; the cleared levels on
        // either side of each must pass without a reward.
        const bool reward = cleared == 10 || cleared == 30;
        // X a while after the start: the reward screen waits for it, presenting all the time.
        TapAt(700, 'X');
        const std::size_t frames = sim_->Frames().size();
        const std::uint64_t before = sim_->Elapsed();
        NextAbsurdLevel();
        EXPECT_EQ(MiniGameLevel, cleared + 1);
        const std::uint64_t took = sim_->Elapsed() - before;
        if (reward) {
            EXPECT_GT(sim_->Frames().size() - frames, 30u);
            // 700 ms until the tap plus the 1000 ms of the level screen.
            EXPECT_GE(took, 1700u);
            // The back buffer keeps the reward screen: white texts on black at 20 points.
            const auto want = cleared == 10 ? zqtest::TextsAlone(20, {{0, 0, "Congratulations!"},
                                                                      {0, 28, "CODE：Gatling"},
                                                                      {0, 78, "続ける　Xキー"}})
                                            : zqtest::TextsAlone(20, {{0, 0, "なにぃ！！"},
                                                                      {0, 30, "凄すぎる！"},
                                                                      {0, 80, "CODE: Airgun"},
                                                                      {0, 110, "続ける　Xキー"}});
            EXPECT_EQ(zqtest::Differing(zqtest::XrgbOf(BackBuffer), want, 0, 0, 300, 200), 0);
        } else {
            // Only the pump that shows the level screen.
            EXPECT_LE(sim_->Frames().size() - frames, 1u);
            EXPECT_LT(took, 1100u);
            // Use up the X that nobody read.
            sim_->Advance(800);
            // Reading the key clears the press that GetAsyncKeyState remembers. Left in place, the
            // tap from clearing level 9 would end the reward wait of level 10 at once.
            plat::GetAsyncKeyState('X');
        }
        EXPECT_LT(frmMain.picMain.FontSize(), 11);
    }
}

TEST_F(MiniGameWaves, TheRewardScreenEndsTheProgramWhenTheGameStops) {
    StartWave(10, true);
    KillWave();
    // Clearing level 10 opens the reward screen and no X is scheduled here, so only the stopped
    // game can end the wait, which it does by throwing EndProgram.
    GameRunning = 0;
    EXPECT_THROW(NextAbsurdLevel(), plat::EndProgram);
}
