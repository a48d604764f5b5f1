// The window toolkit: forms, their persistent drawing, controls on the canvas, the list box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Form.h"
#include "platform/toolkit/Twips.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

// A small form like the game's: a bordered picture box, a label, a list box and a hidden image.
class TestForm : public Form {
  public:
    TestForm()
        : Form(6225, 3375),
          pic(0, 0, 4560, 3060),
          label(4680, 840, 735, 165, "残り弾数"),
          list(4650, 1680, 1485, 1320),
          image(5040, 3120, 1020, 960) {
        AddControl(pic);
        AddControl(label);
        AddControl(list);
        AddControl(image);
        label.SetBackColor(kBlack);
        label.SetForeColor(kWhite);
        list.SetBackColor(kBlack);
        list.SetForeColor(kWhite);
        image.SetVisible(false);
    }
    ~TestForm() override { Unload(); }
    PictureBox pic;
    Label label;
    ListBox list;
    Image image;
};

Picture Solid(int w, int h, std::uint32_t xrgb) {
    auto bmp = Bitmap::Create(w, h);
    std::fill(bmp->Pixels(), bmp->Pixels() + static_cast<std::size_t>(w) * h, xrgb);
    return Picture(bmp);
}

std::uint32_t CanvasPixel(Form& f, int x, int y) {
    const Canvas& c = CanvasOf(f.hWnd());
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0xFF000000;  // off the canvas
    return c.pixels[static_cast<std::size_t>(y) * c.width + x] & 0xFFFFFF;
}

// How many pixels of a rectangle of the canvas have exactly this colour.
int CountColour(Form& f, const RECT& r, std::uint32_t xrgb) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += CanvasPixel(f, x, y) == xrgb;
    return n;
}

class ToolkitTest : public zqtest::SimTest {};

}  // namespace

TEST(Twips, GameSizesGivePixelsAndClientAreas) {
    struct Case {
        int w, h;    // twips, outer
        int pw, ph;  // pixels, outer
        int cw, ch;  // client area
    } cases[] = {
        {6225, 3375, 415, 225, 409, 200},  // title and mini-games
        {6250, 3425, 417, 228, 411, 203},  // story
        {4575, 3360, 305, 224, 299, 199},  // mini-game over
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwipsToPixels(c.w), c.pw) << c.w;
        EXPECT_EQ(TwipsToPixels(c.h), c.ph) << c.h;
        EXPECT_EQ(c.pw - kFormFrame.left - kFormFrame.right, c.cw);
        EXPECT_EQ(c.ph - kFormFrame.top - kFormFrame.bottom, c.ch);
    }
}

TEST_F(ToolkitTest, ShownFormGivesHostItsClientSizeAndCaption) {
    TestForm f;
    f.SetCaption("ZorvekQR");
    f.Show();
    EXPECT_TRUE(sim().WindowVisible());
    EXPECT_EQ(sim().ClientWidth(), 409);
    EXPECT_EQ(sim().ClientHeight(), 200);
    EXPECT_EQ(sim().Title(), "ZorvekQR");
    // Labels and lists take the form's font, a 9-point gothic; the picture box keeps its own.
    EXPECT_EQ(f.Font(), kFormFont);
    EXPECT_EQ(f.Font().PixelSize(), 12);
    EXPECT_EQ(f.label.Font(), kFormFont);
    EXPECT_EQ(f.list.Font(), kFormFont);
    EXPECT_DOUBLE_EQ(f.pic.FontSize(), 9.75);
    f.SetHeight(3425);
    f.SetWidth(6250);
    EXPECT_EQ(sim().ClientWidth(), 411);
    EXPECT_EQ(sim().ClientHeight(), 203);
    EXPECT_EQ(f.Width(), 6250);
    EXPECT_EQ(f.ScaleWidth(), 411);
}

TEST_F(ToolkitTest, FormDrawingPersistsUnderLabelsButNotOverWindowedControls) {
    TestForm f;
    f.Show();
    // What DirectDraw would present into the picture box's client area. On the title the form's
    // client area is 200 rows high, so the picture box's bottom border and last two rows lie
    // below it.
    const PixelView client = f.pic.ClientView();
    ASSERT_TRUE(client.Valid());
    EXPECT_EQ(client.width, 300);
    EXPECT_EQ(client.height, 198);
    EXPECT_EQ(f.pic.ScaleWidth(), 300);
    EXPECT_EQ(f.pic.ScaleHeight(), 200) << "the drawing scale is the whole client area";
    FillBlock(client, 0, 0, 300, 200, 0x0000FF);

    // The form paints all over itself.
    f.PaintPicture(Solid(409, 200, 0x00FF00), 0, 0, 409, 200);
    const RECT picClient = f.pic.ClientBounds();
    EXPECT_EQ(picClient.Width(), 300);
    EXPECT_EQ(picClient.Height(), 200);
    EXPECT_EQ(CountColour(f, picClient, 0x0000FF), 300 * 198)
        << "the form's drawing stays under the picture box";
    const RECT lb = f.label.Bounds();
    EXPECT_EQ(CountColour(f, lb, 0x00FF00), 0) << "a label lies over the form's drawing";
    EXPECT_EQ(CanvasPixel(f, 305, 5), 0x00FF00u);

    // Hiding the label shows the drawing it covered; showing it again covers it.
    f.label.SetVisible(false);
    EXPECT_EQ(CountColour(f, lb, 0x00FF00), lb.Width() * lb.Height());
    f.label.SetVisible(true);
    EXPECT_EQ(CountColour(f, lb, 0x00FF00), 0);
}

TEST_F(ToolkitTest, PaintPictureCopiesThePartAskedFor) {
    TestForm f;
    f.Show();
    // Left half white, right half red: copy 10 x 5 pixels from the red half onto (304, 5).
    auto bmp = Bitmap::Create(40, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            bmp->Row(y)[x] = x < 20 ? 0xFFFFFF : 0xFF0000;
    f.PaintPicture(Picture(bmp), 304, 5, 10, 5, 20, 0, 10, 5);
    EXPECT_EQ(CountColour(f, RECT{304, 5, 314, 10}, 0xFF0000), 50);
    EXPECT_EQ(CountColour(f, RECT{304, 4, 315, 11}, 0xFFFFFF), 0);
    EXPECT_EQ(CanvasPixel(f, 314, 5), 0u);
}

TEST_F(ToolkitTest, PrintDrawsOnlyTheGlyphsAndMovesToTheNextLine) {
    TestForm f;
    f.Show();
    f.PaintPicture(Solid(100, 30, 0x808080), 304, 5, 100, 30);
    f.SetForeColor(kRed);
    f.SetCurrentX(320);
    f.SetCurrentY(15);
    f.Print(" 100");
    EXPECT_FLOAT_EQ(f.CurrentX(), 0);
    EXPECT_FLOAT_EQ(f.CurrentY(), 15.0f + static_cast<float>(TextRenderer::LineHeight(f.Font())));
    const RECT gauge{304, 5, 404, 35};
    const int red = CountColour(f, gauge, 0xFF0000);
    const int grey = CountColour(f, gauge, 0x808080);
    EXPECT_GT(red, 0);
    EXPECT_EQ(red + grey, 100 * 30) << "no background behind the text";
    EXPECT_FLOAT_EQ(f.TextWidth(" 100"), static_cast<float>(TextRenderer::Width(" 100", f.Font())));
}

TEST_F(ToolkitTest, FontSizeSnapsToWholePixelsAndShowsInMeasures) {
    TestForm f;
    f.pic.SetFontSize(10);
    EXPECT_DOUBLE_EQ(f.pic.FontSize(), 9.75);
    const float small = f.pic.TextWidth("ZorvekQR");
    f.pic.SetFontSize(20);
    EXPECT_DOUBLE_EQ(f.pic.Font().sizePt, 20.25);
    EXPECT_GT(f.pic.TextWidth("ZorvekQR"), small * 1.5f);
}

TEST_F(ToolkitTest, PictureBoxBlackOutThroughItsDeviceContext) {
    TestForm f;
    f.Show();
    FillBlock(f.pic.ClientView(), 0, 0, 300, 200, 0xFFFFFF);
    ASSERT_TRUE(BitBlt(f.pic.hDC(), 20, 40, 49, 150, 0, 0, 0, BLACKNESS));
    const RECT c = f.pic.ClientBounds();
    const RECT shown{c.left, c.top, c.right, 200};  // the rows the title's window shows
    EXPECT_EQ(CountColour(f, RECT{c.left + 20, c.top + 40, c.left + 69, c.top + 190}, 0), 49 * 150);
    EXPECT_EQ(CountColour(f, shown, 0xFFFFFF), 300 * 198 - 49 * 150);
    f.pic.SetBackColor(kBlack);
    f.pic.Cls();
    EXPECT_EQ(CountColour(f, shown, 0), 300 * 198);
}

TEST_F(ToolkitTest, ShrinkingAndGrowingKeepsThePlayArea) {
    TestForm f;
    f.Show();
    FillBlock(f.pic.ClientView(), 0, 0, 300, 200, 0x0000FF);
    f.SetWidth(4575);
    f.SetHeight(3360);
    EXPECT_EQ(sim().ClientWidth(), 299);
    f.SetHeight(3375);
    f.SetWidth(6225);
    const RECT c = f.pic.ClientBounds();
    // What was still shown in the small window is kept; the side panel is painted again.
    EXPECT_EQ(CountColour(f, RECT{c.left, c.top, 297, 197}, 0x0000FF), (297 - c.left) * (197 - c.top));
    EXPECT_EQ(CountColour(f, f.label.Bounds(), 0x0000FF), 0);
}

// ---- list box ----

TEST_F(ToolkitTest, ListKeepsOrderAndDuplicatesAndTracksTheSelection) {
    TestForm f;
    f.Show();
    ListBox& l = f.list;
    for (const char* s : {"救急パック", "カードキー", "救急パック", "Pu燃料"})
        l.AddItem(s);
    ASSERT_EQ(l.ListCount(), 4);
    EXPECT_EQ(l.List(0), "救急パック");
    EXPECT_EQ(l.List(2), "救急パック");
    EXPECT_EQ(l.List(4), "");
    EXPECT_EQ(l.List(-1), "");
    EXPECT_EQ(l.ListIndex(), -1);

    l.SetListIndex(3);
    l.RemoveItem(0);  // an entry above the selection: the selection moves up with its entry
    EXPECT_EQ(l.ListIndex(), 2);
    EXPECT_EQ(l.List(l.ListIndex()), "Pu燃料");
    l.RemoveItem(2);  // the selected entry itself
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(l.ListCount(), 2);

    l.SetList(0, "古いカードキー");
    EXPECT_EQ(l.List(0), "古いカードキー");

    for (int bad : {-1, 2}) {
        try {
            l.RemoveItem(bad);
            ADD_FAILURE() << "RemoveItem(" << bad << ") did not fail";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 5);
        }
    }
    l.Clear();
    EXPECT_EQ(l.ListCount(), 0);
    EXPECT_EQ(l.ListIndex(), -1);
}

TEST_F(ToolkitTest, ClicksSelectAndDoubleClicksUseTheEntryUnderThePointer) {
    TestForm f;
    f.Show();
    ListBox& l = f.list;
    for (const char* s : {"a", "b", "c"})
        l.AddItem(s);
    std::vector<int> used;
    l.OnDblClick = [&] { used.push_back(l.ListIndex()); };
    Handlers().onMouse = [&](int type, int x, int y, int button) { f.RouteMouse(type, x, y, button); };

    const RECT b = l.Bounds();
    const int row = TextRenderer::LineHeight(Font{});
    auto at = [&](int entry) { return b.top + 2 + entry * row + row / 2; };
    auto post = [&](HostEvent::Type t, int y) { sim().Post(HostEvent{t, {}, b.left + 10, y, 1, -1}); };

    post(HostEvent::Type::MouseDown, at(1));
    DoEvents();
    EXPECT_EQ(l.ListIndex(), 1);
    EXPECT_TRUE(used.empty());

    post(HostEvent::Type::MouseDoubleClick, at(2));
    DoEvents();
    EXPECT_EQ(used, std::vector<int>{2});

    // Below the last entry nothing is selected or used.
    post(HostEvent::Type::MouseDoubleClick, at(5));
    DoEvents();
    EXPECT_EQ(used, std::vector<int>{2});
    EXPECT_EQ(l.ListIndex(), 2);

    // A scripted double-click on an entry, and on none.
    l.DoubleClickEntry(0);
    l.DoubleClickEntry(7);
    EXPECT_EQ(used, (std::vector<int>{2, 0}));
}

TEST_F(ToolkitTest, OverflowingListScrolls) {
    TestForm f;
    f.Show();
    ListBox& l = f.list;
    const int rows = l.VisibleRows();
    ASSERT_GE(rows, 3);
    for (int i = 0; i < rows; ++i)
        l.AddItem(std::string("x").append(std::to_string(i)));  // not "x" + ...: GCC 12's false -Wrestrict
    const RECT b = l.Bounds();
    // No scroll bar yet: the right edge of the entries' area is the list's background.
    EXPECT_EQ(CountColour(f, RECT{b.right - 10, b.top + 4, b.right - 4, b.top + 8}, 0), 24);
    l.AddItem("last");
    EXPECT_EQ(CountColour(f, RECT{b.right - 10, b.top + 4, b.right - 4, b.top + 8}, 0), 0)
        << "scroll bar shown";

    // Selecting the last entry brings it into view; the down arrow stops at the end.
    l.SetListIndex(rows);
    EXPECT_EQ(l.TopIndex(), 1);
    Handlers().onMouse = [&](int type, int x, int y, int button) { f.RouteMouse(type, x, y, button); };
    sim().Post(HostEvent{HostEvent::Type::MouseDown, {}, b.right - 8, b.top + 6, 1, -1});  // up arrow
    DoEvents();
    EXPECT_EQ(l.TopIndex(), 0);
    for (int i = 0; i < 3; ++i)
        sim().Post(HostEvent{HostEvent::Type::MouseDown, {}, b.right - 8, b.bottom - 6, 1, -1});
    DoEvents();
    EXPECT_EQ(l.TopIndex(), 1);
}

TEST_F(ToolkitTest, HiddenListLeavesTheFormsBackgroundAndIgnoresClicks) {
    TestForm f;
    f.Show();
    f.list.AddItem("救急パック");
    int used = 0;
    f.list.OnDblClick = [&] { ++used; };
    f.list.SetVisible(false);
    const RECT b = f.list.Bounds();
    EXPECT_EQ(CountColour(f, b, 0), b.Width() * b.Height());
    f.RouteMouse(static_cast<int>(HostEvent::Type::MouseDoubleClick), b.left + 10, b.top + 8, 1);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(f.list.ListIndex(), -1);
}
