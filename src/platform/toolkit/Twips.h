// Twips, the unit the form and its controls are laid out in: 1/1440 inch, 15 to a pixel.
//
// The game's coordinates are fixed at 96 dots per inch; a high-DPI host scales the whole window
// itself, so the conversion never depends on the display.
#pragma once

namespace plat {

constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, to the nearest pixel (6250 twips are about 417 pixels).
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

}  // namespace plat
