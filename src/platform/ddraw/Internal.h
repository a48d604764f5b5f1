// The objects behind the DirectDraw handles. Internal to src/platform/ddraw.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw/DirectDraw.h"
#include "platform/runtime/Errors.h"

namespace plat::ddraw {

// A refused platform call: the result code travels as the error number.
[[noreturn]] void Fail(HRESULT hr, const char* what);

struct RootImpl {};

struct PaletteImpl {
    Palette256 entries{};
    std::weak_ptr<SurfaceImpl> shownBy;  // the full-screen front buffer it colours, if any
};

struct ClipperImpl {
    HWND window = 0;
};

// What a DirectDraw object and its surfaces share: the display and the cooperative level.
struct DeviceState {
    PixelFormat desktopFormat;  // the host's display when this object was made
    int screenWidth = 0, screenHeight = 0;
    bool cooperativeSet = false;
    bool exclusive = false;
    HWND cooperativeWindow = 0;
    bool modeSet = false;
    int modeWidth = 0, modeHeight = 0;
    PixelFormat modeFormat;
    std::weak_ptr<SurfaceImpl> primary;

    PixelFormat SurfaceFormat() const { return modeSet ? modeFormat : desktopFormat; }
    // Shows the desktop (the window's canvas) again after full-screen output.
    void ShowDesktop() const;
};

// The DirectDraw object as the program holds it. Releasing the last handle gives up exclusive mode and
// the display mode, even while surfaces made from it live on.
struct DrawImpl {
    ~DrawImpl();
    std::shared_ptr<DeviceState> state = std::make_shared<DeviceState>();
};

struct SurfaceImpl : DcTarget, std::enable_shared_from_this<SurfaceImpl> {
    enum class Kind {
        Plain,            // off-screen
        WindowedPrimary,  // the screen seen through the desktop: no pixels of its own
        FrontBuffer,      // full-screen primary (with its flip chain)
        BackBuffer,       // in a flip chain
    };
    ~SurfaceImpl() override;

    Kind kind = Kind::Plain;
    std::shared_ptr<DeviceState> owner;
    int width = 0, height = 0;
    PixelFormat format;
    std::uint32_t caps = 0;
    std::vector<std::uint32_t> store;  // rows of `pitch` bytes
    std::ptrdiff_t pitch = 0;
    std::size_t videoBytes = 0;

    bool hasKey = false;
    DDCOLORKEY key;
    int locks = 0;
    HDC dc = 0;
    std::shared_ptr<ClipperImpl> clipper;
    std::shared_ptr<PaletteImpl> palette;

    COLORREF foreColor = 0;
    Font font;
    int textEndX = 0, textEndY = 0;

    std::vector<std::shared_ptr<SurfaceImpl>> chain;  // front buffer: its back buffers in order

    bool Busy() const { return locks > 0 || dc != 0; }
    bool HasPixels() const { return kind != Kind::WindowedPrimary; }
    RECT Bounds() const { return RECT{0, 0, width, height}; }
    PixelView View();
    PixelView DcView() override { return View(); }
    // Front buffer: puts what it holds on the display.
    void Show();
};

// Whole-surface rectangles, and "wholly inside".
inline RECT OrWhole(const RECT& r, int w, int h) {
    return (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) ? RECT{0, 0, w, h} : r;
}
inline bool Inside(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right && r.top < r.bottom;
}

}  // namespace plat::ddraw
