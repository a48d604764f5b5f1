// Pixel formats and views of pixel memory, shared by surfaces, bitmaps, device contexts and text.
//
// A raw pixel value is one pixel in its own format, in the low bits of a 32-bit integer. A COLORREF is
// 0x00BBGGRR as in GDI. The formats are the ones a display of the time could run: 8-bit palettised,
// 16-bit 5-6-5 or 5-5-5, 24-bit packed RGB (bytes B, G, R) and 32-bit XRGB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plat {

using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

struct PALETTEENTRY {
    std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
using Palette256 = std::array<PALETTEENTRY, 256>;

// The fixed 3-3-2 palette: eight levels of red and green, four of blue. It is also what an 8-bit
// surface without a palette of its own is shown and converted with.
const Palette256& RGB332Palette();

struct DisplayInfo;

class PixelFormat {
  public:
    PixelFormat() = default;
    // A palettised 8-bit format, or a direct-colour format given by its masks.
    static PixelFormat Palettised8();
    static PixelFormat Direct(int bits, std::uint32_t redMask, std::uint32_t greenMask,
                              std::uint32_t blueMask);
    static PixelFormat Xrgb8888() { return Direct(32, 0xFF0000, 0xFF00, 0xFF); }
    static PixelFormat Rgb888() { return Direct(24, 0xFF0000, 0xFF00, 0xFF); }
    static PixelFormat Rgb565() { return Direct(16, 0xF800, 0x07E0, 0x001F); }
    static PixelFormat Rgb555() { return Direct(16, 0x7C00, 0x03E0, 0x001F); }
    // The display's format as the host reports it. Masks that do not fit the depth are replaced by
    // the usual ones for that depth (16 bits: 5-6-5).
    static PixelFormat FromDisplay(const DisplayInfo& display);
    static PixelFormat ForDepth(int bits);

    int Bits() const { return bits_; }
    int BytesPerPixel() const { return (bits_ + 7) / 8; }
    bool IsPalettised() const { return bits_ == 8; }
    std::uint32_t RedMask() const { return mask_[0]; }
    std::uint32_t GreenMask() const { return mask_[1]; }
    std::uint32_t BlueMask() const { return mask_[2]; }
    // All bits a raw value of this format may have.
    std::uint32_t ValueMask() const { return bits_ >= 32 ? 0xFFFFFFFFu : (1u << bits_) - 1; }
    bool operator==(const PixelFormat& o) const {
        return bits_ == o.bits_ && mask_[0] == o.mask_[0] && mask_[1] == o.mask_[1] && mask_[2] == o.mask_[2];
    }

    // Direct-colour conversions. GDI keeps the top bits of each channel when it writes, and reading
    // back widens them again by repeating the bits, so white stays white both ways.
    std::uint32_t FromColorRef(COLORREF c) const;
    COLORREF ToColorRef(std::uint32_t raw) const;
    // Palettised conversions go through a palette (RGB332Palette when null).
    std::uint32_t FromColorRef(COLORREF c, const Palette256* palette) const;
    COLORREF ToColorRef(std::uint32_t raw, const Palette256* palette) const;

  private:
    int bits_ = 32;
    std::uint32_t mask_[3] = {0xFF0000, 0xFF00, 0xFF};
    int shift_[3] = {16, 8, 0};
    int width_[3] = {8, 8, 8};
};

// Index of the palette entry nearest to a colour (first of equals).
std::uint8_t NearestPaletteIndex(const Palette256& palette, COLORREF c);

inline std::uint32_t ReadRaw(const std::uint8_t* p, int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            return p[0];
        case 2:
            return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
        case 3:
            return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        default:
            return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
}
inline void WriteRaw(std::uint8_t* p, int bytesPerPixel, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    if (bytesPerPixel > 1) p[1] = static_cast<std::uint8_t>(v >> 8);
    if (bytesPerPixel > 2) p[2] = static_cast<std::uint8_t>(v >> 16);
    if (bytesPerPixel > 3) p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A rectangle of pixel memory in one format: a surface, a bitmap, or a window's client area on its
// canvas. Writers set *dirty (when given) so a canvas knows it has to be shown again.
struct PixelView {
    std::uint8_t* bits = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t pitch = 0;  // bytes per row
    PixelFormat format;
    const Palette256* palette = nullptr;  // 8-bit formats; RGB332Palette when null
    bool* dirty = nullptr;

    bool Valid() const { return bits != nullptr && width > 0 && height > 0; }
    std::uint8_t* At(int x, int y) const {
        return bits + static_cast<std::ptrdiff_t>(y) * pitch +
               static_cast<std::ptrdiff_t>(x) * format.BytesPerPixel();
    }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t Raw(int x, int y) const { return ReadRaw(At(x, y), format.BytesPerPixel()); }
    void SetRaw(int x, int y, std::uint32_t v) const { WriteRaw(At(x, y), format.BytesPerPixel(), v); }
    std::uint32_t RawOf(COLORREF c) const { return format.FromColorRef(c, palette); }
    COLORREF ColorOf(std::uint32_t raw) const { return format.ToColorRef(raw, palette); }
    void MarkDirty() const {
        if (dirty) *dirty = true;
    }
    // The part of this view inside (x, y, w, h), cut to the view.
    PixelView Sub(int x, int y, int w, int h) const;
};

// Raw value of a 16-bit format -> raw value of a direct-colour format, for all 65536 values. Kept
// for the life of the program: presenting a 16-bit frame converts every pixel.
const std::uint32_t* SixteenBitConversion(const PixelFormat& from, const PixelFormat& to);

// Copies a w x h block between views of any formats (GDI's SRCCOPY), cut to both views.
void ConvertBlock(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy, int w, int h);
// Fills a block with a raw value, cut to the view.
void FillBlock(const PixelView& dst, int x, int y, int w, int h, std::uint32_t raw);

}  // namespace plat
