// What a text screen must show: texts drawn alone on black in the play area's font, as XRGB pixels
// to hold against a presented back buffer. Text is drawn without smoothing, so a text drawn over
// itself looks as it does drawn once, and a screen matches its reference pixel for pixel.
//
//   const auto want = zqtest::TextsAlone(20, {{0, 0, "RESULTS", 0x0000FF}});
//   EXPECT_EQ(zqtest::Differing(zqtest::XrgbOf(BackBuffer), want, 0, 0, 300, 30), 0);
//
// Header only: it needs DirectDraw (graphics and platform), so only the game, window and content
// tests use it, while DirectDraw is up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Font.h"

namespace zqtest {

struct TextAt {
    int x = 0, y = 0;
    std::string text;
    std::uint32_t color = 0xFFFFFF;  // COLORREF
};

// A surface as 300 x 200 XRGB pixels (empty when it is not a 300 x 200 surface).
inline std::vector<std::uint32_t> XrgbOf(const DirectDrawSurface7& surface) {
    std::vector<std::uint32_t> out;
    const plat::PixelView v = surface.View();
    if (!v.Valid() || v.width != 300 || v.height != 200) return out;
    out.resize(300 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const std::uint32_t c = v.ColorOf(v.Raw(x, y)) & 0xFFFFFF;  // COLORREF
            out[static_cast<std::size_t>(y) * 300 + x] =
                ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
    return out;
}

// `texts` drawn in order on `surface` (300 x 200) in picMain's font at `points`; what it then holds.
inline std::vector<std::uint32_t> TextsOn(const DirectDrawSurface7& surface, double points,
                                          const std::vector<TextAt>& texts) {
    plat::Font font;
    font.sizePt = plat::Font::SnapSize(points);
    surface.SetFont(font);
    for (const TextAt& t : texts) {
        surface.SetForeColor(static_cast<std::int32_t>(t.color));
        surface.DrawText(t.x, t.y, t.text, 0);
    }
    return XrgbOf(surface);
}

// A black 300 x 200 surface, to build a reference on.
inline DirectDrawSurface7 BlackSurface() {
    const DirectDrawSurface7 s = CreateOffscreenSurface(300, 200, 0);
    FillSurface(s, ColorToPixel(0));
    return s;
}

// `texts` drawn alone on black.
inline std::vector<std::uint32_t> TextsAlone(double points, const std::vector<TextAt>& texts) {
    return TextsOn(BlackSurface(), points, texts);
}

// Pixels of the rectangle x0..x1-1, y0..y1-1 where two 300 x 200 pictures differ (all of them when
// either is missing).
inline int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int y0,
                     int x1, int y1) {
    if (a.size() != 300 * 200 || b.size() != 300 * 200) return (x1 - x0) * (y1 - y0);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += a[static_cast<std::size_t>(y) * 300 + x] != b[static_cast<std::size_t>(y) * 300 + x];
    return n;
}

}  // namespace zqtest
