/*
 * Converts raw pixel values to and from colours, and copies or fills blocks of pixels in any of
 * the supported formats. A PixelFormat holds a mask, shift and width for each channel; palettised
 * formats leave these zero and go through a palette instead. Block operations first cut their
 * rectangle to the views, then pick the cheapest route, and finally mark the destination dirty.
 * Two things are shared by the whole program and built on first use: the 3-3-2 palette and the
 * cache of 16-bit conversion tables.
 */
#include "platform/gdi/Pixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/host/Host.h"

namespace plat {

const Palette256& RGB332Palette() {
    static const Palette256 palette = [] {
        Palette256 p{};
        for (int i = 0; i < 256; ++i) {
            // The index is laid out as rrrgggbb and each field is stretched to 0..255. Index 0x92
            // has red 4, green 4 and blue 2, giving 146, 146 and 170.
            p[i].peRed = static_cast<std::uint8_t>(std::lround((i & 0xE0) / 32.0 * 255.0 / 7.0));
            p[i].peGreen = static_cast<std::uint8_t>(std::lround((i & 0x1C) / 4.0 * 255.0 / 7.0));
            p[i].peBlue = static_cast<std::uint8_t>(std::lround((i & 3) * 255.0 / 3.0));
            p[i].peFlags = 0;
        }
        return p;
    }();
    return palette;
}

PixelFormat PixelFormat::Palettised8() {
    PixelFormat f;
    f.bits_ = 8;
    // Clears the XRGB defaults, so that all palettised formats compare equal.
    for (int i = 0; i < 3; ++i)
        f.mask_[i] = 0, f.shift_[i] = 0, f.width_[i] = 0;
    return f;
}

PixelFormat PixelFormat::Direct(int bits, std::uint32_t redMask, std::uint32_t greenMask,
                                std::uint32_t blueMask) {
    PixelFormat f;
    f.bits_ = bits;
    const std::uint32_t masks[3] = {redMask, greenMask, blueMask};
    for (int i = 0; i < 3; ++i) {
        f.mask_[i] = masks[i];
        // countr_zero of an empty mask would be 32, which is no usable shift.
        f.shift_[i] = masks[i] ? std::countr_zero(masks[i]) : 0;
        // The bit count equals the channel's width only if the mask is one unbroken run. 0x07E0
        // gives shift 5 and width 6.
        f.width_[i] = std::popcount(masks[i]);
    }
    return f;
}

PixelFormat PixelFormat::ForDepth(int bits) {
    switch (bits) {
        case 8:
            return Palettised8();
        case 16:
            return Rgb565();
        case 24:
            return Rgb888();
        default:
            return Xrgb8888();
    }
}

PixelFormat PixelFormat::FromDisplay(const DisplayInfo& display) {
    const int bits = display.bitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return Xrgb8888();
    if (bits == 8) return Palettised8();
    PixelFormat f = Direct(bits, display.redMask, display.greenMask, display.blueMask);
    // Masks must be non-empty, disjoint and inside the depth; otherwise use the usual layout.
    const std::uint32_t all = f.ValueMask();
    const std::uint32_t r = display.redMask, g = display.greenMask, b = display.blueMask;
    // The limit of 8 bits matters because the conversions shift by 8 - width, which must not be
    // negative.
    const bool ok = r && g && b && !(r & g) && !(r & b) && !(g & b) && !((r | g | b) & ~all) &&
                    f.width_[0] <= 8 && f.width_[1] <= 8 && f.width_[2] <= 8;
    return ok ? f : ForDepth(bits);
}

// Drops the low bits without rounding: green 130 in 5-6-5 becomes 130 >> 2 = 32, stored as 0x0400.
std::uint32_t PixelFormat::FromColorRef(COLORREF c) const {
    const int ch[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    std::uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        if (!width_[i]) continue;
        v |= (static_cast<std::uint32_t>(ch[i]) >> (8 - width_[i])) << shift_[i];
    }
    return v;
}

COLORREF PixelFormat::ToColorRef(std::uint32_t raw) const {
    int ch[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!width_[i]) continue;
        const std::uint32_t n = (raw & mask_[i]) >> shift_[i];
        // Moves the channel to the top of a byte and repeats its bits below. Six-bit 32 becomes
        // 128 | (128 >> 6) = 130, which FromColorRef turns back into 32.
        std::uint32_t wide = n << (8 - width_[i]);
        for (int have = width_[i]; have < 8; have += width_[i])
            wide |= wide >> width_[i];
        ch[i] = static_cast<int>(wide & 0xFF);
    }
    return RGB(ch[0], ch[1], ch[2]);
}

std::uint32_t PixelFormat::FromColorRef(COLORREF c, const Palette256* palette) const {
    if (!IsPalettised()) return FromColorRef(c);
    return NearestPaletteIndex(palette ? *palette : RGB332Palette(), c);
}

COLORREF PixelFormat::ToColorRef(std::uint32_t raw, const Palette256* palette) const {
    if (!IsPalettised()) return ToColorRef(raw);
    const PALETTEENTRY& e = (palette ? *palette : RGB332Palette())[raw & 0xFF];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

std::uint8_t NearestPaletteIndex(const Palette256& palette, COLORREF c) {
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // The starting distance is above the largest possible one, 3 * 255 * 255 = 195075, so some
    // entry is always chosen.
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int dr = palette[i].peRed - r, dg = palette[i].peGreen - g, db = palette[i].peBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equals.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// The result shares the parent's memory, pitch, palette and dirty flag. A negative origin shortens
// the block: x = -3 with w = 10 gives columns 0 to 6.
PixelView PixelView::Sub(int x, int y, int w, int h) const {
    const int l = std::max(x, 0), t = std::max(y, 0);
    const int r = std::min(x + w, width), b = std::min(y + h, height);
    PixelView v = *this;
    if (r <= l || b <= t) {
        // `bits` is left alone; the zero size is what makes Valid() false.
        v.width = v.height = 0;
        return v;
    }
    v.bits = At(l, t);
    v.width = r - l;
    v.height = b - t;
    return v;
}

const std::uint32_t* SixteenBitConversion(const PixelFormat& from, const PixelFormat& to) {
    struct Cached {
        PixelFormat from, to;
        std::vector<std::uint32_t> table;
    };
    static std::mutex lock;
    // Never deleted, so tables already handed out stay usable even while the program shuts down.
    static std::vector<Cached>* cache = new std::vector<Cached>;
    // Held while a table is built, so a second thread asking for the same pair waits and then
    // finds it.
    std::lock_guard<std::mutex> g(lock);
    for (const Cached& c : *cache)
        if (c.from == from && c.to == to) return c.table.data();
    Cached c{from, to, std::vector<std::uint32_t>(1u << 16)};
    for (std::uint32_t v = 0; v < (1u << 16); ++v)
        c.table[v] = to.FromColorRef(from.ToColorRef(v));
    cache->push_back(std::move(c));
    // Later growth of the cache moves the entries, but a moved vector keeps its storage, so this
    // pointer stays good.
    return cache->back().table.data();
}

void ConvertBlock(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy, int w, int h) {
    // Cut to both views, keeping source and destination in step.
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    // Cutting the source only raises dx and dy, so the cut made above still holds. With sx = -2,
    // dx = 1 and w = 10 the result is sx = 0, dx = 3 and w = 8.
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    w = std::min({w, dst.width - dx, src.width - sx});
    h = std::min({h, dst.height - dy, src.height - sy});
    if (w <= 0 || h <= 0 || !dst.Valid() || !src.Valid()) return;
    const int sb = src.format.BytesPerPixel(), db = dst.format.BytesPerPixel();
    // Palettes are compared by address; equal contents at two addresses just take the slower table
    // route.
    const bool same = src.format == dst.format && (!src.format.IsPalettised() || src.palette == dst.palette);
    // A copy within one view that moves down goes bottom-up, so rows are read before they are written.
    const bool upward = src.bits == dst.bits && dy > sy;
    // Conversions by table where the source has few values.
    std::uint32_t table8[256];
    const std::uint32_t* table = nullptr;
    // A palettised destination is left out because the cached tables are keyed by format alone and
    // know nothing of palettes.
    if (!same && sb == 2 && !dst.format.IsPalettised()) {
        table = SixteenBitConversion(src.format, dst.format);
    } else if (!same && sb == 1) {
        // Rebuilt for each call, as it depends on the current contents of the palettes.
        for (std::uint32_t v = 0; v < 256; ++v)
            table8[v] = dst.RawOf(src.ColorOf(v));
        table = table8;
    }
    // True for 24-bit and 32-bit pixels with the same masks: values are copied unchanged, and the
    // fourth byte becomes zero when widening.
    const bool sameLayout = !same && !src.format.IsPalettised() && !dst.format.IsPalettised() &&
                            src.format.RedMask() == dst.format.RedMask() &&
                            src.format.GreenMask() == dst.format.GreenMask() &&
                            src.format.BlueMask() == dst.format.BlueMask();
    for (int i = 0; i < h; ++i) {
        const int y = upward ? h - 1 - i : i;
        const std::uint8_t* s = src.At(sx, sy + y);
        std::uint8_t* d = dst.At(dx, dy + y);
        if (same) {
            // memmove, because source and destination may overlap within a row.
            std::memmove(d, s, static_cast<std::size_t>(w) * sb);
        } else if (table) {
            for (int x = 0; x < w; ++x)
                WriteRaw(d + x * db, db, table[ReadRaw(s + x * sb, sb)]);
        } else if (sameLayout) {
            for (int x = 0; x < w; ++x)
                WriteRaw(d + x * db, db, ReadRaw(s + x * sb, sb));
        } else {
            // No colour made by RGB() has its top byte set, so the first pixel is always
            // converted. After that, runs of one colour cost a single palette search.
            COLORREF lastColor = 0xFFFFFFFF;
            std::uint32_t lastRaw = 0;
            for (int x = 0; x < w; ++x) {
                const COLORREF c = src.ColorOf(ReadRaw(s + x * sb, sb));
                if (c != lastColor) lastColor = c, lastRaw = dst.RawOf(c);
                WriteRaw(d + x * db, db, lastRaw);
            }
        }
    }
    dst.MarkDirty();
}

void FillBlock(const PixelView& dst, int x, int y, int w, int h, std::uint32_t raw) {
    const PixelView v = dst.Sub(x, y, w, h);
    if (!v.Valid()) return;
    const int bpp = v.format.BytesPerPixel();
    // One row by pixels, the others copied from it.
    std::uint8_t* first = v.At(0, 0);
    if (bpp == 1) {
        std::memset(first, static_cast<int>(raw & 0xFF), static_cast<std::size_t>(v.width));
    } else {
        // Raw values are stored low byte first, so the first bpp bytes are the pixel in its own
        // format.
        std::uint8_t px[4];
        WriteRaw(px, 4, raw);
        for (int i = 0; i < v.width; ++i)
            std::memcpy(first + i * bpp, px, static_cast<std::size_t>(bpp));
    }
    // Only the visible width is copied, which leaves the rest of each pitch untouched.
    const std::size_t rowBytes = static_cast<std::size_t>(v.width) * bpp;
    for (int row = 1; row < v.height; ++row)
        std::memcpy(v.At(0, row), first, rowBytes);
    dst.MarkDirty();
}

}  // namespace plat
