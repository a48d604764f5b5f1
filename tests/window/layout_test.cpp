// The game window's layout: the controls where the game expects them, the side panel filling the
// title window's client area exactly.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/toolkit/Twips.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

class WindowLayout : public zqtest::SimTest {};

// White pixels of a text drawn in white on black with nothing to cut it.
int InkOf(const std::string& text, const Font& font) {
    auto bmp = Bitmap::Create(200, 60);
    const PixelView v = bmp->View();
    FillBlock(v, 0, 0, 200, 60, v.RawOf(kBlack));
    TextRenderer::Draw(v, 0, 0, text, kWhite, font);
    int n = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            n += v.RawOf(kWhite) == bmp->Row(y)[x];
    return n;
}

// White pixels of the window's canvas within `r`.
int InkIn(const RECT& r) {
    const Canvas& c = CanvasOf(frmMain.hWnd());
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += (c.pixels[static_cast<std::size_t>(y) * c.width + x] & 0xFFFFFF) == 0xFFFFFF;
    return n;
}

}  // namespace

TEST_F(WindowLayout, ControlsSitWhereTheGameDrawsAndThePanelFillsTheClientArea) {
    // The form is a global shared between tests, so it is reset before loading to start from its
    // design-time state.
    frmMain.Reset();
    frmMain.Load();
    struct Case {
        const char* name;
        const Control& control;
        // Left, top, right and bottom, with right and bottom exclusive: the list spans 310 to 409
        // and is 99 pixels wide.
        RECT pixels;
    } cases[] = {
        {"picMain", frmMain.picMain, {0, 0, 304, 204}},
        {"Label3", frmMain.Label3, {312, 56, 361, 67}},
        {"lblGunLimit", frmMain.lblGunLimit, {310, 72, 409, 89}},
        {"Label2", frmMain.Label2, {312, 96, 345, 106}},
        {"lstItem", frmMain.lstItem, {310, 112, 409, 200}},
    };
    for (const Case& c : cases) {
        const RECT b = c.control.Bounds();
        EXPECT_EQ(b.left, c.pixels.left) << c.name;
        EXPECT_EQ(b.top, c.pixels.top) << c.name;
        EXPECT_EQ(b.right, c.pixels.right) << c.name;
        EXPECT_EQ(b.bottom, c.pixels.bottom) << c.name;
    }
    // The play area: 300 x 200 inside its border, right of it the health gauge at (304, 5).
    const RECT play = frmMain.picMain.ClientBounds();
    // Four pixels less each way than the outer 304 x 204, which is what the border takes.
    EXPECT_EQ(play.Width(), 300);
    EXPECT_EQ(play.Height(), 200);
    EXPECT_EQ(frmMain.ClientWidth(), 409);
    // The list's bottom edge sets this height; picMain's outer edge at 204 reaches four pixels
    // beyond it.
    EXPECT_EQ(frmMain.ClientHeight(), 200);
    EXPECT_EQ(frmMain.lstItem.Bounds().right, frmMain.ClientWidth());
    EXPECT_EQ(frmMain.lstItem.Bounds().bottom, frmMain.ClientHeight());

    EXPECT_EQ(frmMain.Caption(), "ZorvekQR");
    EXPECT_EQ(frmMain.Label3.Caption(), "残り弾数");
    EXPECT_EQ(frmMain.Label2.Caption(), "ITEM:");
    EXPECT_EQ(frmMain.lblGunLimit.BorderStyle(), vbFixedSingle);
    EXPECT_FALSE(frmMain.imgBack.Visible());
    EXPECT_FALSE(frmMain.imgItem.Visible());
    // The hidden control still has to carry its picture at full size.
    EXPECT_EQ(frmMain.imgItem.Picture().Width(), 320);
    EXPECT_EQ(frmMain.imgItem.Picture().Height(), 137);
    // Both timers have their intervals from the start but stay off until play enables them. At 100
    // ms a tick, the spark's two frames last about 200 ms.
    EXPECT_EQ(frmMain.Timer1.Interval(), 10000u);
    EXPECT_EQ(frmMain.Timer2.Interval(), 100u);
    EXPECT_FALSE(frmMain.Timer1.Enabled());
    EXPECT_FALSE(frmMain.Timer2.Enabled());
    EXPECT_EQ(frmMain.picMain.Font().name, "ＭＳ Ｐゴシック");
    EXPECT_DOUBLE_EQ(frmMain.picMain.FontSize(), 9.75);
    frmMain.Destroy();
}

TEST_F(WindowLayout, EveryCaptionAndListEntryShowsWhole) {
    frmMain.Reset();
    frmMain.Load();
    // The labels and the list take the form's font, the 9-point gothic their boxes were made for.
    for (const Font* f : {&frmMain.Label3.Font(), &frmMain.Label2.Font(), &frmMain.lblGunLimit.Font(),
                          &frmMain.lstItem.Font()}) {
        EXPECT_EQ(*f, frmMain.Font());
        EXPECT_EQ(f->PixelSize(), 12);
    }
    // Each caption: all its ink inside its box, none cut by the box's bottom or right edge.
    auto inner = [](const Label& l) {
        const RECT b = l.Bounds();
        return l.BorderStyle() == vbFixedSingle ? RECT{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2} : b;
    };
    for (Label* l : {&frmMain.Label3, &frmMain.Label2}) {
        const int ink = InkOf(l->Caption(), l->Font());
        EXPECT_GT(ink, 0);
        EXPECT_EQ(InkIn(inner(*l)), ink) << l->Caption();
    }
    for (const char* count : {"0", "50", "120", "9999"}) {
        frmMain.lblGunLimit.SetCaption(count);
        EXPECT_EQ(InkIn(inner(frmMain.lblGunLimit)), InkOf(count, frmMain.lblGunLimit.Font())) << count;
    }
    // Each inventory entry inside its row, in the first row and in the last one the list shows.
    ListBox& list = frmMain.lstItem;
    const RECT b = list.Bounds();
    const int rows = list.VisibleRows();
    const int rowHeight = (b.Height() - 4) / rows;
    for (const char* item :
         {"救急パック", "古いカードキー", "カードキー", "マスターキー", "Pu燃料", "胚サンプル"}) {
        for (int row : {0, rows - 1}) {
            list.Clear();
            for (int i = 0; i < row; ++i)
                list.AddItem("");
            list.AddItem(item);
            const int top = b.top + 2 + row * rowHeight;
            EXPECT_EQ(InkIn(RECT{b.left + 2, top, b.right - 2, top + rowHeight}), InkOf(item, list.Font()))
                << item << " in row " << row;
        }
    }
    list.Clear();
    frmMain.Destroy();
}
