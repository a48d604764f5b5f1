// Shared set-up of the graphics tests: a SimHost, the game's window with its 300 x 200 picture box, and
// helpers to read and write surface pixels without going through the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "graphics/Dx7DDrawSupport.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/Errors.h"
#include "support/error_of.h"
#include "support/sim_fixture.h"

namespace gfxtest {

// Puts the module back as it is at program start.
inline void ResetGraphicsModule() {
    TerminateDirectDraw();
    DxRoot = nullptr;
    WindowClipper = nullptr;
    FullScreen = 0;
    TargetWindow = 0;
    SavedWindowRect = plat::RECT{};
    CursorHidden = 0;
    LastFrame = 0;
    FramePeriod = 0;
}

inline std::uint32_t RawAt(const DirectDrawSurface7& s, int x, int y) {
    return s.View().Raw(x, y);
}
inline void SetRawAt(const DirectDrawSurface7& s, int x, int y, std::uint32_t v) {
    s.View().SetRaw(x, y, v);
}

// Every pixel of a surface from a function of its position (raw values of the surface's format).
inline void Paint(const DirectDrawSurface7& s, const std::function<std::uint32_t(int, int)>& f) {
    const plat::PixelView v = s.View();
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            v.SetRaw(x, y, f(x, y) & v.format.ValueMask());
}

using zqtest::ErrorOf;

// The frame the form's canvas shows at picMain's client area, compared with BackBuffer.
inline ::testing::AssertionResult ShowsBackBuffer(plat::SimHost& sim, plat::POINT at, int w, int h) {
    const plat::PixelView back = BackBuffer.View();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t want = back.ColorOf(back.Raw(x, y));
            const std::uint32_t got = sim.PixelAt(at.x + x, at.y + y) & 0xFFFFFF;
            const std::uint32_t gotRef = plat::RGB((got >> 16) & 0xFF, (got >> 8) & 0xFF, got & 0xFF);
            if (gotRef != want)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << std::hex
                                                     << gotRef << ", frame has " << want;
        }
    return ::testing::AssertionSuccess();
}

// The game's window: a form with a client area of 415 x 225 and the picture box picMain at (0, 0),
// 304 x 204 with a 2-pixel border (client area 300 x 200). The display format is chosen per test.
// Host is SimHost or a test's own kind of it.
template <class Host = plat::SimHost>
class BasicGraphicsTest : public ::testing::Test {
  protected:
    void SetUp() override { MakeWindows(); }
    void TearDown() override { ResetGraphicsModule(); }

    Host& sim() { return sim_.host(); }

    void MakeWindows() {
        form = plat::CreateWindowHandle(0, 100, 80, 415 + 6, 225 + 25, plat::kFormFrame);
        plat::SetWindowVisible(form, true);
        pic = plat::CreateWindowHandle(form, 0, 0, 304, 204, plat::Frame{2, 2, 2, 2});
    }
    // Sets the display and DirectDraw up on picMain as the game does.
    void InitOn(int bits = 32, bool rgb555 = false) {
        sim().SetDisplay(plat::SimHost::DisplayOf(bits, rgb555));
        ASSERT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), -1);
    }
    // Where picMain's client area starts on the form's canvas.
    plat::POINT PicOnCanvas() { return plat::ClientOriginOnCanvas(pic); }

    zqtest::BasicScopedSimHost<Host> sim_;
    plat::HWND form = 0, pic = 0;
};
using GraphicsTest = BasicGraphicsTest<>;

}  // namespace gfxtest
