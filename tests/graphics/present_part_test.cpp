// A frame shown 1:1 hands the host only the part of the canvas that changed; anything else that
// changed the canvas in the meantime makes it the whole canvas again.
#include <gtest/gtest.h>

#include <vector>

#include "graphics_fixture.h"

namespace {

// Notes each present the host is given: the part, or the whole canvas (w or h -1).
class PartHost : public plat::SimHost {
  public:
    std::vector<plat::PixelRect> given;
    void Present(const std::uint32_t* pixels, int w, int h, int pitch) override {
        if (!inPart_) given.push_back({0, 0, -1, -1});
        plat::SimHost::Present(pixels, w, h, pitch);
    }
    void PresentPart(const std::uint32_t* pixels, int w, int h, int pitch, int px, int py, int pw,
                     int ph) override {
        given.push_back({px, py, pw, ph});
        inPart_ = true;
        plat::SimHost::PresentPart(pixels, w, h, pitch, px, py, pw, ph);
        inPart_ = false;
    }

  private:
    bool inPart_ = false;
};

class PresentPartTest : public gfxtest::BasicGraphicsTest<PartHost> {
  protected:
    plat::PixelRect PresentAndTake() {
        sim().given.clear();
        PresentSurface(BackBuffer);
        EXPECT_EQ(sim().given.size(), 1u);
        return sim().given.empty() ? plat::PixelRect{-2, -2, -2, -2} : sim().given.back();
    }
    void Block(int x, int y, int w, int h, std::uint32_t raw) {
        const plat::PixelView v = BackBuffer.View();
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                v.SetRaw(i, j, raw);
    }
};

bool Same(const plat::PixelRect& a, const plat::PixelRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST_F(PresentPartTest, OnlyTheChangedPartOfAFrameReachesTheHost) {
    InitOn(32);
    gfxtest::Paint(BackBuffer,
                   [](int x, int y) { return static_cast<std::uint32_t>(x * 7919 + y * 104729); });
    PresentSurface(BackBuffer);  // the first frame: whatever the canvas held before
    const plat::POINT o = PicOnCanvas();
    const std::size_t frames = sim().Frames().size();
    Block(10, 20, 5, 4, 0x123456);
    EXPECT_TRUE(Same(PresentAndTake(), {o.x + 10, o.y + 20, 5, 4}));
    EXPECT_TRUE(gfxtest::ShowsBackBuffer(sim(), o, 300, 200));
    // Nothing changed: an empty part, but still a present (the frame is shown again).
    const plat::PixelRect none = PresentAndTake();
    EXPECT_TRUE(none.w == 0 || none.h == 0);
    EXPECT_EQ(sim().Frames().size(), frames + 2);
    // Something else drew on the canvas since: the whole canvas.
    plat::CanvasOf(form).dirty = true;
    Block(200, 150, 3, 3, 0x654321);
    EXPECT_TRUE(Same(PresentAndTake(), {0, 0, -1, -1}));
    EXPECT_TRUE(gfxtest::ShowsBackBuffer(sim(), o, 300, 200));
}

TEST_F(PresentPartTest, AFrameThatNeedsConvertingHandsOverItsWholeArea) {
    InitOn(16);
    PresentSurface(BackBuffer);
    const plat::POINT o = PicOnCanvas();
    Block(10, 20, 5, 4, 0x1234);
    EXPECT_TRUE(Same(PresentAndTake(), {o.x, o.y, 300, 200}));
    EXPECT_TRUE(gfxtest::ShowsBackBuffer(sim(), o, 300, 200));
}

}  // namespace
