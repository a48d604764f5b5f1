// Drawing the missiles: the two-frame sprite from the enemy sheet, its half size in room 0, and the
// letters of the stick-man mode by slot.
#include <gtest/gtest.h>

#include <string>

#include "action_fixture.h"
#include "game/MissilesAndConsole.h"

namespace {

// Compares what DrawMissiles leaves on the back buffer, pixel by pixel, with the enemy sheet or
// with letters drawn directly. SetUp turns the homing weapon on, empties the slots and paints the
// buffer in one known colour, so a pixel that differs from fill_ was drawn. Flying puts a missile
// into a slot without a launch, and ExpectCell checks one full-size sprite. A test that draws
// twice in the same place has to repaint in between.
class MissileDrawTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        Missiles.assign(kMissileSlots, ActorRecord{});
        HomingMode = -1;
        fill_ = static_cast<std::uint32_t>(ColorToPixel(0x00204060));
        FillSurface(BackBuffer, static_cast<std::int32_t>(fill_));
    }

    // Sets only what puts a missile in flight; the sprite cell and AnimToggle stay as the slot had
    // them.
    ActorRecord& Flying(int slot, float x, float y, std::int16_t size = 20) {
        ActorRecord& m = Missiles[slot];
        m.Alive = -1;
        m.X = x;
        m.Y = y;
        m.Width = m.Height = size;
        return m;
    }

    // The back buffer at (x, y) holds the enemy sheet's 20 x 20 cell at (cellX, cellY), keyed.
    void ExpectCell(int x, int y, int cellX, int cellY) {
        const plat::PixelView back = BackBuffer.View();
        const plat::PixelView sheet = EnemySheetSurface.View();
        const std::uint32_t key = static_cast<std::uint32_t>(GetSourceColorKey(EnemySheetSurface));
        int drawn = 0;
        for (int dy = 0; dy < 20; ++dy)
            for (int dx = 0; dx < 20; ++dx) {
                const std::uint32_t src = sheet.Raw(cellX + dx, cellY + dy);
                // Pixels in the sheet's key colour are not copied, so the fill must still show
                // there.
                const std::uint32_t want = src == key ? fill_ : src;
                ASSERT_EQ(back.Raw(x + dx, y + dy), want)
                    << "cell " << cellX << "," << cellY << " at " << dx << "," << dy;
                drawn += src != key;
            }
        // A cell made up entirely of key colour would match even if nothing had been drawn, so at
        // least one visible pixel is required.
        EXPECT_GT(drawn, 0);
    }

    std::uint32_t fill_ = 0;
};

TEST_F(MissileDrawTest, TheSpriteAlternatesBetweenItsTwoFrames) {
    // Halves go to the even number, which takes 100.5 down and 49.5 up.
    ActorRecord& m = Flying(0, 100.5f, 49.5f);  // rounds to (100, 50)
    m.SpriteCol = 2;
    m.SpriteRow = 1;
    DrawMissiles();
    ExpectCell(100, 50, 40, 160);
    EXPECT_EQ(m.AnimToggle, 1);

    // Without the repaint, the first frame would show through the transparent pixels of the
    // second.
    FillSurface(BackBuffer, static_cast<std::int32_t>(fill_));
    DrawMissiles();
    // The second frame lies 80 to the right of the first and 20 below it. Each draw flips
    // AnimToggle, so a third one would show the first frame again.
    ExpectCell(100, 50, 120, 180);
    EXPECT_EQ(m.AnimToggle, 0);
}

TEST_F(MissileDrawTest, InRoom0TheSpriteIsScaledDownToTheMissilesSize) {
    ActorRecord& m = Flying(0, 100, 50, 10);
    m.SpriteCol = 3;
    DrawMissiles();
    const plat::PixelView back = BackBuffer.View();
    int inside = 0, outside = 0;
    // The scan reaches to 124 and 74, so a sprite left at its full 20 x 20 would show up as pixels
    // outside the 10 x 10 box.
    for (int y = 45; y < 75; ++y)
        for (int x = 95; x < 125; ++x) {
            const bool in = x >= 100 && x < 110 && y >= 50 && y < 60;
            if (back.Raw(x, y) != fill_) ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(MissileDrawTest, OnlyMissilesInFlightAreDrawnAndOnlyWithTheHomingWeapon) {
    Flying(0, 100, 50).Alive = 1;  // not -1: moved, but not drawn
    Flying(1, 150, 50);
    Missiles[1].Alive = 0;
    DrawMissiles();
    Flying(2, 200, 50);
    // Slot 2 is in flight now, so only the switched-off weapon can keep it from being drawn.
    HomingMode = 0;
    DrawMissiles();
    const plat::PixelView back = BackBuffer.View();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(back.Raw(x, y), fill_) << x << "," << y;
    EXPECT_EQ(Missiles[0].AnimToggle, 0);
}

TEST_F(MissileDrawTest, InStickmanModeEachSlotShowsItsOwnLetter) {
    StickmanMode = -1;
    BackBuffer.SetForeColor(0xFFFFFF);
    BackBuffer.SetFont(frmMain.picMain.Font());
    // Launched in any order: the letter belongs to the slot.
    Flying(6, 40.4f, 60);
    Flying(0, 150, 100.6f);
    DrawMissiles();
    // Letters have no second frame, so drawing them leaves the toggle alone.
    EXPECT_EQ(Missiles[0].AnimToggle, 0);
    EXPECT_EQ(Missiles[6].AnimToggle, 0);

    // The expected picture is drawn with the same fill, colour and font, which makes the
    // comparison independent of the glyphs. Slot 6 goes to x = 40 (from 40.4) and slot 0 to y =
    // 101 (from 100.6).
    plat::DirectDrawSurface7 want = CreateOffscreenSurface(300, 200, 0);
    FillSurface(want, static_cast<std::int32_t>(fill_));
    want.SetForeColor(0xFFFFFF);
    want.SetFont(frmMain.picMain.Font());
    want.DrawText(40, 60, "！", 0);
    want.DrawText(150, 101, "あ", 0);
    const plat::PixelView got = BackBuffer.View(), expected = want.View();
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            ASSERT_EQ(got.Raw(x, y), expected.Raw(x, y)) << x << "," << y;
            lit += got.Raw(x, y) != fill_;
        }
    // Guards against two empty pictures that match.
    EXPECT_GT(lit, 0);
}

TEST_F(MissileDrawTest, TheFifteenLettersReadAsOneLine) {
    std::string line;
    for (std::int16_t i = 0; i < kMissileSlots; ++i)
        line += MissileLetter(i);
    EXPECT_EQ(line, "あほんだらぁ！わしゃ人間じゃ！");
    // Either side of the valid slots 0 to 14 the same fallback letter is returned.
    EXPECT_EQ(MissileLetter(-1), "怒");
    EXPECT_EQ(MissileLetter(15), "怒");
}

}  // namespace
