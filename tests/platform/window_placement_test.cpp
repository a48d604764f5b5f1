// Window placement with the platform's rules: outer and client rectangles, SetWindowPos flags, child
// and top-level windows, and the visible part of a client area.
#include <gtest/gtest.h>

#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

constexpr Frame kBorder2{2, 2, 2, 2};  // a picture box's single border

class PlacementTest : public zqtest::SimTest {
  protected:
    void SetUp() override {
        form = CreateWindowHandle(0, 100, 50, 415, 225, kFormFrame);
        pic = CreateWindowHandle(form, 0, 0, 304, 204, kBorder2);
        SetWindowVisible(form, true);
    }
    static RECT Rect(HWND h, bool client) {
        RECT r;
        EXPECT_TRUE(client ? GetClientRect(h, &r) : GetWindowRect(h, &r));
        return r;
    }
    HWND form = 0, pic = 0;
};

#define EXPECT_RECT(r, l, t, rr, b) \
    do {                            \
        RECT r_ = (r);              \
        EXPECT_EQ(r_.left, l);      \
        EXPECT_EQ(r_.top, t);       \
        EXPECT_EQ(r_.right, rr);    \
        EXPECT_EQ(r_.bottom, b);    \
    } while (0)

TEST_F(PlacementTest, FormAndChildRectangles) {
    EXPECT_RECT(Rect(form, false), 100, 50, 515, 275);
    EXPECT_RECT(Rect(form, true), 0, 0, 409, 200);
    // The picture box sits at the form's client origin (103, 72); its client area 2 pixels further in.
    EXPECT_RECT(Rect(pic, false), 103, 72, 407, 276);
    EXPECT_RECT(Rect(pic, true), 0, 0, 300, 200);
    POINT p{5, 6};
    ASSERT_TRUE(ClientToScreen(pic, &p));
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 80);
    EXPECT_EQ(GetParent(pic), form);
    EXPECT_EQ(GetParent(form), 0);
    EXPECT_EQ(TopLevelOf(pic), form);
    POINT o = ClientOriginOnCanvas(pic);
    EXPECT_EQ(o.x, 2);
    EXPECT_EQ(o.y, 2);
    // The host's window is the form's client area.
    EXPECT_EQ(sim().ClientWidth(), 409);
    EXPECT_EQ(sim().ClientHeight(), 200);
    int hx = 0, hy = 0;
    sim().WindowPosition(hx, hy);
    EXPECT_EQ(hx, 103);
    EXPECT_EQ(hy, 72);
}

TEST_F(PlacementTest, SizingAClientAreaTheDirectDrawWay) {
    // A 296 x 196 client area with a 2-pixel border grows by the border and keeps its place;
    // SWP_NOMOVE ignores the position given.
    ASSERT_TRUE(SetWindowPos(pic, 0, 7, 9, 300, 200, SWP_NOZORDER));
    EXPECT_RECT(Rect(pic, true), 0, 0, 296, 196);
    RECT saved = Rect(pic, false);
    RECT client = Rect(pic, true);
    int bw = saved.Width() - client.right, bh = saved.Height() - client.bottom;
    ASSERT_TRUE(SetWindowPos(pic, 0, 0, 0, 300 + bw, 200 + bh, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_RECT(Rect(pic, true), 0, 0, 300, 200);
    EXPECT_RECT(Rect(pic, false), saved.left, saved.top, saved.left + 304, saved.top + 204);
    // Already the right size: nothing changes.
    ASSERT_TRUE(SetWindowPos(pic, 0, 0, 0, 304, 204, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_RECT(Rect(pic, false), saved.left, saved.top, saved.left + 304, saved.top + 204);
}

TEST_F(PlacementTest, MovesAreRelativeToTheParentForAChildAndToTheScreenForTheForm) {
    ASSERT_TRUE(SetWindowPos(pic, 0, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_RECT(Rect(pic, false), 113, 92, 417, 296);
    // Restoring a top-level window's saved rectangle restores both its place and its size.
    RECT saved = Rect(form, false);
    ASSERT_TRUE(SetWindowPos(form, 0, 300, 200, 305, 224, SWP_NOZORDER));
    EXPECT_RECT(Rect(form, false), 300, 200, 605, 424);
    EXPECT_EQ(sim().ClientWidth(), 299);
    EXPECT_EQ(sim().ClientHeight(), 199);
    ASSERT_TRUE(SetWindowPos(form, 0, saved.left, saved.top, saved.Width(), saved.Height(), SWP_NOZORDER));
    EXPECT_RECT(Rect(form, false), 100, 50, 515, 275);
    EXPECT_EQ(CanvasOf(form).width, 409);
    EXPECT_EQ(CanvasOf(form).height, 200);
}

TEST_F(PlacementTest, TheFormFollowsTheHostWindowWhenTheUserMovesIt) {
    sim().SetWindowPosition(503, 472);
    EXPECT_RECT(Rect(form, false), 500, 450, 915, 675);
    EXPECT_RECT(Rect(pic, false), 503, 472, 807, 676);
}

TEST_F(PlacementTest, VisibleClientRects) {
    struct Case {
        const char* what;
        int formX, formY;
        bool formVisible, picVisible;
        std::vector<RECT> expected;
    };
    const Case cases[] = {
        // The picture box is 4 pixels taller than the form's client area: its bottom is cut off.
        {"fully on screen", 100, 50, true, true, {RECT{105, 74, 405, 272}}},
        {"form hidden", 100, 50, false, true, {}},
        {"child hidden", 100, 50, true, false, {}},
        {"off the left edge", -200, 50, true, true, {RECT{0, 74, 105, 272}}},
        {"below the screen", 100, 1000, true, true, {RECT{105, 1024, 405, 1080}}},
        {"wholly off screen", 3000, 50, true, true, {}},
    };
    for (const Case& c : cases) {
        SetWindowPos(form, 0, c.formX, c.formY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowVisible(form, c.formVisible);
        SetWindowVisible(pic, c.picVisible);
        std::vector<RECT> got = VisibleClientRects(pic);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].left, c.expected[i].left) << c.what;
            EXPECT_EQ(got[i].top, c.expected[i].top) << c.what;
            EXPECT_EQ(got[i].right, c.expected[i].right) << c.what;
            EXPECT_EQ(got[i].bottom, c.expected[i].bottom) << c.what;
        }
    }
}

TEST_F(PlacementTest, AChildIsCutToItsParentsClientArea) {
    // Grown past the form's client area (409 x 200), the picture box shows only the part inside it.
    SetWindowPos(pic, 0, 300, 100, 304, 204, SWP_NOZORDER);
    std::vector<RECT> got = VisibleClientRects(pic);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].left, 103 + 302);
    EXPECT_EQ(got[0].top, 72 + 102);
    EXPECT_EQ(got[0].right, 103 + 409);
    EXPECT_EQ(got[0].bottom, 72 + 200);
}

TEST_F(PlacementTest, HandlesThatAreGone) {
    HWND movie = CreateWindowHandle(pic, 0, 0, 300, 200, Frame{});
    DestroyWindowHandle(pic);  // takes its children along
    RECT r;
    for (HWND h : {pic, movie, HWND{0}, HWND{12345}}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_FALSE(GetClientRect(h, &r));
        EXPECT_FALSE(SetWindowPos(h, 0, 0, 0, 1, 1, SWP_NOZORDER));
        EXPECT_TRUE(VisibleClientRects(h).empty());
        EXPECT_EQ(CanvasOf(h).pixels.size(), 0u);
    }
    EXPECT_EQ(CreateWindowHandle(12345, 0, 0, 1, 1, Frame{}), 0);
}

TEST_F(PlacementTest, NegativeSizesBecomeEmptyAndFramesNeverGoNegative) {
    ASSERT_TRUE(SetWindowPos(pic, 0, 0, 0, -5, 3, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_RECT(Rect(pic, false), 103, 72, 103, 75);
    EXPECT_RECT(Rect(pic, true), 0, 0, 0, 0);
    EXPECT_TRUE(VisibleClientRects(pic).empty());
}

}  // namespace
