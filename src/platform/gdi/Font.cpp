// Text on FreeType: glyphs are rendered as one-bit masks (no smoothing), so text pixels are exactly
// the colour asked for and frames with text compare exactly. Faces are found through fontconfig.
#include "platform/gdi/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace plat {
namespace {

// Draws and measures one line of UTF-8 text by turning a face name into a font file, file and size
// into a FreeType face, and each character into a one-bit mask. The process-wide FontCache keeps
// the result of all three steps and drops nothing. The TextRenderer methods take its lock first
// and hold it while they use what it hands out. Width and Draw add up the same cached advances, so
// a measured width matches what is drawn. When no face can be opened, they report zero sizes and
// draw nothing.
constexpr int kDpi = 96;
constexpr const char* kFallbackFile = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

// Lower case, without ASCII or full-width spaces, full-width Latin letters folded to ASCII.
std::string FoldName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // U+FF01..U+FF5E (full-width ASCII) are EF BC 81..EF BD 9E; U+3000 (ideographic space) E3 80 80.
        if (c == 0xEF && i + 2 < name.size()) {
            const unsigned char c1 = static_cast<unsigned char>(name[i + 1]),
                                c2 = static_cast<unsigned char>(name[i + 2]);
            // Ｍ is EF BC AD, which decodes to U+FF2D; taking off 0xFF01 and adding 0x21 gives
            // 0x4D, 'M', stored as 'm'.
            const int cp = ((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                const char a = static_cast<char>(cp - 0xFF01 + 0x21);
                out += static_cast<char>(a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a);
                i += 3;
                continue;
            }
        }
        if (c == 0xE3 && i + 2 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80 &&
            static_cast<unsigned char>(name[i + 2]) == 0x80) {
            i += 3;
            continue;
        }
        if (c == ' ') {
            ++i;
            continue;
        }
        // Bytes from 0x80 up are outside A..Z, so kana and kanji pass through byte by byte and
        // still compare equal to the table's keys.
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        ++i;
    }
    return out;
}

// The Japanese system faces and the IPA faces that stand in for them.
std::string StandInFamily(const std::string& name) {
    // Keys must be written as FoldName leaves them, in lower case and without spaces, or they can
    // never match: "ＭＳ Ｐゴシック" arrives here as "mspゴシック".
    static const std::pair<const char*, const char*> table[] = {
        {"mspゴシック", "IPAPGothic"}, {"mspgothic", "IPAPGothic"}, {"msuigothic", "IPAPGothic"},
        {"msゴシック", "IPAGothic"},   {"msgothic", "IPAGothic"},   {"msp明朝", "IPAPMincho"},
        {"mspmincho", "IPAPMincho"},   {"ms明朝", "IPAMincho"},     {"msmincho", "IPAMincho"},
    };
    const std::string folded = FoldName(name);
    for (const auto& [from, to] : table)
        if (folded == from) return to;
    // An empty result means the name is not a system face: Match then asks for the name itself,
    // and FileFor records that nothing is stood in for.
    return {};
}

// left runs from the pen to the mask's first column and top from the baseline up to its first row.
// A glyph that failed to load stays all zero, so it draws nothing.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0;
    int advance = 0;
    std::vector<std::uint8_t> mask;  // width * rows, 1 where the glyph has ink
};

// One face at one pixel size. The line offsets count downwards from the baseline, so strikeoutY is
// normally negative. Glyphs are keyed by glyph index, bold and italic.
struct SizedFace {
    FT_Face face = nullptr;
    TextMetrics metrics;
    int underlineY = 1, underlineThickness = 1, strikeoutY = 0;
    std::map<std::tuple<unsigned, bool, bool>, Glyph> glyphs;
};

class FontCache {
  public:
    static FontCache& Get() {
        static FontCache* cache = new FontCache;  // lives to the end, like the font files it maps
        return *cache;
    }

    // The cache's own methods do not take this lock; the caller must hold it before the first call
    // and until it is done with the returned face or glyph. It is not recursive, so code holding
    // it must not call TextRenderer.
    std::mutex lock;

    // The font file for a face name, and whether it stands in for a system face.
    const std::pair<std::string, bool>& FileFor(const std::string& name) {
        auto it = files_.find(name);
        if (it == files_.end())
            it = files_.emplace(name, std::make_pair(Match(name), !StandInFamily(name).empty())).first;
        return it->second;
    }

    // Bold and italic are left out of the key because GlyphFor makes them from the same upright
    // face. The returned pointer stays good as the map grows, since the map holds pointers. Null
    // is not cached, so the next call tries again.
    SizedFace* FaceFor(const Font& font) {
        const auto [file, standIn] = FileFor(font.name);
        // A size that rounds to 0 or below is drawn with an em of one pixel.
        const int px = std::max(1, font.PixelSize());
        // standIn belongs in the key: "IPAPGothic" and "MS PGothic" can lead to the same file at
        // the same size, yet Measure gives them different cells.
        auto key = std::make_tuple(file, px, standIn);
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second.get();
        auto sized = std::make_unique<SizedFace>();
        if (!library_ || FT_New_Face(library_, file.c_str(), 0, &sized->face) != 0) {
            if (!library_ || FT_New_Face(library_, kFallbackFile, 0, &sized->face) != 0) return nullptr;
        }
        // A width of 0 means the same as the height. The size must be set before Measure, which
        // may read the face's scaled metrics.
        FT_Set_Pixel_Sizes(sized->face, 0, static_cast<FT_UInt>(px));
        Measure(*sized, px, standIn);
        SizedFace* raw = sized.get();
        faces_[key] = std::move(sized);
        return raw;
    }

    const Glyph& GlyphFor(SizedFace& f, char32_t cp, bool bold, bool italic) {
        // Characters the face lacks all give index 0, so they share one cached glyph, the face's
        // own missing-character shape.
        const FT_UInt index = FT_Get_Char_Index(f.face, cp);
        auto key = std::make_tuple(static_cast<unsigned>(index), bold, italic);
        auto it = f.glyphs.find(key);
        if (it != f.glyphs.end()) return it->second;
        Glyph g;
        if (italic) {
            // 0x366A / 0x10000 is about 0.21, so a point 10 pixels above the baseline moves about
            // 2 pixels to the right.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees, as GDI slants
            FT_Set_Transform(f.face, &shear, nullptr);
        }
        // Bitmaps embedded in the font are passed over because the shear works on outlines only;
        // with them, italic text could come out upright.
        if (FT_Load_Glyph(f.face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0 &&
            FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_MONO) == 0) {
            const FT_GlyphSlot slot = f.face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            // Advances are in 1/64 pixel; adding 32 rounds to the nearest pixel, so 480 (7.5
            // pixels) becomes 8.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            g.width = static_cast<int>(bm.width);
            g.rows = static_cast<int>(bm.rows);
            g.mask.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
            for (int y = 0; y < g.rows; ++y) {
                // Rows are stepped by pitch, as they may be padded. Pixels are packed eight to a
                // byte, leftmost in the top bit: x = 10 is bit 5 of byte 1.
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                for (int x = 0; x < g.width; ++x)
                    g.mask[static_cast<std::size_t>(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
        // The transform stays set on the shared face, so without this reset later upright glyphs
        // would be slanted too.
        if (italic) FT_Set_Transform(f.face, nullptr, nullptr);
        if (bold) {
            // GDI's synthetic bold: every column smeared one pixel to the right, one pixel wider.
            Glyph b = g;
            // The extra column gives the smear of the last column room. The advance grows as well,
            // so ten bold characters run ten pixels wider than ten regular ones.
            b.width = g.width + 1;
            b.advance = g.advance + 1;
            b.mask.assign(static_cast<std::size_t>(b.width) * b.rows, 0);
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    if (g.mask[static_cast<std::size_t>(y) * g.width + x]) {
                        b.mask[static_cast<std::size_t>(y) * b.width + x] = 1;
                        b.mask[static_cast<std::size_t>(y) * b.width + x + 1] = 1;
                    }
            g = std::move(b);
        }
        // Map entries do not move when others are added, so the reference outlives later
        // insertions.
        return f.glyphs.emplace(key, std::move(g)).first->second;
    }

  private:
    FontCache() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }

    static std::string Match(const std::string& name) {
        std::string family = StandInFamily(name);
        if (family.empty()) family = name.empty() ? "IPAPGothic" : name;
        std::string file;
        static const bool fontconfigReady = [] {
            if (!FcInit()) return false;
            // Fontconfig keeps state that only FcFini gives back; nothing asks it after exit.
            std::atexit(FcFini);
            return true;
        }();
        if (fontconfigReady) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            // A face that can show the game's Japanese text, when the one named is not there.
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAPGothic"));
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
            // Fontconfig needs both substitutions, in this order, before FcFontMatch is asked.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                FcChar8* path = nullptr;
                // The path belongs to the match, so it is copied before the match is destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                    file = reinterpret_cast<const char*>(path);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        // Covers fontconfig failing to start, finding nothing, or naming a file this process
        // cannot read.
        if (file.empty() || ::access(file.c_str(), R_OK) != 0) file = kFallbackFile;
        return file;
    }

    static void Measure(SizedFace& f, int px, bool standIn) {
        // Turns font design units into pixels: with 2048 units to the em at 12 pixels, 1024 units
        // become 6.
        const double scale = static_cast<double>(px) / f.face->units_per_EM;
        TextMetrics& m = f.metrics;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2))) {
            // GDI's cell: the Windows ascent and descent of the face.
            m.ascent = static_cast<int>(std::lround(os2->usWinAscent * scale));
            m.descent = static_cast<int>(std::lround(os2->usWinDescent * scale));
            m.averageCharWidth = static_cast<int>(std::lround(os2->xAvgCharWidth * scale));
            f.strikeoutY = -static_cast<int>(std::lround(os2->yStrikeoutPosition * scale));
        } else {
            m.ascent = static_cast<int>((f.face->size->metrics.ascender + 32) >> 6);
            // FreeType's descender is negative below the baseline, while TextMetrics counts
            // descent as positive.
            m.descent = static_cast<int>((-f.face->size->metrics.descender + 32) >> 6);
            m.averageCharWidth = px / 2;
            f.strikeoutY = -m.ascent / 3;
        }
        if (standIn) {
            // The Japanese system faces' cell is the em itself, 220/256 of it above the baseline
            // (a 9-point face is 12 pixels, 10 of them above). Texts and the controls' boxes were
            // laid out for it, so a stand-in keeps it: the IPA faces' own cell is a row taller.
            m.ascent = static_cast<int>(std::lround(px * 220.0 / 256.0));
            // Taking the rest instead of rounding separately keeps the height at exactly px: 13
            // pixels split into 11 and 2.
            m.descent = px - m.ascent;
        }
        m.height = m.ascent + m.descent;
        m.internalLeading = std::max(0, m.height - px);
        f.underlineY = std::max(1, static_cast<int>(std::lround(-f.face->underline_position * scale)));
        f.underlineThickness =
            std::max(1, static_cast<int>(std::lround(f.face->underline_thickness * scale)));
    }

    FT_Library library_ = nullptr;
    std::map<std::string, std::pair<std::string, bool>> files_;
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<SizedFace>> faces_;
};

// Next code point of UTF-8 text; broken sequences give U+FFFD and move on by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; 0 marks a stray continuation byte or an impossible lead. The
    // caller must ensure i is inside the text.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits. ゴ is E3 82 B4: 3, then 2, then 0x34, which join to
    // U+30B4.
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so a good character right after a broken one is still
            // read.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    return cp;
}

}  // namespace

int Font::PixelSize() const {
    return static_cast<int>(std::lround(sizePt * kDpi / 72.0));
}

// Rounds as PixelSize does, so snapping leaves the pixel size alone: 10 points and the snapped
// 9.75 are both 13 pixels.
double Font::SnapSize(double pt) {
    return std::lround(pt * kDpi / 72.0) * 72.0 / kDpi;
}

TextMetrics TextRenderer::Metrics(const Font& font) {
    FontCache& cache = FontCache::Get();
    std::lock_guard<std::mutex> g(cache.lock);
    SizedFace* f = cache.FaceFor(font);
    return f ? f->metrics : TextMetrics{};
}

std::string TextRenderer::FontFile(const Font& font) {
    FontCache& cache = FontCache::Get();
    std::lock_guard<std::mutex> g(cache.lock);
    return cache.FileFor(font.name).first;
}

int TextRenderer::Width(std::string_view utf8, const Font& font) {
    FontCache& cache = FontCache::Get();
    std::lock_guard<std::mutex> g(cache.lock);
    SizedFace* f = cache.FaceFor(font);
    if (!f) return 0;
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();)
        width += cache.GlyphFor(*f, NextCodePoint(utf8, i), font.bold, font.italic).advance;
    return width;
}

int TextRenderer::Draw(const PixelView& target, int x, int y, std::string_view utf8, COLORREF color,
                       const Font& font) {
    FontCache& cache = FontCache::Get();
    std::lock_guard<std::mutex> g(cache.lock);
    SizedFace* f = cache.FaceFor(font);
    if (!f) return 0;
    // An invalid view draws nothing, but the pen still moves and the full advance is returned.
    const bool visible = target.Valid();
    const std::uint32_t raw = visible ? target.RawOf(color & 0xFFFFFF) : 0;
    // y is the top of the character cell, while glyphs are placed from the baseline.
    const int baseline = y + f->metrics.ascent;
    int pen = x;
    bool drew = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph& glyph = cache.GlyphFor(*f, NextCodePoint(utf8, i), font.bold, font.italic);
        if (visible) {
            const int gx = pen + glyph.left, gy = baseline - glyph.top;
            // Skip glyphs wholly outside the view.
            if (gx < target.width && gy < target.height && gx + glyph.width > 0 && gy + glyph.rows > 0) {
                for (int row = 0; row < glyph.rows; ++row) {
                    const int py = gy + row;
                    if (py < 0 || py >= target.height) continue;
                    const std::uint8_t* m = glyph.mask.data() + static_cast<std::size_t>(row) * glyph.width;
                    for (int col = 0; col < glyph.width; ++col) {
                        const int px = gx + col;
                        if (m[col] && px >= 0 && px < target.width) {
                            target.SetRaw(px, py, raw);
                            drew = true;
                        }
                    }
                }
            }
        }
        pen += glyph.advance;
    }
    if (visible && (font.underline || font.strikethrough)) {
        auto line = [&](int top, int thickness) {
            // The line spans the whole advance, spaces included, not just the inked part.
            FillBlock(target, x, top, pen - x, thickness, raw);
            drew = true;
        };
        // underlineY is at least 1, so the line starts no higher than the first row below the
        // baseline.
        if (font.underline) line(baseline + f->underlineY - 1, f->underlineThickness);
        if (font.strikethrough) line(baseline + f->strikeoutY, f->underlineThickness);
    }
    // Marked once after all drawing, so text wholly outside the view, with no underline or
    // strikethrough, does not make the canvas be shown again.
    if (drew) target.MarkDirty();
    return pen - x;
}

}  // namespace plat
