// One mini-game frame: Survival's sliding background, what the frame of a level change shows in
// each mode, and the console key.
#include <gtest/gtest.h>

#include <cmath>

#include "game/minigame_fixture.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/KeyState.h"
#include "support/text_shot.h"

namespace {

// Plays single frames of the two mini-games on the simulated host and judges them by raw back
// buffer pixels, the boxes shown, the key state and the simulated clock. The tests set the games'
// globals first, then call SurvivalFrame or AbsurdFrame, or DrawWaveBackground alone for the
// slide. StartWave has to come before a test's own level or enemy positions, since it sets both
// anew.
class MiniGameFrames : public MiniGameTest {
  protected:
    // A background whose every pixel says where it came from.
    static std::int32_t PatternColor(int x, int y) { return plat::RGB(x & 0xFF, 100 + (x >> 8), y); }
    // Red repeats after 256 columns, so green carries the ninth bit of x: column 43 is (43, 100,
    // y) and column 299 is (43, 101, y). Green of at least 100 also keeps the pattern apart from
    // black.
    void MakePatternBackground() {
        BackgroundSurface = CreateOffscreenSurface(300, 200, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                FillSurfaceRect(BackgroundSurface, x, y, 1, 1, ColorToPixel(PatternColor(x, y)));
    }
    std::uint32_t Back(int x, int y) { return BackBuffer.View().Raw(x, y); }
    // White pixels of the level text's corner.
    int WhiteInLevelCorner() {
        // Raw values are in the surface's own pixel format, so the colour is converted before it
        // is compared.
        const std::uint32_t white = static_cast<std::uint32_t>(ColorToPixel(0xFFFFFF));
        int n = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 60; ++x)
                n += Back(x, y) == white;
        return n;
    }
};

}  // namespace

TEST_F(MiniGameFrames, SurvivalRowsSlideByTheSineOfPhasePlusRowTimesTheLevel) {
    MakePatternBackground();
    const std::uint32_t black = static_cast<std::uint32_t>(ColorToPixel(0));
    const struct { int level, phase; } cases[] = {{1, 0}, {7, 3}, {40, 1000}, {255, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " phase " << c.phase);
        MiniGameLevel = static_cast<std::uint8_t>(c.level);
        // Columns with no source pixel are expected black, so nothing from the previous case may
        // remain there.
        FillSurface(BackBuffer, static_cast<std::int32_t>(black));
        DrawWaveBackground(c.phase);
        int shifted = 0;
        for (int i = 0; i < 200; ++i) {
            // Level 7, phase 3, row 0: sin(0.3) * 7 = 2.07, so d = 2. Column 0 then shows source
            // column 2, and column 299 would need 301, which is outside the picture and stays
            // black. A negative d bares the left edge instead.
            const int d = static_cast<int>(plat::RoundHalfEven(std::sin((c.phase + i) / 10.0) * c.level));
            shifted += d != 0;
            for (int x : {0, 1, 44, 150, 254, 255, 299}) {
                const int src = x + d;
                const std::uint32_t want =
                    src >= 0 && src < 300 ? static_cast<std::uint32_t>(ColorToPixel(PatternColor(src, i)))
                                          : black;
                ASSERT_EQ(Back(x, i), want) << "row " << i << " x " << x << " d " << d;
            }
        }
        // Guards against a case that proves nothing because its rows stand still. Even at level 1,
        // d is non-zero wherever the sine exceeds 0.5 in size, about two thirds of the rows.
        EXPECT_GT(shifted, 100);
    }
}

TEST_F(MiniGameFrames, TheFrameOfALevelChangeShowsBlackInSurvivalAndTheOldTextInAbsurd) {
    const std::int32_t black = ColorToPixel(0);
    BackBuffer.SetForeColor(0xFFFFFF);
    BackBuffer.SetFont(frmMain.picMain.Font());
    std::int32_t phase = 0;
    Player.X = 120, Player.Y = 80;

    // An ordinary Survival frame: the background is there, and so is the level text.
    StartWave(3);
    // Loaded after StartWave, so the expected colour is background 5, RGB (50, 175, 38), whatever
    // the start left there.
    BackgroundSurface = CreateSurfaceFromBitmap(plat::LoadPicture(DataPath("map05.jpg")).Handle(), 0);
    ASSERT_TRUE(SurvivalFrame(phase, black));
    EXPECT_EQ(phase, 1);
    // At level 3 a row slides by at most 3 columns, so column 290 reads from 287 to 293 and never
    // from beyond the picture.
    EXPECT_EQ(Back(290, 190),
              static_cast<std::uint32_t>(ColorToPixel(static_cast<std::int32_t>(BackgroundColor(5)))));
    EXPECT_GT(WhiteInLevelCorner(), 0);

    // The level changes inside the frame: the change blacked the back buffer after the background.
    KillWave();
    ASSERT_TRUE(SurvivalFrame(phase, black));
    EXPECT_EQ(MiniGameLevel, 4);
    EXPECT_EQ(Back(290, 190), static_cast<std::uint32_t>(black));
    EXPECT_EQ(WhiteInLevelCorner(), 0);

    // Absurd draws on black, and its level change leaves the old text behind the sprites.
    StartWave(3, true);
    // StartWave put the level back to 3, so the 4 expected below must come from Absurd's own
    // change. This first frame draws the text that the next one has to leave standing.
    ASSERT_TRUE(AbsurdFrame(black));
    KillWave();
    ASSERT_TRUE(AbsurdFrame(black));
    EXPECT_EQ(MiniGameLevel, 4);
    EXPECT_GT(WhiteInLevelCorner(), 0);
}

TEST_F(MiniGameFrames, PIsUsedUpWhileTheConsoleIsLockedAndOpensItWhenAllowed) {
    const std::int32_t black = ColorToPixel(0);
    StartWave(2, true);
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "locked");
        CommandEnabled = allowed ? -1 : 0;
        // Locked, a box would find no answer and stop the test.
        if (allowed) sim_->CancelInputBox();
        sim_->TapKey('P');
        // The list of boxes keeps growing through the test, so only the difference belongs to this
        // frame.
        const std::size_t boxes = sim_->Boxes().size();
        ASSERT_TRUE(AbsurdFrame(black));
        EXPECT_EQ(sim_->Boxes().size() - boxes, allowed ? 1u : 0u);
        // A tap the frame had not polled would still be reported here.
        EXPECT_EQ(plat::GetAsyncKeyState('P'), 0) << "the press is used up either way";
    }
}

TEST_F(MiniGameFrames, AFrameShowsTheLevelAtTheTopLeftAndTheSparkWhileItIsVisible) {
    const std::int32_t black = ColorToPixel(0);
    BackBuffer.SetForeColor(0xFFFFFF);
    BackBuffer.SetFont(frmMain.picMain.Font());
    for (bool spark : {false, true}) {
        SCOPED_TRACE(spark ? "spark" : "no spark");
        StartWave(1, true);
        // Changes only the number to be shown: the wave spawned for level 1 stays as it is.
        MiniGameLevel = 27;
        Enemies[0].X = 220, Enemies[0].Y = 120;  // away from the text and the spark
        Player.X = 18, Player.Y = 156;
        SparkVisible = spark ? -1 : 0;
        SparkFrame = 0;
        SparkX = 150, SparkY = 40;
        ASSERT_TRUE(AbsurdFrame(black));
        const auto shown = zqtest::XrgbOf(BackBuffer);
        // An exact match over the whole corner, so a stray pixel beside the text fails as well as
        // a missing one.
        EXPECT_EQ(zqtest::Differing(shown, zqtest::TextsAlone(10, {{0, 0, "LEVEL27"}}), 0, 0, 120, 30), 0);
        int lit = 0;
        for (int y = 40; y < 72; ++y)
            for (int x = 150; x < 182; ++x)
                lit += Back(x, y) != static_cast<std::uint32_t>(black);
        if (spark)
            EXPECT_GT(lit, 50);
        else
            EXPECT_EQ(lit, 0);
    }
    // The spark is global state and the last pass leaves it visible, so it is put out for whatever
    // runs next.
    SparkVisible = 0;
}

TEST_F(MiniGameFrames, BothModesPauseWhileTheWindowIsMinimised) {
    const std::int32_t black = ColorToPixel(0);
    for (bool absurd : {false, true}) {
        SCOPED_TRACE(absurd ? "the Absurd game" : "Survival");
        StartWave(2, absurd);
        BackgroundSurface = CreateSurfaceFromBitmap(plat::LoadPicture(DataPath("map05.jpg")).Handle(), 0);
        sim_->Minimize();
        // Lets the window take in the minimising before the frame starts.
        plat::DoEvents();
        ASSERT_EQ(frmMain.WindowState(), plat::vbMinimized);
        plat::SimStep restore;
        restore.kind = plat::SimStep::Kind::Event;
        restore.event.type = plat::HostEvent::Type::Restore;
        restore.at = sim_->Elapsed() + 3000;
        // Has to be queued beforehand: the frame call does not return until the window is back.
        sim_->Schedule(restore);
        const std::uint64_t before = sim_->Elapsed();
        std::int32_t phase = 0;
        ASSERT_TRUE(absurd ? AbsurdFrame(black) : SurvivalFrame(phase, black));
        EXPECT_GE(sim_->Elapsed() - before, 2900u) << "the frame waited for the window to come back";
        EXPECT_FALSE(frmMain.Timer1.Enabled()) << "no ambient noises in the mini-games";
    }
}
