// Fonts and text: the font description that controls hand around (the OLE font object of a form or
// picture box), and GDI-style text drawing on any pixel view.
//
// Text is drawn the way TextOut draws with a transparent background: one line, the top-left corner of
// the first character cell at the pen position, the glyphs' pixels in exactly the colour asked for
// (no smoothing), nothing behind them, cut to the view. Sizes are points at 96 dots per inch.
// "ＭＳ Ｐゴシック" and the other Japanese system faces are stood in for by the IPA gothic fonts, in the
// system faces' character cell (as tall as the em), so text sits where it sat on those faces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/Pixels.h"

namespace plat {

constexpr int ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128;

// A font as a control holds it. Copying it takes a snapshot, which is what a surface's SetFont keeps.
struct Font {
    std::string name = "ＭＳ Ｐゴシック";
    double sizePt = 9.75;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int charset = SHIFTJIS_CHARSET;

    // The em height in pixels: points at 96 dpi, to the nearest pixel (10 pt is 13 px).
    int PixelSize() const;
    // The size an OLE font reports after being set to `pt`: whole pixels back in points
    // (10 becomes 9.75, 20 becomes 20.25).
    static double SnapSize(double pt);

    bool operator==(const Font&) const = default;
};

struct TextMetrics {
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below it
    int height = 0;   // ascent + descent: the character cell's height and the line height
    int internalLeading = 0;
    int averageCharWidth = 0;
};

class TextRenderer {
  public:
    // Draws UTF-8 text at (x, y) in view coordinates in `color`; returns the advance in pixels.
    static int Draw(const PixelView& target, int x, int y, std::string_view utf8, COLORREF color,
                    const Font& font);
    // The advance of the text in pixels (GetTextExtentPoint's width; TextWidth in pixels).
    static int Width(std::string_view utf8, const Font& font);
    static TextMetrics Metrics(const Font& font);
    static int LineHeight(const Font& font) { return Metrics(font).height; }
    // The font file that stands in for a face name (for diagnostics and tests).
    static std::string FontFile(const Font& font);
};

}  // namespace plat
