// Picture files: BMP, PNG and JPEG into bitmaps; missing files are error 53, damaged ones 481; the
// GDI record and device-context copies of bitmaps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphics_fixture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "support/paths.h"

using namespace plat;
using gfxtest::ErrorOf;

namespace {

std::string Fixture(const std::string& name) {
    return zqtest::SourceDir() + "/tests/graphics/fixtures/" + name;
}

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty vector instead of
// an error, so a caller that indexes the result has to check its size first.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The colours of the 4 x 3 test picture, row by row.
const std::uint32_t kQuad[12] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x101010,
                                 0xC86432, 0x010203, 0xFAFA00, 0x0080FF, 0x4D4237, 0x090807};

::testing::AssertionResult LooksLikeQuad(const Picture& p, int tolerance) {
    // The size check comes first because the loop below addresses exactly 4 columns and 3 rows;
    // with a smaller bitmap it would read past the pixels.
    if (p.Width() != 4 || p.Height() != 3)
        return ::testing::AssertionFailure() << p.Width() << " x " << p.Height();
    for (int i = 0; i < 12; ++i) {
        // Index i runs row by row: i = 6 is row 1, column 2, and is compared with kQuad[6],
        // 0xC86432.
        const std::uint32_t got = p.GetBitmap()->Row(i / 4)[i % 4], want = kQuad[i];
        // The channels are compared one at a time so that the tolerance means the same for each.
        // On the whole number, a difference of 1 in red would count as 65536. The top byte of the
        // pixel is not looked at.
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((got >> shift) & 0xFF),
                      b = static_cast<int>((want >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel " << i << " is " << std::hex << got << ", not " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(PictureTest, EveryKindOfBitmapAndPngGivesThePicture) {
    struct Case {
        const char* file;
        int tolerance;
    };
    // Tolerance 0 demands the exact colours. For the two 16-bit files, a 5-bit channel drops the
    // low three bits of a byte, a loss of at most 7, so 8 is enough.
    for (const Case c :
         {Case{"quad.png", 0}, Case{"quad_palette.png", 0}, Case{"quad.bmp", 0}, Case{"quad32.bmp", 0},
          Case{"quad_core.bmp", 0}, Case{"quad4.bmp", 3}, Case{"quad565.bmp", 8}, Case{"quad555.bmp", 8}}) {
        EXPECT_TRUE(LooksLikeQuad(LoadPicture(Fixture(c.file)), c.tolerance)) << c.file;
    }
}

TEST(PictureTest, TopDownBitmapKeepsItsFirstRowOnTop) {
    std::vector<std::uint8_t> b = Bytes(Fixture("quad.bmp"));
    ASSERT_EQ(b.size(), 90u);  // 54 bytes of headers, three rows of 12 bytes
    // A negative height in a BMP header means that the rows are stored from the top down. The
    // usual positive height stores the bottom row first.
    const std::int32_t h = -3;
    std::memcpy(&b[22], &h, 4);
    std::vector<std::uint8_t> flipped(b.begin(), b.begin() + 54);
    // The source rows are appended in the order 2, 1, 0, which puts the top row first to match the
    // negative height. A row is 4 pixels of 3 bytes, 12 in all, already a multiple of 4 and so
    // without padding. The picture must come out unchanged.
    for (int row = 2; row >= 0; --row)
        flipped.insert(flipped.end(), b.begin() + 54 + 12 * row, b.begin() + 66 + 12 * row);
    EXPECT_TRUE(LooksLikeQuad(LoadPictureFromMemory(flipped), 0));
}

TEST(PictureTest, GreyMonochromeAndSeeThroughPixels) {
    const Picture grey = LoadPicture(Fixture("grey.png"));
    EXPECT_EQ(grey.GetBitmap()->Row(1)[2], 0x808080u);
    EXPECT_EQ(LoadPicture(Fixture("grey16.png")).GetBitmap()->Row(0)[0], 0xFFFFFFu);
    const Picture alpha = LoadPicture(Fixture("alpha.png"));
    EXPECT_EQ(alpha.GetBitmap()->Row(0)[0], 0xFF0000u);
    EXPECT_EQ(alpha.GetBitmap()->Row(0)[1], 0x000000u);  // fully see-through: over black
    const Picture mono = LoadPicture(Fixture("quad1.bmp"));
    // One bit per pixel cannot hold the twelve colours, so this only demands that each pixel is
    // pure black or pure white, not which of the two.
    for (int i = 0; i < 12; ++i) {
        const std::uint32_t p = mono.GetBitmap()->Row(i / 4)[i % 4];
        EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << i;
    }
}

TEST(PictureTest, JpegBlocksKeepTheirColours) {
    for (const char* file : {"blocks.jpg", "blocks_progressive.jpg"}) {
        const Picture p = LoadPicture(Fixture(file));
        ASSERT_EQ(p.Width(), 16) << file;
        const std::uint32_t want[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int k = 0; k < 4; ++k) {
            // Samples the middle of each 8 x 8 block, where blurring across the block edges
            // matters least. For k = 3 that is row 12, column 12. The margin of 12 allows for
            // lossy compression.
            const std::uint32_t got = p.GetBitmap()->Row((k / 2) * 8 + 4)[(k % 2) * 8 + 4];
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                            static_cast<int>((want[k] >> shift) & 0xFF), 12)
                    << file << " block " << k;
        }
    }
    const std::uint32_t grey = LoadPicture(Fixture("grey.jpg")).GetBitmap()->Row(3)[3];
    EXPECT_NEAR(static_cast<int>(grey & 0xFF), 200, 2);
    // Red must equal blue exactly, whatever value the decoder arrived at within the margin above.
    EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
}

TEST(PictureTest, MissingFileIsError53) {
    EXPECT_EQ(ErrorOf([] { LoadPicture("/nonexistent/data/menu2.jpg"); }), err::FileNotFound);
    // A directory exists on disk but cannot be loaded as a file, and it gives the same error as a
    // missing one.
    EXPECT_EQ(ErrorOf([] { LoadPicture(zqtest::SourceDir() + "/tests/graphics/fixtures"); }),
              err::FileNotFound);
    EXPECT_FALSE(LoadPicture(""));  // no file name: no picture
}

TEST(PictureTest, DamagedOrForeignContentsAreError481) {
    const std::vector<std::uint8_t> png = Bytes(Fixture("quad.png")), jpg = Bytes(Fixture("blocks.jpg")),
                                    bmp = Bytes(Fixture("quad.bmp"));
    // The first three have no usable signature: nothing at all, plain text and a GIF header. The
    // other three start correctly and break off. The BMP keeps 70 of its 90 bytes, which is the
    // headers, one full row and 4 bytes of the next.
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
        std::vector<std::uint8_t>(png.begin(), png.begin() + 40),
        std::vector<std::uint8_t>(jpg.begin(), jpg.begin() + jpg.size() / 2),
        std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 70),
    };
    std::vector<std::uint8_t> crc = png;  // a broken checksum in the image data
    // A PNG ends with a 12-byte end chunk, preceded by the 4-byte checksum of the chunk before it.
    // Size - 20 therefore falls in that chunk's data, which no longer agrees with its checksum.
    crc[crc.size() - 20] ^= 0x55;
    bad.push_back(crc);
    std::vector<std::uint8_t> huge = bmp;  // a header claiming 100000 x 100000 pixels
    const std::int32_t big = 100000;
    // Width is at offset 18 and height at 22. At 3 bytes a pixel the header now asks for 30
    // billion bytes, while only 36 bytes of pixels follow.
    std::memcpy(&huge[18], &big, 4);
    std::memcpy(&huge[22], &big, 4);
    bad.push_back(huge);
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(bad[i]); }), err::BadPicture) << "case " << i;

    const std::string path = ::testing::TempDir() + "zq_gfx_cut.jpg";
    // The temporary stream is closed at the end of this statement, so the 100 bytes are on disk
    // before LoadPicture opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpg.data()), 100);
    EXPECT_EQ(ErrorOf([&] { LoadPicture(path); }), err::BadPicture);
    std::remove(path.c_str());
}

TEST(PictureTest, GamePathsWithBackslashesAndOtherLetterCaseAreFound) {
    const std::string dir = ::testing::TempDir() + "zq_gfx_case";
    std::filesystem::create_directories(dir + "/Data");
    std::filesystem::copy_file(Fixture("quad.png"), dir + "/Data/Menu2.PNG",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(LooksLikeQuad(LoadPicture(dir + "\\data\\menu2.png"), 0));
    // The result has the spelling found on disk, not the one asked for, with forward slashes
    // throughout.
    EXPECT_EQ(ResolveFilePath(dir + "\\data\\MENU2.png"), dir + "/Data/Menu2.PNG");
    std::filesystem::remove_all(dir);
}

TEST(PictureTest, PictureHandleLivesAsLongAsThePicture) {
    // Declared outside the block so that the number outlives the Picture; holding it does not keep
    // the bitmap alive.
    HBITMAP handle;
    {
        const Picture p = LoadPicture(Fixture("quad.png"));
        handle = p.Handle();
        BITMAP record;
        ASSERT_EQ(GetObjectA(handle, sizeof record, &record), 24);
        EXPECT_EQ(record.bmWidth, 4);
        EXPECT_EQ(record.bmHeight, 3);
        EXPECT_EQ(record.bmBitsPixel, 32);
        EXPECT_EQ(GetObjectA(handle, 10, &record), 0);  // buffer too small
    }
    BITMAP record;
    EXPECT_EQ(GetObjectA(handle, sizeof record, &record), 0);
    EXPECT_EQ(BitmapFromHandle(handle), nullptr);
}

TEST(PictureTest, MemoryDeviceContextCopiesABitmapPart) {
    const auto from = Bitmap::Create(4, 4), to = Bitmap::Create(4, 4);
    for (int i = 0; i < 16; ++i)
        from->Row(i / 4)[i % 4] = 0x111111u * static_cast<std::uint32_t>(i);
    const HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    const HGDIOBJ stockA = SelectObject(a, from->Handle());
    const HGDIOBJ stockB = SelectObject(b, to->Handle());
    EXPECT_NE(stockA, 0);
    // From (1, 1) only 3 x 3 pixels fit into the target. Target (3, 3) receives source (2, 2),
    // which is index 10, and row 0 stays untouched.
    EXPECT_TRUE(BitBlt(b, 1, 1, 10, 10, a, 0, 0, SRCCOPY));  // cut to both bitmaps
    EXPECT_EQ(to->Row(1)[1], 0u);
    EXPECT_EQ(to->Row(3)[3], 0x111111u * 10);
    EXPECT_EQ(to->Row(0)[0], 0u);
    // These two operations fill without reading a source, so 0 is accepted as the source device
    // context.
    EXPECT_TRUE(BitBlt(b, 0, 0, 2, 1, 0, 0, 0, BLACKNESS));
    EXPECT_TRUE(BitBlt(b, 2, 0, 2, 1, 0, 0, 0, WHITENESS));
    EXPECT_EQ(to->Row(0)[3], 0xFFFFFFu);
    EXPECT_FALSE(BitBlt(b, 0, 0, 1, 1, a, 0, 0, 0x00660046));  // other raster operations are not drawn
    // SelectObject returns what was selected before. Putting the stock object back thus yields the
    // bitmap's handle and frees the bitmap from the context before that is deleted.
    EXPECT_EQ(SelectObject(a, stockA), from->Handle());
    EXPECT_EQ(SelectObject(b, stockB), to->Handle());
    EXPECT_EQ(SelectObject(a, 777), 0);  // not a bitmap
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_FALSE(DeleteDC(a));
}

class WindowDcTest : public gfxtest::GraphicsTest {};

TEST_F(WindowDcTest, BlacknessOnThePictureBoxBlacksOutItsClientAreaOnly) {
    Canvas& canvas = CanvasOf(form);
    // A grey background makes both black pixels and untouched ones recognisable.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0x00808080u);
    const HDC dc = GetDC(pic);
    ASSERT_NE(dc, 0);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 300, 200, 0, 0, 0, BLACKNESS));
    const POINT o = PicOnCanvas();
    EXPECT_EQ(canvas.Row(o.y)[o.x], 0u);
    EXPECT_EQ(canvas.Row(o.y + 199)[o.x + 299], 0u);
    // Row 200 and column 300 are the first beyond the client area, on the box's 2-pixel border,
    // and must still be grey.
    EXPECT_EQ(canvas.Row(o.y + 200)[o.x], 0x808080u);
    EXPECT_EQ(canvas.Row(o.y)[o.x + 300], 0x808080u);
    EXPECT_TRUE(canvas.dirty);
    EXPECT_EQ(SetPixel(dc, 5, 6, RGB(1, 2, 3)), RGB(1, 2, 3));
    // RGB() keeps red in the low byte, the canvas keeps it in the high one: RGB(1, 2, 3) is
    // 0x030201 and is stored as 0x010203.
    EXPECT_EQ(canvas.Row(o.y + 6)[o.x + 5], 0x010203u);
    EXPECT_EQ(ReleaseDC(pic, dc), 1);
}

TEST_F(WindowDcTest, WindowReachingLeftOfTheCanvasKeepsItsCoordinates) {
    const HWND child = CreateWindowHandle(form, -10, 5, 40, 20, Frame{});
    const HDC dc = GetDC(child);
    EXPECT_EQ(SetPixel(dc, 15, 2, RGB(9, 9, 9)), RGB(9, 9, 9));
    // Client (15, 2) of a borderless child at (-10, 5) is canvas (5, 7). Client x 5 would be
    // canvas x -5, so the next call is refused.
    EXPECT_EQ(CanvasOf(form).Row(7)[5], 0x090909u);
    EXPECT_EQ(SetPixel(dc, 5, 2, RGB(9, 9, 9)), CLR_INVALID);  // off the canvas
    EXPECT_EQ(GetPixel(dc, 15, 2), RGB(9, 9, 9));
    POINT origin;
    const PixelView v = WindowClientView(child, &origin);
    // The view covers only the 30 columns that lie on the canvas, yet the origin stays at -10.
    // Client coordinates therefore still count from the window's real left edge.
    EXPECT_EQ(origin.x, -10);
    EXPECT_EQ(v.width, 30);
    ReleaseDC(child, dc);
}

TEST_F(WindowDcTest, ScreenDeviceContextTellsTheDisplayDepth) {
    for (int bits : {8, 16, 24, 32}) {
        sim().SetDisplay(SimHost::DisplayOf(bits));
        const HDC screen = GetDC(0);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), bits);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
        ReleaseDC(0, screen);
    }
}

}  // namespace
