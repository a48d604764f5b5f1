// Text and lines on surfaces: where the text goes, its exact colour, cutting at the edges, the font
// snapshot and sizes, and one-pixel lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics_fixture.h"
#include "platform/gdi/Font.h"

using namespace plat;
using gfxtest::GraphicsTest;
using gfxtest::RawAt;

namespace {

const char kWarning[] = "このゲームには暴力シーンや";

// The box around all differing pixels, with `right` and `bottom` one past the last. The start
// values are turned inside out so that the first pixel found sets all four sides. When `count` is
// 0 the box still holds them and means nothing.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
// Where a surface differs from `background`.
Ink InkOf(const DirectDrawSurface7& s, std::uint32_t background) {
    Ink ink;
    const PixelView v = s.View();
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            if (v.Raw(x, y) != background) {
                ink.left = std::min(ink.left, x), ink.top = std::min(ink.top, y);
                // The + 1 makes these ends exclusive: a lone pixel at x = 10 gives left 10 and
                // right 11, a width of 1.
                ink.right = std::max(ink.right, x + 1), ink.bottom = std::max(ink.bottom, y + 1);
                ++ink.count;
            }
    return ink;
}

Font FontOf(double points) {
    Font f;
    f.sizePt = points;
    return f;
}

// Opens a 32-bit display for each test, so raw pixels can be compared with plain 0xRRGGBB values.
// The test that needs other formats resets the module and opens them itself.
class TextTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        InitOn(32);
    }
    // Filled with raw 0, the background that most InkOf calls compare against. Text in black would
    // not show on it, so the tests set a fore colour before drawing.
    DirectDrawSurface7 Blank(int w = 300, int h = 200) {
        DirectDrawSurface7 s = CreateOffscreenSurface(w, h, 0);
        FillSurface(s, 0);
        return s;
    }
};

TEST_F(TextTest, TextStartsAtTheTopLeftOfItsFirstCellAndMovesWithThePosition) {
    const Font font = FontOf(10);
    const DirectDrawSurface7 a = Blank(), b = Blank();
    a.SetFont(font);
    b.SetFont(font);
    a.SetForeColor(0xFFFFFF);
    b.SetForeColor(0xFFFFFF);
    a.DrawText(0, 0, kWarning, 0);
    b.DrawText(71, 50, kWarning, 0);
    const Ink at0 = InkOf(a, 0), moved = InkOf(b, 0);
    ASSERT_GT(at0.count, 50);
    // The first cell's corner is (0, 0): ink begins a pixel or two inside it, within one cell.
    const TextMetrics m = TextRenderer::Metrics(font);
    EXPECT_GE(at0.left, 0);
    EXPECT_LE(at0.left, 2);
    EXPECT_LE(at0.top, m.internalLeading + 2);
    EXPECT_LE(at0.bottom, m.height);
    EXPECT_EQ(at0.right - at0.left, moved.right - moved.left);
    // The same pixels, 71 across and 50 down.
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x + 71 < 300; ++x)
            ASSERT_EQ(RawAt(a, x, y), RawAt(b, x + 71, y + 50)) << x << ", " << y;
    // The loop above looks only at the area where the text is expected. Equal counts show that the
    // moved text left no ink elsewhere.
    EXPECT_EQ(moved.count, at0.count);
}

// Each pixel must be either the background or the text colour. A smoothed glyph edge would be a
// blend of the two and fail, and so would a filled box behind the letters.
TEST_F(TextTest, GlyphsAreExactlyTheCurrentColourWithNothingBehindThem) {
    struct Case {
        int bits;
        bool rgb555;
    };
    for (const Case c : {Case{32, false}, Case{24, false}, Case{16, false}, Case{16, true}}) {
        gfxtest::ResetGraphicsModule();
        InitOn(c.bits, c.rgb555);
        const std::uint32_t back = static_cast<std::uint32_t>(ColorToPixel(RGB(30, 60, 90)));
        const DirectDrawSurface7 s = CreateOffscreenSurface(300, 40, 0);
        FillSurface(s, static_cast<std::int32_t>(back));
        s.SetFont(FontOf(18));
        for (COLORREF colour : {COLORREF{255}, COLORREF{65280}, COLORREF{0xFF0000}, RGB(125, 125, 125)}) {
            s.SetForeColor(static_cast<std::int32_t>(colour));
            s.DrawText(4, 4, "Score 123 グロテスク", 0);
            // The raw value of a colour depends on the display format, so it is worked out again
            // for each one.
            const std::uint32_t want =
                static_cast<std::uint32_t>(ColorToPixel(static_cast<std::int32_t>(colour)));
            const PixelView v = s.View();
            int inked = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 300; ++x) {
                    const std::uint32_t p = v.Raw(x, y);
                    ASSERT_TRUE(p == back || p == want) << c.bits << " bits: pixel " << std::hex << p;
                    // The comparison adds 1 for a pixel in the text colour and 0 for background.
                    inked += p == want;
                }
            // Without this, a surface on which nothing was drawn would pass the loop above.
            EXPECT_GT(inked, 100);
            // Wiped for the next colour; leftover glyphs would be neither background nor the new
            // text colour.
            FillSurface(s, static_cast<std::int32_t>(back));
        }
    }
}

// The wide surface serves as the model of uncut text. Its first 300 columns must match the narrow
// surface pixel for pixel, so cutting may not shift or change what remains.
TEST_F(TextTest, TextIsCutAtTheEdgesOfTheSurface) {
    const Font font = FontOf(20);
    const DirectDrawSurface7 narrow = Blank(300, 60), wide = Blank(700, 60);
    // The list holds copies of the two variables. The settings still reach `narrow` and `wide`
    // because a copy refers to the same surface.
    for (const DirectDrawSurface7& s : {narrow, wide}) {
        s.SetFont(font);
        s.SetForeColor(0xFFFFFF);
    }
    // Past the right edge, and partly above the top.
    narrow.DrawText(200, -5, kWarning, 0);
    wide.DrawText(200, -5, kWarning, 0);
    ASSERT_GT(TextRenderer::Width(kWarning, font), 100);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(RawAt(narrow, x, y), RawAt(wide, x, y)) << x << ", " << y;
    // Shows that the text really crosses column 300; otherwise nothing would have been cut and the
    // comparison would prove little.
    EXPECT_GT(InkOf(wide, 0).right, 300);
    // Wholly outside: nothing, and no harm.
    const DirectDrawSurface7 s = Blank(50, 50);
    s.SetForeColor(0xFFFFFF);
    s.DrawText(-1000, 10, kWarning, 0);
    s.DrawText(60, 10, kWarning, 0);
    // A position close to the top of the 32-bit range, where careless arithmetic on it could wrap
    // round and land inside the surface.
    s.DrawText(0, 2000000000, kWarning, 0);
    EXPECT_EQ(InkOf(s, 0).count, 0);
}

TEST_F(TextTest, SetFontTakesTheFontAsItIsAtTheCall) {
    Font pictureBoxFont = FontOf(10);
    const DirectDrawSurface7 snap = Blank(), ten = Blank();
    snap.SetFont(pictureBoxFont);
    pictureBoxFont.sizePt = 30;  // the picture box's font changes later
    ten.SetFont(FontOf(10));
    for (const DirectDrawSurface7& s : {snap, ten}) {
        s.SetForeColor(0xFFFFFF);
        s.DrawText(0, 0, "THE END", 0);
    }
    const Ink a = InkOf(snap, 0), b = InkOf(ten, 0);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.right, b.right);
    snap.SetFont(pictureBoxFont);  // and again, now at 30 points
    // Wiped before drawing again, or the small text would be measured together with the large.
    FillSurface(snap, 0);
    snap.DrawText(0, 0, "THE END", 0);
    // Three times the point size should reach about three times as far down. Asking for more than
    // twice leaves room for rounding.
    EXPECT_GT(InkOf(snap, 0).bottom, 2 * b.bottom);
}

TEST_F(TextTest, SizesArePointsAtNinetySixDotsPerInch) {
    // Pixels are points x 96 / 72, rounded: 10 points give 13.33, so 13, and 20 points give 26.67,
    // so 27.
    EXPECT_EQ(FontOf(10).PixelSize(), 13);
    EXPECT_EQ(FontOf(9.75).PixelSize(), 13);
    EXPECT_EQ(FontOf(18).PixelSize(), 24);
    EXPECT_EQ(FontOf(20).PixelSize(), 27);
    EXPECT_EQ(FontOf(30).PixelSize(), 40);
    // A size snaps to what its whole pixels amount to: 10 points are 13 pixels, and 13 x 72 / 96 =
    // 9.75.
    EXPECT_DOUBLE_EQ(Font::SnapSize(10), 9.75);
    int previous = 0;
    // The sizes must stay in rising order, because each line height is compared with the one
    // before.
    for (double pt : {10.0, 18.0, 20.0, 30.0}) {
        const Font f = FontOf(pt);
        const int h = TextRenderer::LineHeight(f);
        EXPECT_GE(h, f.PixelSize()) << pt;
        EXPECT_GT(h, previous) << pt;
        previous = h;
        // Kana and kanji are one em wide; the proportional face makes Latin letters narrower.
        EXPECT_NEAR(TextRenderer::Width("漢", f), f.PixelSize(), 1) << pt;
        EXPECT_LT(TextRenderer::Width("i", f), TextRenderer::Width("W", f)) << pt;
        // Widths simply add up, with no kerning between these two letters.
        EXPECT_EQ(TextRenderer::Width("AB", f), TextRenderer::Width("A", f) + TextRenderer::Width("B", f));
    }
    EXPECT_EQ(TextRenderer::Width("", FontOf(10)), 0);
}

TEST_F(TextTest, TheGamesFaceIsTheIpaProportionalGothic) {
    EXPECT_NE(TextRenderer::FontFile(Font{}).find("ipagp"), std::string::npos)
        << TextRenderer::FontFile(Font{});
    Font unknown;
    unknown.name = "No Such Face";
    // A face that does not exist still leads to some font file instead of an empty path.
    EXPECT_FALSE(TextRenderer::FontFile(unknown).empty());
}

TEST_F(TextTest, UseLastPositionGoesOnWhereThePreviousTextEnded) {
    const Font font = FontOf(10);
    const DirectDrawSurface7 parts = Blank(), whole = Blank();
    for (const DirectDrawSurface7& s : {parts, whole}) {
        s.SetFont(font);
        s.SetForeColor(0xFFFFFF);
    }
    parts.DrawText(10, 20, "LEVEL", 0);
    // With -1 as the last argument the given position is ignored. If it counted, " 12" would fall
    // outside the 300 x 200 surface and be missing from the comparison.
    parts.DrawText(999, 999, " 12", -1);
    whole.DrawText(10, 20, "LEVEL 12", 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(RawAt(parts, x, y), RawAt(whole, x, y));
}

TEST_F(TextTest, FreshSurfaceDrawsInBlackWithTheDefaultFont) {
    const DirectDrawSurface7 s = CreateOffscreenSurface(100, 30, 0);
    FillSurface(s, 0xFFFFFF);
    s.DrawText(0, 0, "Abc", 0);
    const Ink ink = InkOf(s, 0xFFFFFF);
    EXPECT_GT(ink.count, 10);
    // InkOf with background 0 counts the pixels that are not black. They must be exactly the 3000
    // minus the inked ones, which leaves no room for a third colour.
    EXPECT_EQ(InkOf(s, 0).count, 100 * 30 - ink.count);  // every inked pixel is black
    EXPECT_LE(ink.bottom, TextRenderer::LineHeight(Font{}));
}

TEST_F(TextTest, LinesAreOnePixelWideAndErasedByTheSameLineInBlack) {
    const DirectDrawSurface7 s = Blank();
    s.SetForeColor(65280);
    s.DrawLine(10, 30, 18, 30);
    const Ink ink = InkOf(s, 0);
    EXPECT_EQ(ink.count, 8);  // 10 to 17: the end point is left out, as GDI does
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 18);
    EXPECT_EQ(ink.top, 30);
    EXPECT_EQ(ink.bottom, 31);
    EXPECT_EQ(RawAt(s, 10, 30), 0x00FF00u);
    s.SetForeColor(0);
    // Drawn in the same direction on purpose. From 18 to 10 the line would leave out x = 10
    // instead of x = 18, and one green pixel would remain.
    s.DrawLine(10, 30, 18, 30);
    EXPECT_EQ(InkOf(s, 0).count, 0);

    // Diagonal and steep lines have one pixel per step; lines reaching outside are cut.
    s.SetForeColor(0xFFFFFF);
    s.DrawLine(0, 0, 10, 10);
    EXPECT_EQ(InkOf(s, 0).count, 10);
    FillSurface(s, 0);
    // The longer axis decides: 20 steps down and 2 across give 20 pixels, with the end point left
    // out again.
    s.DrawLine(5, 0, 7, 20);
    EXPECT_EQ(InkOf(s, 0).count, 20);
    FillSurface(s, 0);
    // The ends are 4,000,000,000 apart, more than a 32-bit integer holds, yet exactly the 300
    // visible pixels must be drawn.
    s.DrawLine(-2000000000, 100, 2000000000, 100);
    const Ink across = InkOf(s, 0);
    EXPECT_EQ(across.count, 300);
    EXPECT_EQ(across.top, 100);
}

}  // namespace
