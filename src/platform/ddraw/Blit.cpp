#include "platform/ddraw/Blit.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace plat::ddraw {
namespace {

// Reads one pixel of B bytes as a zero-extended raw value. The 2- and 4-byte cases go through
// memcpy because a byte pointer need not be aligned for a wider type. Three-byte pixels are put
// together lowest byte first: 11 22 33 (hex) gives 0x332211.
template <int B>
inline std::uint32_t Load(const std::uint8_t* p) {
    if constexpr (B == 1) {
        return *p;
    } else if constexpr (B == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (B == 3) {
        return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    } else {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// The counterpart of Load: bits of v above the pixel's width are dropped. The 3-byte case writes
// exactly three bytes, since a 4-byte store would spill into the next pixel.
template <int B>
inline void Store(std::uint8_t* p, std::uint32_t v) {
    if constexpr (B == 1) {
        *p = static_cast<std::uint8_t>(v);
    } else if constexpr (B == 2) {
        const std::uint16_t s = static_cast<std::uint16_t>(v);
        std::memcpy(p, &s, 2);
    } else if constexpr (B == 3) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// One row of a keyed copy: d[i] = s[i] unless key[i] is the colour key. `key` is the source's raw
// row and `s` what is written (the same row, or its conversion). The 32- and 16-bit cases work on
// whole vectors: sprites switch between transparent and solid runs all the time, and branches on
// every pixel cost more than the copy.
template <int B>
void KeyedRow(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* key, int n, std::uint32_t k) {
    // Shared by both loops: the vector loop stops at the last whole 16 bytes and the scalar loop
    // finishes the row. With 10 pixels of 16 bits, one vector covers 0 to 7 and the tail does 8
    // and 9.
    int i = 0;
    if constexpr (B == 4 || B == 2) {
        using Lane = std::conditional_t<B == 4, std::uint32_t, std::uint16_t>;
        typedef Lane Vec __attribute__((vector_size(16)));
        constexpr int kLanes = 16 / B;
        const Vec kv = Vec{} + static_cast<Lane>(k);
        for (; i + kLanes <= n; i += kLanes) {
            Vec vs, vk, vd;
            std::memcpy(&vs, s + i * B, 16);
            std::memcpy(&vk, key + i * B, 16);
            // The old destination is needed too, because all 16 bytes are written back and keyed
            // lanes must get their former value again.
            std::memcpy(&vd, d + i * B, 16);
            // A vector comparison gives all ones in lanes that match and zero elsewhere, so `keep`
            // serves directly as a bit mask for the merge below.
            const Vec keep = reinterpret_cast<Vec>(vk == kv);
            vd = (vd & keep) | (vs & ~keep);
            std::memcpy(d + i * B, &vd, 16);
        }
    }
    for (; i < n; ++i)
        if (Load<B>(key + i * B) != k) Store<B>(d + i * B, Load<B>(s + i * B));
}

template <int B>
void CopyKeyedRows(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy, int w, int h,
                   KeyRange key) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.At(sx, sy + y);
        std::uint8_t* d = dst.At(dx, dy + y);
        if (key.low == key.high) {
            KeyedRow<B>(d, s, s, w, key.low);
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = Load<B>(s + x * B);
                // One unsigned comparison tests both ends of the range. With low 10 and high 20,
                // 15 gives 5 > 10 and is left out, 21 gives 11 and is copied, and 9 wraps to a
                // huge number and is copied as well.
                if (v - key.low > key.high - key.low) Store<B>(d + x * B, v);
            }
        }
    }
}

// Raw source value -> raw destination value.
struct Identity {
    std::uint32_t operator()(std::uint32_t v) const { return v; }
};
// Holds only a pointer: the table must outlive the copy and have an entry for every raw value the
// source can hold.
struct Lookup {
    const std::uint32_t* table;
    std::uint32_t operator()(std::uint32_t v) const { return table[v]; }
};
struct Generic {
    const PixelView* src;
    const PixelView* dst;
    std::uint32_t operator()(std::uint32_t v) const { return dst->RawOf(src->ColorOf(v)); }
};

template <int SB, int DB, class Conv>
void StretchRows(const PixelView& dst, const RECT& dr, const RECT& cl, const PixelView& src, const RECT& sr,
                 const KeyRange* key, Conv conv) {
    const std::int64_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const std::int64_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const int n = cl.right - cl.left;
    thread_local std::vector<int> columns;
    // The source row as it is (for the key) and in the destination's format, kept while the next
    // destination rows sample the same source row.
    thread_local std::vector<std::uint8_t> raw, out;
    columns.resize(static_cast<std::size_t>(n));
    raw.resize(static_cast<std::size_t>(n) * 4);
    out.resize(static_cast<std::size_t>(n) * 4);
    // At the same size the sample of pixel x, (2x + 1) * w / 2w, is x itself; no division is needed
    // (many sprites are drawn at their own size every frame).
    const bool oneToOne = dw == sw, sameHeight = dh == sh;
    for (int i = 0; i < n; ++i) {
        const std::int64_t x = cl.left + i - dr.left;
        columns[i] = static_cast<int>(sr.left + (oneToOne ? x : (2 * x + 1) * sw / (2 * dw))) * SB;
    }
    // Plain pointers: stores through byte pointers could otherwise be taken to change the vectors.
    const int* cols = columns.data();
    std::uint8_t* rawRow = raw.data();
    std::uint8_t* outRow = out.data();
    constexpr bool kUnchanged = std::is_same_v<Conv, Identity> && SB == DB;
    const std::uint8_t* keyRow = rawRow;   // the source row's raw values for the key test
    const std::uint8_t* copyRow = outRow;  // what goes into the destination
    int lastRow = -1;
    for (int y = cl.top; y < cl.bottom; ++y) {
        const std::int64_t t = y - dr.top;
        const int syo = static_cast<int>(sr.top + (sameHeight ? t : (2 * t + 1) * sh / (2 * dh)));
        if (syo != lastRow) {
            const std::uint8_t* s = src.At(0, syo);
            if (oneToOne && kUnchanged) {
                // Nothing to scale or convert: straight from the source row.
                keyRow = copyRow = s + cols[0];
            } else if (oneToOne) {
                // Same width: the row is one run of the source.
                const std::uint8_t* run = s + cols[0];
                if (key) std::memcpy(rawRow, run, static_cast<std::size_t>(n) * SB);
                for (int i = 0; i < n; ++i)
                    Store<DB>(outRow + i * DB, conv(Load<SB>(run + i * SB)));
            } else {
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t v = Load<SB>(s + cols[i]);
                    if (key) Store<SB>(rawRow + i * SB, v);
                    Store<DB>(outRow + i * DB, conv(v));
                }
            }
            lastRow = syo;
        }
        std::uint8_t* d = dst.At(cl.left, y);
        if (!key) {
            std::memmove(d, copyRow, static_cast<std::size_t>(n) * DB);
        } else if (key->low == key->high && SB == DB) {
            KeyedRow<DB>(d, copyRow, keyRow, n, key->low);
        } else {
            for (int i = 0; i < n; ++i) {
                const std::uint32_t v = Load<SB>(keyRow + i * SB);
                if (v - key->low > key->high - key->low) Store<DB>(d + i * DB, Load<DB>(copyRow + i * DB));
            }
        }
    }
}

template <int SB, class Conv>
void StretchTo(const PixelView& dst, const RECT& dr, const RECT& cl, const PixelView& src, const RECT& sr,
               const KeyRange* key, Conv conv) {
    switch (dst.format.BytesPerPixel()) {
        case 1:
            return StretchRows<SB, 1>(dst, dr, cl, src, sr, key, conv);
        case 2:
            return StretchRows<SB, 2>(dst, dr, cl, src, sr, key, conv);
        case 3:
            return StretchRows<SB, 3>(dst, dr, cl, src, sr, key, conv);
        default:
            return StretchRows<SB, 4>(dst, dr, cl, src, sr, key, conv);
    }
}

// First half of the dispatch: fixes the source width, then StretchTo fixes the destination width.
// Anything other than 1, 2 or 3 bytes is handled as 4.
template <class Conv>
void StretchFrom(const PixelView& dst, const RECT& dr, const RECT& cl, const PixelView& src, const RECT& sr,
                 const KeyRange* key, Conv conv) {
    switch (src.format.BytesPerPixel()) {
        case 1:
            return StretchTo<1>(dst, dr, cl, src, sr, key, conv);
        case 2:
            return StretchTo<2>(dst, dr, cl, src, sr, key, conv);
        case 3:
            return StretchTo<3>(dst, dr, cl, src, sr, key, conv);
        default:
            return StretchTo<4>(dst, dr, cl, src, sr, key, conv);
    }
}

}  // namespace

void CopyPixels(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy, int w, int h,
                const KeyRange* key) {
    if (w <= 0 || h <= 0) return;
    const int b = dst.format.BytesPerPixel();
    // Differing formats need a conversion, so this becomes a stretch at scale 1 with the whole
    // destination as its clip.
    if (!(src.format == dst.format)) {
        StretchPixels(dst, RECT{dx, dy, dx + w, dy + h}, RECT{dx, dy, dx + w, dy + h}, src,
                      RECT{sx, sy, sx + w, sy + h}, key);
        return;
    }
    // Equal formats without a key move whole rows of raw values; 8-bit indices are copied as they
    // are, without a look at the palettes.
    if (!key) {
        const std::size_t bytes = static_cast<std::size_t>(w) * b;
        for (int y = 0; y < h; ++y)
            std::memmove(dst.At(dx, dy + y), src.At(sx, sy + y), bytes);
        return;
    }
    switch (b) {
        case 1:
            return CopyKeyedRows<1>(dst, dx, dy, src, sx, sy, w, h, *key);
        case 2:
            return CopyKeyedRows<2>(dst, dx, dy, src, sx, sy, w, h, *key);
        case 3:
            return CopyKeyedRows<3>(dst, dx, dy, src, sx, sy, w, h, *key);
        default:
            return CopyKeyedRows<4>(dst, dx, dy, src, sx, sy, w, h, *key);
    }
}

void StretchPixels(const PixelView& dst, const RECT& dr, const RECT& clip, const PixelView& src,
                   const RECT& sr, const KeyRange* key) {
    RECT cl{std::max(clip.left, dr.left), std::max(clip.top, dr.top), std::min(clip.right, dr.right),
            std::min(clip.bottom, dr.bottom)};
    if (cl.left >= cl.right || cl.top >= cl.bottom) return;
    // Empty rectangles draw nothing, and the divisions by the destination size in StretchRows
    // never see zero.
    if (dr.right <= dr.left || dr.bottom <= dr.top || sr.right <= sr.left || sr.bottom <= sr.top) return;
    // An 8-bit index means the same colour on both sides only under the same palette; otherwise it
    // has to go through the table below.
    const bool samePalette = !src.format.IsPalettised() || src.palette == dst.palette;
    if (src.format == dst.format && samePalette) return StretchFrom(dst, dr, cl, src, sr, key, Identity{});
    // Direct formats with the same channel layout at different widths (24 and 32 bits) share values.
    if (!src.format.IsPalettised() && !dst.format.IsPalettised() &&
        src.format.RedMask() == dst.format.RedMask() && src.format.GreenMask() == dst.format.GreenMask() &&
        src.format.BlueMask() == dst.format.BlueMask())
        return StretchFrom(dst, dr, cl, src, sr, key, Identity{});
    // Each of the 256 possible values is converted once instead of once per pixel. The table lives
    // on the stack, which is enough because the copy finishes before this returns.
    if (src.format.Bits() == 8) {
        std::uint32_t table[256];
        for (std::uint32_t v = 0; v < 256; ++v)
            table[v] = dst.RawOf(src.ColorOf(v));
        return StretchFrom(dst, dr, cl, src, sr, key, Lookup{table});
    }
    // This table is chosen from the two formats alone, so it cannot take a destination palette
    // into account; palettised destinations go to the per-pixel conversion.
    if (src.format.Bits() == 16 && !dst.format.IsPalettised())
        return StretchFrom(dst, dr, cl, src, sr, key, Lookup{SixteenBitConversion(src.format, dst.format)});
    return StretchFrom(dst, dr, cl, src, sr, key, Generic{&src, &dst});
}

}  // namespace plat::ddraw
