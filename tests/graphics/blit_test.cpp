// Fills and blits: the clipping of the clipped procedures, the platform's refusal of rectangles that
// leave a surface, whole-surface rectangles, colour keys, scaling and overlapping copies.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "graphics_fixture.h"

using namespace plat;
using gfxtest::ErrorOf;
using gfxtest::GraphicsTest;
using gfxtest::Paint;
using gfxtest::RawAt;

namespace {

// Checks fills and blits by content: the source is painted so that a pixel's value tells its
// position, the destination is flooded with one marker value, a procedure runs, and the
// destination is read back. SetUp provides both surfaces at 32 bits, and a test that makes several
// calls has to reset the destination in between, or old pixels could pass for new ones. Copied and
// FilledExactly also look outside the expected part, so stray writes are caught. Three outcomes
// are told apart: a result of 0, a nonzero result for a refused call, and a raised error for a
// null surface or an overflow.
constexpr std::uint32_t kMark = 0x00FF00FF;  // what the destination holds before each copy

// Source pixel values that tell where they came from.
std::uint32_t SourceValue(int x, int y) {
    // A row step of 512 is wider than the surfaces painted with it, so no two positions share a
    // value: (5, 5) gives 0x10000 + 2565 = 0x10A05. The values stay far below kMark, so a copied
    // pixel cannot be mistaken for an untouched one.
    return 0x010000u + static_cast<std::uint32_t>(y * 512 + x);
}

// Right and bottom are exclusive, as in a RECT. The destination part has the same size as the
// source part, so this describes unscaled copies only.
struct Expect {
    int srcLeft, srcTop, srcRight, srcBottom;  // the source part copied (empty: nothing)
    int destX, destY;
};

class BlitTest : public GraphicsTest {
  protected:
    // The base class has to go first: it creates the picture box that InitOn sets DirectDraw up
    // on.
    void SetUp() override {
        GraphicsTest::SetUp();
        InitOn(32);
        dest = CreateOffscreenSurface(300, 200, 0);
        // Wider but lower than the destination, so limits taken from the wrong surface would show.
        src = CreateOffscreenSurface(320, 137, 0);
        Paint(src, SourceValue);
        ResetDest();
    }
    void ResetDest() { FillSurface(dest, static_cast<std::int32_t>(kMark)); }

    // Every destination pixel is the expected source pixel inside the copied part, else untouched;
    // with `skipped`, a source pixel of that value is left out.
    ::testing::AssertionResult Copied(const Expect& e, std::optional<std::uint32_t> skipped = std::nullopt) {
        // Equal edges give a size of 0. No pixel is then inside, and the whole destination has to
        // hold the marker; tests of refused copies rely on this.
        const int w = e.srcRight - e.srcLeft, h = e.srcBottom - e.srcTop;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool inside = x >= e.destX && x < e.destX + w && y >= e.destY && y < e.destY + h;
                // Also computed for pixels outside the part, where the position may be negative.
                // The value is meaningless there, and `inside` keeps it from being used.
                const std::uint32_t from = SourceValue(x - e.destX + e.srcLeft, y - e.destY + e.srcTop);
                // An empty optional differs from every value, so without a key nothing is left
                // out.
                const std::uint32_t want = inside && from != skipped ? from : kMark;
                if (RawAt(dest, x, y) != want)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                         << RawAt(dest, x, y) << ", expected " << want;
            }
        return ::testing::AssertionSuccess();
    }

    // The destination holds `value` exactly inside `filled` and is untouched elsewhere.
    ::testing::AssertionResult FilledExactly(const RECT& filled, std::uint32_t value) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool in = x >= filled.left && x < filled.right && y >= filled.top && y < filled.bottom;
                if (RawAt(dest, x, y) != (in ? value : kMark))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
            }
        return ::testing::AssertionSuccess();
    }

    DirectDrawSurface7 dest, src;
};

using Clipped =
    std::function<std::int32_t(const DirectDrawSurface7&, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t, const DirectDrawSurface7&,
                               std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int16_t)>;

TEST_F(BlitTest, ClippedCopiesCutDestinationThenSource) {
    struct Case {
        int x, y, w, h, destClipW, destClipH, srcX, srcY, srcClipW, srcClipH;
        Expect expect;
    };
    // In the first row a 50 wide copy at x = -10 loses 10 columns: the source starts at 10 and 40
    // columns land at 0. In the third the source starts at (-5, -8), so the destination moves from
    // (10, 10) to (15, 18) and 15 x 12 pixels remain. A clip size of 0 sets no right or bottom
    // limit, but a negative source start is cut all the same.
    const Case cases[] = {
        {-10, 5, 50, 40, 300, 200, 0, 0, 0, 0, {10, 0, 50, 40, 0, 5}},
        {280, 190, 50, 40, 300, 200, 20, 40, 0, 0, {20, 40, 40, 50, 280, 190}},
        {10, 10, 20, 20, 300, 200, -5, -8, 0, 0, {0, 0, 15, 12, 15, 18}},
        {-20, 0, 50, 20, 300, 200, -10, 0, 0, 0, {10, 0, 40, 20, 0, 0}},
        {10, 10, 40, 40, 0, 0, 300, 120, 320, 137, {300, 120, 320, 137, 10, 10}},
        {300, 0, 20, 20, 300, 200, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {-10, 0, 10, 20, 300, 200, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {0, 0, 20, 20, 300, 200, 330, 0, 320, 137, {0, 0, 0, 0, 0, 0}},
        {5, -10, 40, 50, 300, 200, 0, 0, 0, 0, {0, 10, 40, 50, 5, 0}},
        {0, 190, 20, 20, 300, 200, 0, 0, 0, 0, {0, 0, 20, 10, 0, 190}},
        {0, 200, 20, 20, 300, 200, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {0, -20, 20, 20, 300, 200, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {0, 0, 20, 20, 300, 200, 0, -20, 0, 0, {0, 0, 0, 0, 0, 0}},
        {0, 0, 20, 20, 300, 200, 0, 140, 320, 137, {0, 0, 0, 0, 0, 0}},
    };
    // The two procedures take the same arguments and must give the same result, so one table
    // serves both.
    const std::pair<const char*, Clipped> procs[] = {{"BltFastClipped", BltFastClipped},
                                                     {"BltClipped", BltClipped}};
    for (const auto& [name, proc] : procs)
        for (std::int16_t useKey : {0, -1})
            for (const Case& c : cases) {
                ResetDest();
                // The key is the value of one pixel inside the part copied: only a keyed copy leaves it out.
                const std::uint32_t key = SourceValue(c.expect.srcLeft + 1, c.expect.srcTop + 1);
                // The key is set for the plain copies as well, which shows that the flag decides
                // and not the presence of a key. In the second row it is the value at source (21,
                // 41), so a keyed copy leaves the marker at (281, 191).
                SetSourceColorKey(src, static_cast<std::int32_t>(key));
                const std::int32_t hr = proc(dest, c.x, c.y, c.w, c.h, c.destClipW, c.destClipH, src, c.srcX,
                                             c.srcY, c.srcClipW, c.srcClipH, useKey);
                SCOPED_TRACE(::testing::Message()
                             << name << (useKey ? " keyed" : "") << " at (" << c.x << ", " << c.y
                             << ") from (" << c.srcX << ", " << c.srcY << ")");
                // Having nothing left after clipping counts as success, unlike a rectangle the
                // unclipped calls refuse.
                EXPECT_EQ(hr, 0);
                EXPECT_TRUE(Copied(c.expect, useKey ? std::optional(key) : std::nullopt));
            }
}

TEST_F(BlitTest, FillsCoverExactlyTheirRectangle) {
    // The mini-game menu's cursor column: a rectangle away from the corner, by size and by edges.
    EXPECT_EQ(FillSurfaceRect(dest, 20, 40, 49, 150, 0x123456), 0);
    // The two forms must agree: 20 + 49 = 69 and 40 + 150 = 190.
    EXPECT_TRUE(FilledExactly(RECT{20, 40, 69, 190}, 0x123456));
    ResetDest();
    EXPECT_EQ(FillSurfaceLTRB(dest, 20, 40, 69, 190, 0x123456), 0);
    EXPECT_TRUE(FilledExactly(RECT{20, 40, 69, 190}, 0x123456));
}

TEST_F(BlitTest, ClippedFillCutsToItsBounds) {
    struct Case {
        int x, y, w, h, clipW, clipH;
        RECT filled;  // empty: nothing
    };
    // A start before 0 shortens the fill instead of moving it: from -5 with size 20 it ends at 15.
    // Bounds of 0 set no limit, as the third row shows.
    const Case cases[] = {
        {-5, -5, 20, 20, 300, 200, {0, 0, 15, 15}},
        {290, 195, 20, 20, 300, 200, {290, 195, 300, 200}},
        {0, 0, 10, 10, 0, 0, {0, 0, 10, 10}},
        {310, 0, 10, 10, 300, 200, {}},
        {-30, 0, 20, 10, 300, 200, {}},
        {20, 40, 49, 150, 300, 200, {20, 40, 69, 190}},
        {0, 210, 10, 10, 300, 200, {}},
        {0, -15, 10, 10, 300, 200, {}},
    };
    for (const Case& c : cases) {
        ResetDest();
        EXPECT_EQ(FillSurfaceRectClipped(dest, c.x, c.y, c.w, c.h, c.clipW, c.clipH, 0x123456), 0);
        EXPECT_TRUE(FilledExactly(c.filled, 0x123456)) << "case (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(BlitTest, RectanglesLeavingASurfaceAreRefusedAndDrawNothing) {
    const std::pair<const char*, std::function<std::int32_t()>> calls[] = {
        {"fast copy past the right edge", [&] { return BltFastRect(dest, 290, 0, 20, 20, src, 0, 0, -1); }},
        {"fast copy past the bottom", [&] { return BltFastRect(dest, 0, 190, 20, 20, src, 0, 0, 0); }},
        {"fast copy at negative x", [&] { return BltFastRect(dest, -1, 0, 20, 20, src, 0, 0, 0); }},
        {"fast copy from outside the source",
         [&] { return BltFastRect(dest, 0, 0, 20, 20, src, 310, 0, 0); }},
        {"copy past the right edge", [&] { return BltRect(dest, 290, 0, 20, 20, src, 0, 0, 0); }},
        {"copy from a negative source", [&] { return BltRect(dest, 0, 0, 20, 20, src, 0, -1, 0); }},
        {"stretch past the bottom", [&] { return BltStretch(dest, 0, 190, 35, 35, src, 0, 0, 20, 20, -1); }},
        {"stretch from outside the source",
         [&] { return BltStretch(dest, 0, 0, 35, 35, src, 310, 0, 20, 20, 0); }},
        {"fill past the right edge", [&] { return FillSurfaceRect(dest, 295, 0, 10, 10, 0); }},
        {"fill by edges past the bottom", [&] { return FillSurfaceLTRB(dest, 0, 195, 10, 201, 0); }},
        {"fill of negative size", [&] { return FillSurfaceRect(dest, 10, 10, -5, 5, 0); }},
    };
    // Only a nonzero result is asked for, not a particular code. A refused call must not draw the
    // part that would have fitted either: a fill from 295 to 305 leaves columns 295 to 299 alone.
    for (const auto& [what, call] : calls) {
        ResetDest();
        EXPECT_NE(call(), 0) << what;
        EXPECT_TRUE(Copied(Expect{0, 0, 0, 0, 0, 0})) << what;
    }
}

TEST_F(BlitTest, AllZeroRectangleMeansTheWholeSurface) {
    // The source has the destination's size here, because the whole of the 320 wide one would not
    // fit.
    const DirectDrawSurface7 same = CreateOffscreenSurface(300, 200, 0);
    Paint(same, SourceValue);
    // Width and height 0 make the source rectangle all zero: the whole source is copied.
    EXPECT_EQ(BltFastRect(dest, 0, 0, 0, 0, same, 0, 0, 0), 0);
    EXPECT_EQ(RawAt(dest, 299, 199), SourceValue(299, 199));
    EXPECT_EQ(FillSurface(dest, 0x42), 0);
    EXPECT_EQ(RawAt(dest, 0, 0), 0x42u);
    EXPECT_EQ(RawAt(dest, 299, 199), 0x42u);
    // Four zero edges do not mean an empty fill. Code that clips a rectangle down to nothing must
    // therefore not pass it on as all zero, or the whole surface would be filled.
    EXPECT_EQ(FillSurfaceLTRB(dest, 0, 0, 0, 0, 0x43), 0);
    EXPECT_EQ(RawAt(dest, 150, 100), 0x43u);
}

TEST_F(BlitTest, KeyedCopiesSkipExactlyThePixelsEqualToTheKey) {
    const std::uint32_t key = SourceValue(5, 5);
    SetSourceColorKey(src, static_cast<std::int32_t>(key));
    // Written after the key was set: the key is a value compared during the copy, not a position
    // remembered when it was set.
    src.View().SetRaw(7, 2, key);  // the key's value elsewhere in the picture
    // The plus turns each lambda into a plain function pointer. Two lambdas have different types,
    // and the braced list needs one.
    for (auto copy : {+[](const DirectDrawSurface7&d, const DirectDrawSurface7&s) {
                          return BltFastRect(d, 0, 0, 20, 20, s, 0, 0, -1);
                      },
                      +[](const DirectDrawSurface7&d, const DirectDrawSurface7&s) {
                          return BltRect(d, 0, 0, 20, 20, s, 0, 0, -1);
                      }}) {
        ResetDest();
        ASSERT_EQ(copy(dest, src), 0);
        EXPECT_EQ(RawAt(dest, 5, 5), kMark);
        EXPECT_EQ(RawAt(dest, 7, 2), kMark);
        EXPECT_EQ(RawAt(dest, 6, 5), SourceValue(6, 5));  // key + 1 is copied
        EXPECT_EQ(RawAt(dest, 4, 5), SourceValue(4, 5));  // key - 1 too
        EXPECT_EQ(RawAt(dest, 19, 19), SourceValue(19, 19));
    }
}

TEST_F(BlitTest, KeyedCopyWithoutAKeyIsRefused) {
    // No key has been set on the source in this test. The copy is refused rather than carried out
    // as a plain one.
    EXPECT_NE(BltFastRect(dest, 0, 0, 20, 20, src, 0, 0, -1), 0);
    EXPECT_TRUE(Copied(Expect{0, 0, 0, 0, 0, 0}));
}

TEST_F(BlitTest, KeyIsTheRawValueSoColoursThatShareItInSixteenBitsAreBothTransparent) {
    // SetUp has already initialised the module at 32 bits, so it is put back before the 16-bit
    // start. The surfaces used from here on are created afterwards.
    gfxtest::ResetGraphicsModule();
    InitOn(16);
    const DirectDrawSurface7 s = CreateOffscreenSurface(2, 1, 0);
    const DirectDrawSurface7 d = CreateOffscreenSurface(2, 1, 0);
    // Pure blue and a slightly darker blue are one and the same pixel value in 5-6-5.
    const std::uint32_t blue = static_cast<std::uint32_t>(ColorToPixel(RGB(0, 0, 255)));
    // Blue has 5 bits in this format: 255 and 250 both come down to 31, so the key cannot tell
    // them apart.
    ASSERT_EQ(blue, static_cast<std::uint32_t>(ColorToPixel(RGB(0, 0, 250))));
    gfxtest::SetRawAt(s, 0, 0, blue);
    gfxtest::SetRawAt(s, 1, 0, blue);
    SetSourceColorKey(s, static_cast<std::int32_t>(blue));
    // kMark needs 24 bits, so a value that fits into 16 takes its place.
    FillSurface(d, 0x1234);
    EXPECT_EQ(BltFastRect(d, 0, 0, 2, 1, s, 0, 0, -1), 0);
    EXPECT_EQ(RawAt(d, 0, 0), 0x1234u);
    EXPECT_EQ(RawAt(d, 1, 0), 0x1234u);
}

// A 20 x 20 cell: its left half solid, its right half the transparent colour.
DirectDrawSurface7 HalfKeyedCell(std::uint32_t solid, std::uint32_t key) {
    DirectDrawSurface7 cell = CreateOffscreenSurface(20, 20, 0);
    // The colour depends on the column alone, so any row of a scaled copy must look like the
    // others.
    Paint(cell, [&](int x, int) { return x < 10 ? solid : key; });
    SetSourceColorKey(cell, static_cast<std::int32_t>(key));
    return cell;
}

TEST_F(BlitTest, StretchedKeyedCellKeepsItsTransparentColourTransparent) {
    constexpr std::uint32_t kSolid = 0xC03020, kKey = 0x0000FF;
    const DirectDrawSurface7 cell = HalfKeyedCell(kSolid, kKey);
    // Covers uneven enlarging (35, 43), exact halving (10) and uneven shrinking (7).
    for (int size : {35, 10, 7, 43}) {
        ResetDest();
        ASSERT_EQ(BltStretch(dest, 30, 40, size, size, cell, 0, 0, 20, 20, -1), 0) << size;
        int solidColumns = 0;
        for (int x = 0; x < size; ++x) {
            const std::uint32_t top = RawAt(dest, 30 + x, 40);
            // Blending neighbours would give a mix of the solid colour and the key, which the key
            // no longer matches. Only the pure solid colour or the untouched marker is accepted.
            ASSERT_TRUE(top == kSolid || top == kMark) << "size " << size << " column " << x;
            for (int y = 0; y < size; ++y)
                ASSERT_EQ(RawAt(dest, 30 + x, 40 + y), top) << size;
            if (top == kSolid) {
                // Holds as long as the solid columns run from the left without a gap; after a gap,
                // x would be ahead of the count.
                EXPECT_EQ(x, solidColumns) << "solid columns come first";
                ++solidColumns;
            }
        }
        // Half of the cell is solid, so about half of the scaled cell is.
        EXPECT_NEAR(solidColumns, size / 2.0, 1.0) << size;
        EXPECT_EQ(RawAt(dest, 29, 40), kMark);
        EXPECT_EQ(RawAt(dest, 30 + size, 40), kMark);
        EXPECT_EQ(RawAt(dest, 30, 40 + size), kMark);
    }
}

TEST_F(BlitTest, StretchWithoutKeyCopiesTheTransparentColourToo) {
    const DirectDrawSurface7 cell = HalfKeyedCell(0xC03020, 0x0000FF);
    ASSERT_EQ(BltStretch(dest, 0, 0, 35, 35, cell, 0, 0, 20, 20, 0), 0);
    EXPECT_EQ(RawAt(dest, 0, 0), 0xC03020u);
    // The last pixel comes from the right half of the cell, so the key's own value arrives like
    // any other colour.
    EXPECT_EQ(RawAt(dest, 34, 34), 0x0000FFu);
}

TEST_F(BlitTest, StretchPicksSourcePixelsByNearestPosition) {
    // Doubling repeats each source pixel twice; halving takes every second one.
    ASSERT_EQ(BltStretch(dest, 0, 0, 40, 20, src, 0, 0, 20, 10, 0), 0);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(RawAt(dest, x, 3), SourceValue(x / 2, 1)) << x;
    ResetDest();
    ASSERT_EQ(BltStretch(dest, 0, 0, 10, 10, src, 0, 0, 20, 20, 0), 0);
    // The middle of the destination pixel decides: at half size pixel 3 has its middle at 3.5,
    // which is 7 in the source, hence 2 * x + 1. At double size the same pixel falls on 1.75 and
    // takes source pixel 1.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(RawAt(dest, x, 4), SourceValue(2 * x + 1, 9)) << x;
}

TEST_F(BlitTest, CopyOntoItselfMovesThePictureWithoutSmearing) {
    Paint(dest, SourceValue);
    // Copied plainly from the top left, this would read pixels it had already overwritten: (6, 4)
    // takes its value from (3, 2), which was written first. The next copy moves the other way, so
    // one fixed direction cannot serve both.
    ASSERT_EQ(BltFastRect(dest, 3, 2, 50, 40, dest, 0, 0, 0), 0);  // right and down
    EXPECT_EQ(RawAt(dest, 3, 2), SourceValue(0, 0));
    EXPECT_EQ(RawAt(dest, 52, 41), SourceValue(49, 39));
    Paint(dest, SourceValue);
    ASSERT_EQ(BltRect(dest, 0, 0, 50, 40, dest, 3, 2, 0), 0);  // left and up
    EXPECT_EQ(RawAt(dest, 0, 0), SourceValue(3, 2));
    EXPECT_EQ(RawAt(dest, 49, 39), SourceValue(52, 41));
    Paint(dest, SourceValue);
    // Scaling overlaps as well: the last pixel needs (49, 39), which lies inside the area being
    // written.
    ASSERT_EQ(BltStretch(dest, 0, 0, 100, 80, dest, 0, 0, 50, 40, 0), 0);  // scaled up in place
    EXPECT_EQ(RawAt(dest, 99, 79), SourceValue(49, 39));
}

TEST_F(BlitTest, NullSurfacesRaiseObjectMissing) {
    // A surface variable that was never given a surface. Where a call takes two surfaces just one
    // is null, so the error can be put down to that side.
    const DirectDrawSurface7 none;
    const std::function<void()> calls[] = {
        [&] { FillSurface(none, 0); },
        [&] { FillSurfaceRect(none, 0, 0, 1, 1, 0); },
        [&] { FillSurfaceLTRB(none, 0, 0, 1, 1, 0); },
        [&] { FillSurfaceRectClipped(none, 0, 0, 1, 1, 0, 0, 0); },
        [&] { BltFastRect(dest, 0, 0, 1, 1, none, 0, 0, 0); },
        [&] { BltFastRect(none, 0, 0, 1, 1, src, 0, 0, 0); },
        [&] { BltRect(dest, 0, 0, 1, 1, none, 0, 0, 0); },
        [&] { BltStretch(none, 0, 0, 1, 1, src, 0, 0, 1, 1, 0); },
        [&] { BltFastClipped(dest, 0, 0, 1, 1, 0, 0, none, 0, 0, 0, 0, 0); },
        [&] { BltClipped(none, 0, 0, 1, 1, 0, 0, src, 0, 0, 0, 0, 0); },
        [&] { none.DrawText(0, 0, "x", 0); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ErrorOf(call), err::ObjectMissing);
}

TEST_F(BlitTest, EdgesBeyondThirtyTwoBitsOverflow) {
    // The right edge would be 0x7FFFFFF0 + 0x20 = 0x80000010, one bit too large for a signed
    // 32-bit number. It must raise an error instead of wrapping to a negative edge. In the second
    // call it is the source edge, 0x7FFFFFFF + 10, that does not fit.
    EXPECT_EQ(ErrorOf([&] { FillSurfaceRect(dest, 0x7FFFFFF0, 0, 0x20, 1, 0); }), err::Overflow);
    EXPECT_EQ(ErrorOf([&] { BltFastClipped(dest, 0, 0, 10, 10, 300, 200, src, 0x7FFFFFFF, 0, 0, 0, 0); }),
              err::Overflow);
}

}  // namespace
