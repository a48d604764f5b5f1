// Surfaces: making them, from bitmaps with their transparent colour, colours as pixel values in every
// display format, queries, device contexts and palettes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "graphics_fixture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"

using namespace plat;
using gfxtest::ErrorOf;
using gfxtest::GraphicsTest;
using gfxtest::RawAt;
using gfxtest::SetRawAt;

namespace {

// One display format to run the tests in. rgb555 has a meaning for 16 bits alone, where it selects
// 5-5-5 over 5-6-5.
struct Format {
    int bits;
    bool rgb555;
    const char* name;
};
const Format kFormats[] = {{32, false, "32"}, {24, false, "24"}, {16, false, "565"}, {16, true, "555"}};

class FormatTest : public GraphicsTest, public ::testing::WithParamInterface<Format> {
  protected:
    // The fixture's own set-up runs first because InitOn builds on it. After this, each test
    // starts with DirectDraw up in the format of its parameter.
    void SetUp() override {
        GraphicsTest::SetUp();
        InitOn(GetParam().bits, GetParam().rgb555);
    }
};

// The name becomes part of the test's name, so GoogleTest wants it unique within the suite and
// made of letters, digits and underscores; kFormats has to keep to that.
std::string FormatName(const ::testing::TestParamInfo<Format>& info) {
    return info.param.name;
}

// ColorToPixel borrows pixel (0, 0) of the back buffer to find out how the format stores a colour.
// The test therefore checks two things for each colour: the value returned and that the borrowed
// pixel is restored.
TEST_P(FormatTest, ColorToPixelGivesTheRawValueAndPutsPixelZeroBack) {
    struct Case {
        COLORREF color;
        std::uint32_t b32, b24, b565, b555;
    };
    // A COLORREF keeps red in its low byte, while these pixel values have red on top. For RGB(16,
    // 16, 16) in 5-6-5, red and blue become 16 >> 3 = 2 and green 16 >> 2 = 4, so 2 << 11 | 4 << 5
    // | 2 = 0x1082. In 5-5-5 all three are 2, giving 0x0842.
    const Case cases[] = {
        {0x000000, 0x000000, 0x000000, 0x0000, 0x0000},
        {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFF, 0x7FFF},
        {RGB(255, 0, 0), 0xFF0000, 0xFF0000, 0xF800, 0x7C00},
        {RGB(0, 255, 0), 0x00FF00, 0x00FF00, 0x07E0, 0x03E0},
        {RGB(0, 0, 255), 0x0000FF, 0x0000FF, 0x001F, 0x001F},
        {RGB(16, 16, 16), 0x101010, 0x101010, 0x1082, 0x0842},
    };
    const Format f = GetParam();
    const std::uint32_t before = RGB(40, 80, 120);
    // The planted pixel has to be in the surface's own format, since SetRawAt and RawAt work on
    // raw values. Its colour matches none of the cases, so a pixel left behind by ColorToPixel
    // cannot pass for it.
    const std::uint32_t beforeRaw = BackBuffer.View().RawOf(before);
    SetRawAt(BackBuffer, 0, 0, beforeRaw);
    for (const Case& c : cases) {
        const std::uint32_t want = f.bits == 32 ? c.b32 : f.bits == 24 ? c.b24 : f.rgb555 ? c.b555 : c.b565;
        EXPECT_EQ(static_cast<std::uint32_t>(ColorToPixel(static_cast<std::int32_t>(c.color))), want)
            << std::hex << "colour " << c.color;
        EXPECT_EQ(RawAt(BackBuffer, 0, 0), beforeRaw) << "pixel (0, 0) was not put back";
    }
}

// A 320 x 137 bitmap whose top-left pixel's colour also occurs inside it, around other colours.
std::shared_ptr<Bitmap> SheetWithInnerKeyColour(COLORREF keyColour) {
    auto b = Bitmap::Create(320, 137);
    // Bitmap rows store red in the high byte, the reverse of a COLORREF, so the channels are put
    // together anew: RGB(0, 0, 255) is 0xFF0000 as a COLORREF and 0x0000FF in the row.
    const std::uint32_t key =
        (GetRValue(keyColour) << 16) | (GetGValue(keyColour) << 8) | GetBValue(keyColour);
    // An 8 x 8 checkerboard of two colours, neither of them a key colour used by the test, so key
    // pixels exist just where they are placed below.
    for (int y = 0; y < 137; ++y)
        for (int x = 0; x < 320; ++x)
            b->Row(y)[x] = ((x / 8 + y / 8) % 2) ? 0xC04020 : 0x20A0E0;
    for (int x = 0; x < 320; ++x)
        b->Row(0)[x] = key;  // a transparent border row
    b->Row(50)[100] = key;   // and some pixels inside
    b->Row(51)[101] = key;
    // The last pixel of the last row, which a copy or key test that stops one short would miss.
    b->Row(136)[319] = key;
    return b;
}

TEST_P(FormatTest, SurfaceFromBitmapCopiesItWholeAndKeysItsTopLeftColourEverywhere) {
    // RGB(16, 16, 16) is the telling case: 16-bit formats cannot hold it exactly, so the key has
    // to be the value after conversion to the surface's format. Black and pure blue survive the
    // conversion unharmed.
    for (COLORREF keyColour : {RGB(0, 0, 0), RGB(0, 0, 255), RGB(16, 16, 16)}) {
        const auto bitmap = SheetWithInnerKeyColour(keyColour);
        const DirectDrawSurface7 sheet = CreateSurfaceFromBitmap(bitmap->Handle(), 0);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(GetSurfaceWidth(sheet), 320);
        EXPECT_EQ(GetSurfaceHeight(sheet), 137);
        const std::uint32_t key = static_cast<std::uint32_t>(GetSourceColorKey(sheet));
        EXPECT_EQ(key, static_cast<std::uint32_t>(ColorToPixel(static_cast<std::int32_t>(keyColour))));
        // Every pixel is the bitmap's, in the surface's format.
        const PixelView v = sheet.View();
        // A sample is enough for the plain copy. Steps of 9 and 7 do not line up with the 8-pixel
        // squares, so the samples fall at changing places within them.
        for (int y = 0; y < 137; y += 9)
            for (int x = 0; x < 320; x += 7) {
                const std::uint32_t px = bitmap->Row(y)[x];
                // The expected value goes through RawOf, the surface's own conversion, so the same
                // line holds for all four formats. The bitmap's pixel is first split into channels
                // because RGB wants them separately.
                ASSERT_EQ(v.Raw(x, y), v.RawOf(RGB(px >> 16, (px >> 8) & 0xFF, px & 0xFF)));
            }

        // A keyed copy onto a marked background leaves exactly the key-coloured pixels out.
        const DirectDrawSurface7 dest = CreateOffscreenSurface(320, 137, 0);
        // Magenta occurs neither in the sheet nor among the key colours. A pixel that still has
        // this value after the copy was therefore skipped, not copied.
        const std::uint32_t mark = dest.View().RawOf(RGB(255, 0, 255));
        FillSurface(dest, static_cast<std::int32_t>(mark));
        // The last argument, -1, switches the source colour key on; with 0 the copy takes every
        // pixel.
        ASSERT_EQ(BltFastRect(dest, 0, 0, 320, 137, sheet, 0, 0, -1), 0);
        for (int y = 0; y < 137; ++y)
            for (int x = 0; x < 320; ++x) {
                // What is left out is decided by comparing raw values with the key, so the test
                // reads them from the sheet itself. All 320 x 137 pixels are checked, since a
                // single stray one would be a visible hole.
                const bool keyed = v.Raw(x, y) == key;
                ASSERT_EQ(RawAt(dest, x, y), keyed ? mark : v.Raw(x, y)) << x << ", " << y;
            }
        EXPECT_EQ(RawAt(dest, 100, 50), mark);  // inside the picture, gone as well
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(kFormats), FormatName);

class SurfaceTest : public GraphicsTest {};

TEST_F(SurfaceTest, ColorToPixelWithoutBackBufferRaisesObjectMissing) {
    EXPECT_EQ(ErrorOf([] { ColorToPixel(0); }), err::ObjectMissing);
    InitOn();
    // The tear-down empties BackBuffer, so ColorToPixel has no pixel to borrow and fails as it did
    // before the first set-up.
    TerminateDirectDraw();
    EXPECT_EQ(ErrorOf([] { ColorToPixel(0xFFFFFF); }), err::ObjectMissing);
}

TEST_F(SurfaceTest, OffscreenSurfacesFallBackToSystemMemoryWhenVideoMemoryRunsOut) {
    InitOn();
    // The memory size outlives this test. A destructor puts it back even when ASSERT_TRUE below
    // leaves the function early; otherwise later tests would run with no video memory.
    struct Restore {
        ~Restore() { SetVideoMemorySize(64u << 20); }
    } restore;
    const DirectDrawSurface7 inVideo = CreateOffscreenSurface(300, 200, 0);
    EXPECT_EQ(IsSurfaceInVideoMemory(inVideo), -1);
    // With nothing left to hand out, a request for video memory has to fall back to system memory
    // instead of failing.
    SetVideoMemorySize(0);
    const DirectDrawSurface7 fallback = CreateOffscreenSurface(300, 200, 0);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(IsSurfaceInVideoMemory(fallback), 0);
    SetVideoMemorySize(64u << 20);
    // Video memory is available again, so this surface is in system memory because -1 asked for
    // it, not because of the fallback.
    const DirectDrawSurface7 system = CreateOffscreenSurface(300, 200, -1);
    EXPECT_EQ(IsSurfaceInVideoMemory(system), 0);
}

TEST_F(SurfaceTest, SurfacesThatCannotBeMadeAreNull) {
    EXPECT_FALSE(CreateOffscreenSurface(10, 10, 0));  // no DirectDraw yet
    InitOn();
    EXPECT_FALSE(CreateOffscreenSurface(0, 10, 0));
    EXPECT_FALSE(CreateOffscreenSurface(10, -1, 0));
    // At 4 bytes a pixel this would be 40,000,000,000 bytes, more than 32 bits can count. A size
    // computed in 32 bits would wrap to a smaller number and might appear to fit.
    EXPECT_FALSE(CreateOffscreenSurface(100000, 100000, 0));
}

TEST_F(SurfaceTest, SurfaceFromAHandleThatIsNoBitmapRaisesObjectMissing) {
    InitOn();
    EXPECT_EQ(ErrorOf([] { CreateSurfaceFromBitmap(12345, 0); }), err::ObjectMissing);
    // The query answers 0 for an unknown handle, where making a surface from the same handle
    // raises an error.
    EXPECT_EQ(GetBitmapWidth(12345), 0);
}

TEST_F(SurfaceTest, QueriesDescribeSizeFormatAndBitmaps) {
    struct Case {
        int bits;
        bool rgb555;
        // 301 is odd so that the padding shows: 301 * 3 = 903 is rounded up to 904, and 301 * 2 =
        // 602 to 604. At 4 bytes a pixel, 1204 is already a multiple of four.
        std::int32_t pitch;  // of a 301-pixel row, rounded up to whole 32-bit words
    };
    for (const Case c :
         {Case{32, false, 1204}, Case{24, false, 904}, Case{16, false, 604}, Case{16, true, 604}}) {
        // A second set-up is refused while DDraw is filled, so the module is reset before each
        // format.
        gfxtest::ResetGraphicsModule();
        InitOn(c.bits, c.rgb555);
        const DirectDrawSurface7 s = CreateOffscreenSurface(301, 7, 0);
        EXPECT_EQ(GetSurfaceWidth(s), 301);
        EXPECT_EQ(GetSurfaceHeight(s), 7);
        EXPECT_EQ(GetSurfaceBitDepth(s), c.bits);
        EXPECT_EQ(GetSurfacePitch(s), c.pitch);
    }
    const auto bitmap = Bitmap::Create(168, 200);
    EXPECT_EQ(GetBitmapWidth(bitmap->Handle()), 168);
    EXPECT_EQ(GetBitmapHeight(bitmap->Handle()), 200);
}

TEST_F(SurfaceTest, SourceColorKeyCanBeSetAndReadBack) {
    InitOn(16);
    const DirectDrawSurface7 s = CreateOffscreenSurface(4, 4, 0);
    EXPECT_NE(ErrorOf([&] { GetSourceColorKey(s); }), 0);  // none set yet
    SetSourceColorKey(s, 0x1F);
    EXPECT_EQ(GetSourceColorKey(s), 0x1F);
    SetSourceColorKey(s, 0x12345);  // only the format's 16 bits count
    // 0x12345 & 0xFFFF = 0x2345. A key kept with its extra bits could not equal any 16-bit pixel.
    EXPECT_EQ(GetSourceColorKey(s), 0x2345);
}

TEST_F(SurfaceTest, ReleaseSurfaceAndPaletteEmptyTheCallersVariables) {
    InitOn();
    DirectDrawSurface7 s = CreateOffscreenSurface(4, 4, 0);
    DirectDrawPalette p = CreateRGB332Palette();
    // The release functions take the variable by reference and empty it, so the caller is not left
    // with a handle that still seems valid.
    ReleaseSurface(s);
    ReleasePalette(p);
    EXPECT_FALSE(s);
    EXPECT_FALSE(p);
    EXPECT_EQ(ErrorOf([&] { GetSurfaceWidth(s); }), err::ObjectMissing);
}

TEST_F(SurfaceTest, SurfaceDeviceContextDrawsOnTheSurfaceAndBlocksCopiesUntilReleased) {
    InitOn();
    const DirectDrawSurface7 s = CreateOffscreenSurface(8, 8, 0);
    // From here until ReleaseSurfaceDC the surface belongs to GDI. Copies from it and a second
    // GetSurfaceDC must both fail in between.
    const HDC dc = GetSurfaceDC(s);
    EXPECT_EQ(SetPixel(dc, 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 3, 4), RGB(1, 2, 3));
    // Columns run from 0 to 7, so 8 is the first one outside the surface.
    EXPECT_EQ(GetPixel(dc, 8, 0), CLR_INVALID);
    // A refused copy reports its failure in the return value, whereas the second GetSurfaceDC on
    // the next line raises an error.
    EXPECT_NE(BltFastRect(BackBuffer, 0, 0, 8, 8, s, 0, 0, 0), 0);  // the surface is lent to GDI
    EXPECT_NE(ErrorOf([&] { GetSurfaceDC(s); }), 0);
    ReleaseSurfaceDC(s, dc);
    // The same colour seen raw: RGB(1, 2, 3) is 0x030201 as a COLORREF, but the 32-bit surface
    // stores red on top, which gives 0x010203.
    EXPECT_EQ(RawAt(s, 3, 4), 0x010203u);
    EXPECT_EQ(BltFastRect(BackBuffer, 0, 0, 8, 8, s, 0, 0, 0), 0);
    EXPECT_EQ(GetPixel(dc, 3, 4), CLR_INVALID);  // the handle is gone
}

TEST_F(SurfaceTest, RGB332PaletteHasThePrimaryColoursAtTheirIndices) {
    InitOn();
    const DirectDrawPalette p = CreateRGB332Palette();
    std::vector<PALETTEENTRY> e(256);
    p.GetEntries(0, e);
    auto rgb = [](const PALETTEENTRY& x) {
        return std::vector<int>{x.peRed, x.peGreen, x.peBlue, x.peFlags};
    };
    EXPECT_EQ(rgb(e[0]), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(rgb(e[255]), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(rgb(e[0xE0]), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(rgb(e[0x1C]), (std::vector<int>{0, 255, 0, 0}));
    EXPECT_EQ(rgb(e[3]), (std::vector<int>{0, 0, 255, 0}));
    // Three bits spread evenly over 0 to 255, k * 255 / 7 rounded to nearest: k = 2 gives 72.86,
    // so 73, and k = 3 gives 109.29, so 109. Red sits in the top three bits of the index and green
    // in the next three.
    const int levels[] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(e[k << 5].peRed, levels[k]);
        EXPECT_EQ(e[k << 2].peGreen, levels[k]);
    }
    // Blue has two bits, so its steps are 255 / 3 = 85.
    EXPECT_EQ(e[1].peBlue, 85);
    EXPECT_EQ(e[2].peBlue, 170);
}

TEST_F(SurfaceTest, PalettesNeedDirectDrawAnd256EntriesAndGoOnlyOnEightBitSurfaces) {
    EXPECT_EQ(ErrorOf([] { CreateRGB332Palette(); }), err::ObjectMissing);
    InitOn();
    // An 8-bit palette has 256 entries, and a shorter list is refused, not padded.
    std::vector<PALETTEENTRY> few(16);
    EXPECT_NE(ErrorOf([&] { CreatePaletteFromEntries(few); }), 0);
    std::vector<PALETTEENTRY> all(256, PALETTEENTRY{10, 20, 30, 0});
    const DirectDrawPalette p = CreatePaletteFromEntries(all);
    PALETTEENTRY one[1];
    // The array's length sets how many entries are read, here the single entry 77.
    p.GetEntries(77, one);
    EXPECT_EQ(one[0].peGreen, 20);
    EXPECT_NE(ErrorOf([&] { SetSurfacePalette(BackBuffer, p); }), 0);  // 32-bit surface
}

// A 2 x 2 8-bit BMP with a four-colour table.
std::vector<std::uint8_t> EightBitBmp() {
    std::vector<std::uint8_t> b = {'B', 'M', 0, 0,  0, 0, 0, 0, 0, 0, 14 + 40 + 16,
                                   0,   0,   0, 40, 0, 0, 0, 2, 0, 0, 0,
                                   2,   0,   0, 0,  1, 0, 8, 0, 0, 0, 0,
                                   0,   0,   0, 0,  0, 0, 0, 0, 0, 0, 0,
                                   0,   0,   4, 0,  0, 0, 0, 0, 0, 0};
    const std::uint8_t table[] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // B G R x
    b.insert(b.end(), std::begin(table), std::end(table));
    // A BMP row is padded to a multiple of 4 bytes, so each pair of indices is followed by two
    // zeros.
    const std::uint8_t rows[] = {1, 2, 0, 0, 3, 1, 0, 0};  // bottom row first
    b.insert(b.end(), std::begin(rows), std::end(rows));
    return b;
}

std::string WriteTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST_F(SurfaceTest, SurfaceAndPaletteFromAFile) {
    InitOn();
    const std::string path = WriteTemp("zq_gfx_eight.bmp", EightBitBmp());
    const DirectDrawSurface7 s = CreateSurfaceFromFile(path, 0);
    EXPECT_EQ(GetSurfaceWidth(s), 2);
    EXPECT_EQ(RawAt(s, 0, 0), 0x0000FFu);  // top row: entries 3 (blue) and 1 (red)
    EXPECT_EQ(RawAt(s, 1, 0), 0xFF0000u);
    EXPECT_EQ(RawAt(s, 0, 1), 0xFF0000u);
    // The key is taken from the top-left pixel, here blue, just as for a surface made from a
    // bitmap handle.
    EXPECT_EQ(static_cast<std::uint32_t>(GetSourceColorKey(s)), 0x0000FFu);

    const DirectDrawPalette p = LoadPaletteFromBitmapFile(path);
    PALETTEENTRY e[4];
    p.GetEntries(0, e);
    EXPECT_EQ(e[1].peRed, 255);
    EXPECT_EQ(e[2].peGreen, 255);
    EXPECT_EQ(e[3].peBlue, 255);

    EXPECT_EQ(ErrorOf([] { CreateSurfaceFromFile("/nonexistent/zq.bmp", 0); }), err::FileNotFound);
    EXPECT_EQ(ErrorOf([] { LoadPaletteFromBitmapFile("/nonexistent/zq.bmp"); }), err::FileNotFound);
    std::remove(path.c_str());
}

TEST_F(SurfaceTest, BitmapFileAndResourceSurfacesGoWhereTheyAreAskedFor) {
    InitOn();
    const auto bitmap = Bitmap::Create(20, 10);
    EXPECT_EQ(IsSurfaceInVideoMemory(CreateSurfaceFromBitmap(bitmap->Handle(), 0)), -1);
    EXPECT_EQ(IsSurfaceInVideoMemory(CreateSurfaceFromBitmap(bitmap->Handle(), -1)), 0);
    // A file name of its own keeps this test from disturbing the other BMP test if both run at the
    // same time.
    const std::string path = WriteTemp("zq_gfx_memory.bmp", EightBitBmp());
    EXPECT_EQ(IsSurfaceInVideoMemory(CreateSurfaceFromFile(path, 0)), -1);
    EXPECT_EQ(IsSurfaceInVideoMemory(CreateSurfaceFromFile(path, -1)), 0);
    std::remove(path.c_str());
    // A built-in picture is found with or without its extension, and goes to video memory first.
    for (const char* name : {"imgItem", "imgItem.png"}) {
        // Both spellings must lead to the same 320 x 137 picture, so the extension cannot be part
        // of what is looked up.
        const DirectDrawSurface7 s = CreateSurfaceFromResource(name);
        EXPECT_EQ(GetSurfaceWidth(s), 320) << name;
        EXPECT_EQ(GetSurfaceHeight(s), 137) << name;
        EXPECT_EQ(IsSurfaceInVideoMemory(s), -1) << name;
    }
}

TEST_F(SurfaceTest, SurfaceFromAMissingResourceIsAnError) {
    InitOn();
    EXPECT_EQ(ErrorOf([] { CreateSurfaceFromResource("no such picture"); }), 326);
}

}  // namespace
