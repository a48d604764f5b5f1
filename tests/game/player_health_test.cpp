// Contact damage and the health gauge painted on the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.h"

namespace {

// Sets the shared Player record, calls DrawHealthBar or HurtPlayer, then reads the result back
// from the window's pixels, the simulated clock and the log of played sounds. Expected gauge
// pixels come from the item sheet itself, with the top byte masked off on both sides so only
// colour is compared. Gauge takes the whole bar as one vector, which lets a test prove that a draw
// changed nothing.
class HealthTest : public ActionTest {
  protected:
    // The window's own drawing at (x, y), XRGB.
    static std::uint32_t Window(int x, int y) { return frmMain.Drawing().Row(y)[x] & 0xFFFFFF; }
    static std::uint32_t Sheet(int x, int y) {
        return frmMain.imgItem.Picture().GetBitmap()->Row(y)[x] & 0xFFFFFF;
    }
    static std::vector<std::uint32_t> Gauge() {
        std::vector<std::uint32_t> pixels;
        for (int y = 5; y < 35; ++y)
            for (int x = 304; x < 404; ++x)
                pixels.push_back(Window(x, y));
        return pixels;
    }
};

TEST_F(HealthTest, TheGaugeFillsOnePixelPerPointAndShowsTheNumberInRed) {
    const struct {
        int health;
        const char* printed;  // the number as the window prints it, after the blank of its sign
    } cases[] = {{1, " 1"}, {37, " 37"}, {100, " 100"}};
    for (const auto& [health, printed] : cases) {
        // What the gauge should show: the two pictures, and the number at (320, 15) in the window's
        // red. Drawn by hand first, then over by the gauge itself.
        frmMain.PaintPicture(frmMain.imgItem.Picture(), 304, 5, 100, 30, 152, 0, 100, 30);
        frmMain.PaintPicture(frmMain.imgItem.Picture(), 304, 5, health, 30, 152, 30, health, 30);
        frmMain.SetCurrentX(320);
        frmMain.SetCurrentY(15);
        frmMain.Print(printed);
        const std::vector<std::uint32_t> want = Gauge();
        Player.Health = static_cast<std::int16_t>(health == 100 ? 1 : 100);
        DrawHealthBar();
        ASSERT_NE(Gauge(), want);

        Player.Health = static_cast<std::int16_t>(health);
        DrawHealthBar();
        EXPECT_EQ(Gauge(), want) << printed;
        // Above the number (which starts at y 15) the gauge is plain: full to the health, empty after.
        for (int y = 5; y < 15; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(Window(304 + x, y), Sheet(152 + x, x < health ? 30 + y - 5 : y - 5))
                    << "health " << health << " at " << x << ", " << y;
        int red = 0;
        for (int y = 15; y < 35; ++y)
            for (int x = 320; x < 404; ++x)
                red += Window(x, y) == 0xFF0000;
        EXPECT_GT(red, 0) << health;
    }
}

TEST_F(HealthTest, OutOfRangeHealthLeavesTheGaugeAsItWas) {
    // A valid draw first gives a known picture; the rejected values must all leave that one
    // standing.
    Player.Health = 50;
    DrawHealthBar();
    const std::vector<std::uint32_t> before = Gauge();
    for (int health : {0, -5, 101}) {
        Player.Health = static_cast<std::int16_t>(health);
        DrawHealthBar();
        EXPECT_EQ(Gauge(), before) << health;
    }
}

TEST_F(HealthTest, ContactDamageAtMostOncePerSecond) {
    AddEnemy(2, 0, 0);  // 10 damage
    struct Step {
        int afterMs;
        int health;
    };
    // Exactly 1000 ms after a hurt still changes nothing; 1 ms more does.
    const Step steps[] = {{0, 90}, {500, 90}, {500, 90}, {1, 80}, {1000, 80}, {1, 70}};
    std::size_t sounds = 0;
    for (const Step& s : steps) {
        // Hits land at 0, 1001 and 2002 ms. The calls at 500, 1000 and 2001 ms fall within 1000 ms
        // of the last hurt.
        sim_->Advance(s.afterMs);
        // Cleared so that a match with Now() can only come from this call.
        Player.LastActionTime = 0;
        const int before = Player.Health;
        HurtPlayer(0);
        EXPECT_EQ(Player.Health, s.health) << "after " << s.afterMs;
        const bool hurt = Player.Health != before;
        EXPECT_EQ(Player.LastActionTime == Now(), hurt) << "a hurt restarts the idle clock";
        EXPECT_EQ(Player.LastHurtTime == Now(), hurt);
        sounds += hurt;
        EXPECT_EQ(SoundsPlayed("dm.wav"), sounds);
    }
}

TEST_F(HealthTest, AHurtTakesThatEnemysDamageAndRedrawsTheGauge) {
    AddEnemy(2, 0, 0);  // 10 damage
    AddEnemy(1, 0, 0);  // 5 damage
    Player.Health = 100;
    DrawHealthBar();
    const std::vector<std::uint32_t> full = Gauge();
    HurtPlayer(1);
    EXPECT_EQ(Player.Health, 95);
    const std::vector<std::uint32_t> hurt = Gauge();
    EXPECT_NE(hurt, full);
    DrawHealthBar();
    EXPECT_EQ(Gauge(), hurt) << "the gauge shows the new health";
    // The damage sound, at its own volume and in the middle.
    const std::vector<std::string> sounds = sim_->Records("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("dm.wav vol=-500 pan=0 freq=0"), std::string::npos) << sounds[0];
}

TEST_F(HealthTest, HealthMayFallBelowZero) {
    AddEnemy(2, 0, 0);
    // 4 - 10 = -6: the damage is not clamped at zero.
    Player.Health = 4;
    HurtPlayer(0);
    EXPECT_EQ(Player.Health, -6);
}

}  // namespace
