// DirectDraw set-up on a window, presentation, tear-down, the cursor, the vertical blank and the
// frame timer.
#include <gtest/gtest.h>

#include "graphics_fixture.h"
#include "platform/gdi/Cursor.h"
#include "platform/runtime/System.h"

using namespace plat;
using gfxtest::ErrorOf;
using gfxtest::GraphicsTest;

namespace {

// The rectangle includes the window's border, so a picture box with a 300 x 200 client area
// measures 304 x 204 here.
RECT WindowRectOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

class SetupTest : public GraphicsTest {};

TEST_F(SetupTest, PictureBoxOfTheRightSizeKeepsItAndGetsA300By200BackBuffer) {
    const RECT before = WindowRectOf(pic);
    // InitDirectDraw answers -1 for success and 0 for refusal. ASSERT stops the test at a refusal,
    // because the checks after it read objects that only a finished set-up makes.
    ASSERT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), -1);
    const RECT after = WindowRectOf(pic);
    // The picture box has a border of 2 pixels on each side: 300 + 2 + 2 = 304 wide and 200 + 2 +
    // 2 = 204 high.
    EXPECT_EQ(after.Width(), 304);
    EXPECT_EQ(after.Height(), 204);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_TRUE(DDraw);
    EXPECT_TRUE(PrimarySurface);
    EXPECT_EQ(GetSurfaceWidth(BackBuffer), 300);
    EXPECT_EQ(GetSurfaceHeight(BackBuffer), 200);
    EXPECT_EQ(WindowClipper.GetHWnd(), pic);
    EXPECT_EQ(PrimarySurface.GetClipper(), WindowClipper);
    EXPECT_EQ(TargetWindow, pic);
    EXPECT_EQ(FullScreen, 0);
    // SavedWindowRect holds the window as it was before set-up touched it, for the tear-down to
    // restore. Here both sizes agree, since the box needed no resizing.
    EXPECT_EQ(SavedWindowRect.Width(), 304);
}

TEST_F(SetupTest, SmallerClientAreaGrowsByItsBorderAndKeepsItsPlace) {
    // SetWindowPos takes outer sizes, so the client area ends up 4 pixels short in both
    // directions. Set-up has to widen the window from 300 to 304, not just accept that its outer
    // size matches the request.
    SetWindowPos(pic, 0, 7, 9, 300, 200, SWP_NOZORDER);  // client 296 x 196
    const RECT before = WindowRectOf(pic);
    ASSERT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), -1);
    const RECT after = WindowRectOf(pic);
    EXPECT_EQ(after.Width(), 304);
    EXPECT_EQ(after.Height(), 204);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    RECT client;
    // A client rectangle starts at (0, 0), so right and bottom are the client's width and height.
    GetClientRect(pic, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(SetupTest, SetUpEndsByPumpingTheMessagesOnceItIsComplete) {
    sim().SetDisplay(SimHost::DisplayOf(32));
    int runs = 0;
    bool sawItComplete = false;
    // The state is sampled inside the handler, at the moment the message is dispatched. Checking
    // after InitDirectDraw returns could not tell whether the pumping came before or after the
    // surfaces and the clipper were in place.
    Handlers().onListDoubleClick = [&](int) {
        ++runs;
        sawItComplete = DDraw && BackBuffer && PrimarySurface.GetClipper() == WindowClipper;
    };
    // The double click is only queued here; runs stays 0 until something pumps messages, and the
    // sole candidate before the check is InitDirectDraw itself.
    sim().DoubleClickList(0);
    ASSERT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), -1);
    EXPECT_EQ(runs, 1) << "the waiting message was handled inside the set-up";
    EXPECT_TRUE(sawItComplete);
    // A refused set-up returns at once, without pumping.
    sim().DoubleClickList(0);
    // The first set-up is still in force, so this one is refused. A count that stays at 1 shows
    // that the second double click is still waiting in the queue.
    EXPECT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(SetupTest, SecondInitWithoutTerminateFailsAndChangesNothing) {
    InitOn();
    // These copies are compared with the globals after the refused call. The comparison is by
    // identity, so a replaced object would show even if it had the same size and format.
    const DirectDraw7 dd = DDraw;
    const DirectDrawSurface7 back = BackBuffer, primary = PrimarySurface;
    const DirectDrawClipper clipper = WindowClipper;
    // The window is 100 wide while the refused call asks for 50, so a resize done before the
    // refusal would show in the width check at the end.
    const HWND other = CreateWindowHandle(form, 0, 0, 100, 100, Frame{});
    EXPECT_EQ(InitDirectDraw(other, 50, 50, 0, 8), 0);
    EXPECT_EQ(DDraw, dd);
    EXPECT_EQ(BackBuffer, back);
    EXPECT_EQ(PrimarySurface, primary);
    EXPECT_EQ(WindowClipper, clipper);
    EXPECT_EQ(TargetWindow, pic);
    EXPECT_EQ(WindowRectOf(other).Width(), 100);
}

TEST_F(SetupTest, RestartMakesNewObjectsAndOldSurfacesStayUsable) {
    InitOn();
    const DirectDrawSurface7 oldBack = BackBuffer;
    const DirectDrawSurface7 sheet = CreateOffscreenSurface(20, 20, 0);
    const DirectDrawClipper oldClipper = WindowClipper;

    TerminateDirectDraw();
    EXPECT_FALSE(DDraw);
    EXPECT_FALSE(PrimarySurface);
    EXPECT_FALSE(BackBuffer);
    EXPECT_EQ(WindowClipper, oldClipper);  // left in place until the next set-up
    EXPECT_EQ(FillSurface(sheet, 0), 0);   // a surface made before is still an object

    // This second set-up is accepted because TerminateDirectDraw emptied DDraw; with DDraw still
    // filled the call would return 0. The handles kept from the first round then prove that the
    // back buffer and the clipper are new objects.
    ASSERT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), -1);
    EXPECT_TRUE(BackBuffer);
    EXPECT_FALSE(BackBuffer == oldBack);
    EXPECT_FALSE(WindowClipper == oldClipper);
    EXPECT_EQ(PrimarySurface.GetClipper(), WindowClipper);
}

TEST_F(SetupTest, FailedSetUpLeavesWhatWasMadeAndRefusesTheNextTry) {
    sim().SetDisplay(SimHost::DisplayOf(32));
    // The cooperative level refuses a window that does not exist, after DirectDraw was made.
    EXPECT_EQ(InitDirectDraw(0x7FFF, 300, 200, 0, 8), 0);
    // DDraw was filled before the failure and is not cleared by it. The next call therefore gets
    // the same refusal as a repeated set-up, although its window is valid.
    EXPECT_TRUE(DDraw);
    EXPECT_FALSE(PrimarySurface);
    EXPECT_EQ(InitDirectDraw(pic, 300, 200, 0, 8), 0);
}

TEST_F(SetupTest, BackBufferThatCannotBeMadeIsAFailedSetUp) {
    sim().SetDisplay(SimHost::DisplayOf(32));
    // The window is valid this time, so the cooperative level is no obstacle; the width of 0 is
    // what makes the back buffer impossible.
    EXPECT_EQ(InitDirectDraw(pic, 0, 200, 0, 8), 0);
    EXPECT_FALSE(BackBuffer);
}

TEST_F(SetupTest, TerminateWithoutSetUpDoesNothing) {
    // These globals are planted to look like the leftovers of a set-up: a saved size of 50 x 50
    // and a hidden cursor. A tear-down that acted on them without checking DDraw first would
    // shrink the box from 304 to 50 and raise the cursor count.
    TargetWindow = pic;
    SavedWindowRect = RECT{0, 0, 50, 50};
    CursorHidden = -1;
    const int count = CursorDisplayCount();
    TerminateDirectDraw();
    EXPECT_EQ(WindowRectOf(pic).Width(), 304);
    EXPECT_EQ(CursorHidden, -1);
    EXPECT_EQ(CursorDisplayCount(), count);
}

TEST_F(SetupTest, TerminateGivesAChildWindowItsSizeBackButNotItsPlace) {
    // An outer width of 300 makes set-up grow the box to 304, so there is a size to give back.
    // SWP_NOMOVE makes the two zeros for the position count for nothing.
    SetWindowPos(pic, 0, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
    InitOn();
    ASSERT_EQ(WindowRectOf(pic).Width(), 304);
    // The move happens after SavedWindowRect was taken. If the tear-down restored the position
    // too, the box would jump back from here and the comparison with moved would fail.
    SetWindowPos(pic, 0, 5, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    const RECT moved = WindowRectOf(pic);
    TerminateDirectDraw();
    const RECT after = WindowRectOf(pic);
    EXPECT_EQ(after.Width(), 300);
    EXPECT_EQ(after.Height(), 200);
    EXPECT_EQ(after.left, moved.left);
    EXPECT_EQ(after.top, moved.top);
}

TEST_F(SetupTest, TerminateGivesATopLevelWindowItsSizeAndPlaceBack) {
    // A parent of 0 makes this a top-level window. Its frame takes 306 - 300 = 6 pixels across and
    // 225 - 200 = 25 down, which is why a client width of 320 gives an outer width of 326 below.
    const HWND top = CreateWindowHandle(0, 50, 60, 306, 225, kFormFrame);  // client 300 x 200
    SetWindowVisible(top, true);
    sim().SetDisplay(SimHost::DisplayOf(32));
    ASSERT_EQ(InitDirectDraw(top, 320, 240, 0, 8), -1);
    EXPECT_EQ(WindowRectOf(top).Width(), 326);
    // Moved away from (50, 60) while DirectDraw is up, so finding it there again after the
    // tear-down means the position came from the saved rectangle. A child window, by contrast,
    // stays where it was moved to.
    SetWindowPos(top, 0, 10, 10, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    TerminateDirectDraw();
    const RECT after = WindowRectOf(top);
    EXPECT_EQ(after.left, 50);
    EXPECT_EQ(after.top, 60);
    EXPECT_EQ(after.Width(), 306);
    EXPECT_EQ(after.Height(), 225);
}

using gfxtest::ShowsBackBuffer;

// The parameter is the display's bit depth and whether its 16-bit pixels are laid out 5-5-5
// instead of 5-6-5; the flag matters for 16 bits alone.
class PresentTest : public GraphicsTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(PresentTest, FrameLandsOneToOneInThePictureBoxAfterTheVerticalBlank) {
    InitOn(GetParam().first, GetParam().second);
    // Neighbouring pixels get different values, so a copy that is off by a column or a row does
    // not pass. The largest value, 299 * 7919 + 199 * 104729 = 23208852, fits in an int.
    gfxtest::Paint(BackBuffer,
                   [](int x, int y) { return static_cast<std::uint32_t>(x * 7919 + y * 104729); });
    const std::size_t framesBefore = sim().Frames().size();
    PresentSurface(BackBuffer);
    ASSERT_GT(sim().Frames().size(), framesBefore);
    // The copy came after the start of a 60 Hz vertical blank.
    const std::uint64_t t = sim().Now();
    // The clock counts whole milliseconds. t * 60 / 1000 is the number of the current blank, and
    // the rest turns it back into that blank's start, rounded up. At t = 17 this is blank 1, and
    // (1000 + 59) / 60 = 17 matches; at t = 20 it is still blank 1, so 17 differs from 20 and the
    // check fails.
    EXPECT_EQ(t, (((t * 60 / 1000) * 1000) + 59) / 60);
    EXPECT_TRUE(ShowsBackBuffer(sim(), PicOnCanvas(), 300, 200));
    // Nothing outside the client area was touched (the form's canvas starts black).
    EXPECT_EQ(sim().PixelAt(PicOnCanvas().x + 300, PicOnCanvas().y) & 0xFFFFFF, 0u);
    EXPECT_EQ(sim().PixelAt(PicOnCanvas().x, PicOnCanvas().y + 200) & 0xFFFFFF, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, PresentTest,
                         ::testing::Values(std::pair{32, false}, std::pair{24, false}, std::pair{16, false},
                                           std::pair{16, true}));

TEST_F(SetupTest, PresentFollowsTheWindowWhenItMoves) {
    InitOn();
    gfxtest::Paint(BackBuffer,
                   [](int x, int y) { return static_cast<std::uint32_t>((x << 16) | (y << 8) | 0x40); });
    PresentSurface(BackBuffer);
    SetWindowPos(pic, 0, 40, 10, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    // Nothing is set up again after the move, so the destination has to be worked out from the
    // window's position at each call. A rectangle remembered from set-up would draw at the old
    // place.
    PresentSurface(BackBuffer);
    // 40 for the new position plus 2 for the box's left border.
    EXPECT_EQ(PicOnCanvas().x, 42);
    EXPECT_TRUE(ShowsBackBuffer(sim(), PicOnCanvas(), 300, 200));
}

TEST_F(SetupTest, PartlyVisibleWindowGetsTheWholeFrameSqueezedIntoItsVisiblePart) {
    InitOn();
    // Paint column x with the colour of x, so the shown columns tell which frame columns they are.
    gfxtest::Paint(BackBuffer, [](int x, int) { return static_cast<std::uint32_t>(x); });
    // Put the form half off the left edge of the screen: picMain shows from screen x = 0.
    sim().SetWindowPosition(-150, 80);
    // The clip list holds the visible parts of the window in screen coordinates. One rectangle is
    // expected, as the screen's left edge is all that cuts the box.
    std::vector<RECT> clip = WindowClipper.GetClipList();
    ASSERT_EQ(clip.size(), 1u);
    // Guards the test itself: with the full 300 columns visible nothing would be squeezed, and the
    // checks below would pass without proving anything.
    ASSERT_LT(clip[0].Width(), 300);
    PresentSurface(BackBuffer);
    const POINT origin = CanvasScreenOrigin(form);
    // The clip rectangle is in screen coordinates but PixelAt counts from the canvas corner, so
    // the canvas origin is taken off. With a clip starting at 0 and an origin of -147, for
    // example, the first visible column is 147.
    const int firstColumn = clip[0].left - origin.x;
    // The visible part's first column shows the frame's first column, its last the frame's last.
    EXPECT_EQ(sim().PixelAt(firstColumn, PicOnCanvas().y) & 0xFFFFFF, 0u);
    // The right edge of a RECT is exclusive, hence the - 1. Frame column 299 was painted with the
    // value 299, which needs more than one byte and so is compared over all 24 colour bits.
    EXPECT_EQ(sim().PixelAt(clip[0].right - origin.x - 1, PicOnCanvas().y) & 0xFFFFFF, 299u);
}

TEST_F(SetupTest, MinimisedWindowPresentsNothingAndDoesNotFail) {
    InitOn();
    PresentSurface(BackBuffer);
    const std::size_t frames = sim().Frames().size();
    sim().Minimize();
    // Lets the window handle the minimising before its clip list is read; the assertion below
    // depends on the list being empty by then.
    DoEvents();
    ASSERT_TRUE(WindowClipper.GetClipList().empty());
    const std::uint64_t before = sim().Now();
    EXPECT_NO_THROW(PresentSurface(BackBuffer));
    EXPECT_EQ(sim().Frames().size(), frames);
    EXPECT_GT(sim().Now(), before);  // still paced by the vertical blank
}

TEST_F(SetupTest, CursorProceduresChangeTheDisplayCountOnce) {
    // The count is compared with its starting value, not with a fixed number. A plain display
    // counter would fall by 2 after two hides and need two shows; the CursorHidden flag makes the
    // repeated call a no-op, so the count moves by 1.
    const int start = CursorDisplayCount();
    HideMouseCursor();
    HideMouseCursor();
    EXPECT_EQ(CursorDisplayCount(), start - 1);
    EXPECT_FALSE(sim().CursorVisible());
    ShowMouseCursor();
    ShowMouseCursor();
    EXPECT_EQ(CursorDisplayCount(), start);
    EXPECT_TRUE(sim().CursorVisible());
}

TEST_F(SetupTest, TerminateShowsAHiddenCursor) {
    InitOn();
    HideMouseCursor();
    TerminateDirectDraw();
    // CursorHidden is -1 while the cursor is hidden by HideMouseCursor and 0 otherwise. Both the
    // flag and the real cursor must be put back, or the next hide would be taken for a repeat.
    EXPECT_EQ(CursorHidden, 0);
    EXPECT_TRUE(sim().CursorVisible());
}

TEST_F(SetupTest, FrameIndexRoundsTheTickOverThePeriodHalvesToEven) {
    struct Case {
        std::uint64_t tick;
        std::int32_t frame;
    };
    // The period is in milliseconds, not in frames per second: 45 / 30 = 1.5 goes to the even 2,
    // and 75 / 30 = 2.5 also goes to 2. Ticks 44, 46 and 76 lie just beside the halves and round
    // to the nearest number.
    for (const Case c : {Case{15, 0}, Case{44, 1}, Case{45, 2}, Case{46, 2}, Case{75, 2}, Case{76, 3}}) {
        sim().SetClock(c.tick);
        // InitFrameTimer takes LastFrame from the current tick, so the clock has to be set before
        // it.
        InitFrameTimer(30);
        EXPECT_EQ(LastFrame, c.frame) << "tick " << c.tick;
    }
}

TEST_F(SetupTest, NextFrameSeesEachBoundaryOnce) {
    sim().SetClock(1000);
    EXPECT_EQ(InitFrameTimer(30), -1);
    EXPECT_EQ(LastFrame, 33);
    // 1000 / 30 is 33.3, which is frame 33 and already stored by InitFrameTimer, so no new frame
    // is due yet.
    EXPECT_EQ(IsNextFrame(), 0);
    sim().SetClock(1005);  // 33.5 rounds to 34
    EXPECT_EQ(IsNextFrame(), -1);
    EXPECT_EQ(LastFrame, 34);
    EXPECT_EQ(IsNextFrame(), 0);
    // From frame 34 the wait has to reach 35. Tick 1035 gives 34.5, which still goes to the even
    // 34, so 1036 is the earliest tick that can end it.
    EXPECT_EQ(WaitNextFrame(), -1);  // the virtual clock runs on while it polls
    EXPECT_EQ(LastFrame, 35);
}

TEST_F(SetupTest, FrameTimerBeforeItsPeriodIsSetDividesByZero) {
    // No InitFrameTimer call comes first, so the period is still zero. Raising matters most for
    // WaitNextFrame, which would otherwise have no frame to wait for.
    EXPECT_EQ(ErrorOf([] { IsNextFrame(); }), err::DivisionByZero);
    EXPECT_EQ(ErrorOf([] { WaitNextFrame(); }), err::DivisionByZero);
}

TEST_F(SetupTest, VerticalBlankWaitsEndOnA60HzBoundary) {
    InitOn();
    for (auto wait : {WaitVBlankBegin, WaitVBlankEnd}) {
        // Steps off the boundary on which the previous wait may have ended, so the wait starts
        // inside a period.
        sim().Advance(3);
        const std::uint64_t before = sim().Now();
        EXPECT_EQ(wait(), 0);
        const std::uint64_t t = sim().Now();
        EXPECT_GT(t, before);
        // A 60 Hz period is 16.67 ms. In whole milliseconds the blanks start at 17, 34, 50 and so
        // on, 16 or 17 apart, so a longer wait would mean that a blank was missed.
        EXPECT_LE(t - before, 17u);
        EXPECT_EQ(t, (((t * 60 / 1000) * 1000) + 59) / 60);
    }
}

TEST_F(SetupTest, WideSurfacesAreSupportedByHardwareAndEmulation) {
    InitOn();
    EXPECT_EQ(GetWideSurfaceCaps(0), -1);
    EXPECT_EQ(GetWideSurfaceCaps(-1), -1);
}

TEST_F(SetupTest, ProceduresNeedingDirectDrawRaiseObjectMissingWithoutIt) {
    // ErrorOf runs the call and hands back the number of the error it raises, or 0 if it raises
    // none. BackBuffer is an empty global here.
    EXPECT_EQ(ErrorOf([] { PresentSurface(BackBuffer); }), err::ObjectMissing);
    EXPECT_EQ(ErrorOf([] { WaitVBlankBegin(); }), err::ObjectMissing);
    EXPECT_EQ(ErrorOf([] { FlipPrimary(); }), err::ObjectMissing);
    EXPECT_EQ(ErrorOf([] { GetWideSurfaceCaps(0); }), err::ObjectMissing);
}

// ---- full screen ----

TEST_F(SetupTest, FullScreenEightBitModeFlipsItsChainAndShowsItThroughThePalette) {
    sim().SetDisplay(SimHost::DisplayOf(32));
    // The desktop is 32-bit and the request is for 8, so a back buffer of depth 8 shows that the
    // mode really changed.
    ASSERT_EQ(InitDirectDraw(form, 320, 240, -1, 8), -1);
    EXPECT_EQ(FullScreen, -1);
    EXPECT_EQ(GetSurfaceBitDepth(BackBuffer), 8);
    EXPECT_EQ(GetSurfaceWidth(BackBuffer), 320);
    EXPECT_EQ(GetSurfaceHeight(BackBuffer), 240);
    EXPECT_FALSE(WindowClipper);  // no clipper in full screen
    // Pixels of an 8-bit surface are indices. The palette must be on the primary surface before
    // the picture is checked, as it decides which colours the indices appear in.
    SetSurfacePalette(PrimarySurface, CreateRGB332Palette());

    EXPECT_EQ(FillSurface(BackBuffer, 0xE0), 0);                    // pure red in 3-3-2
    EXPECT_EQ(FillSurfaceRect(BackBuffer, 0, 0, 10, 10, 0x03), 0);  // pure blue
    FlipPrimary();
    ASSERT_EQ(sim().WindowWidth(), 320);
    ASSERT_EQ(sim().WindowHeight(), 240);
    EXPECT_EQ(sim().PixelAt(5, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(sim().PixelAt(100, 100) & 0xFFFFFF, 0xFF0000u);

    // The flip swapped the buffers: the back buffer now holds the previous front (black).
    EXPECT_EQ(gfxtest::RawAt(BackBuffer, 100, 100), 0u);
    FillSurface(BackBuffer, 0x1C);  // green, shown by PresentSurface as a copy onto the display
    // This is a copy, not a flip: the buffers keep their roles, and the green fill reaches the
    // display directly.
    PresentSurface(BackBuffer);
    EXPECT_EQ(sim().PixelAt(100, 100) & 0xFFFFFF, 0x00FF00u);

    // Back to the desktop: the window's own picture is shown again.
    TerminateDirectDraw();
    EXPECT_EQ(sim().WindowWidth(), 415);
}

TEST_F(SetupTest, OnlyOneDirectDrawHoldsFullScreenAtATime) {
    sim().SetDisplay(SimHost::DisplayOf(32));
    ASSERT_EQ(InitDirectDraw(form, 640, 480, -1, 16), -1);
    const DirectDraw7 other = DirectX7::Create().DirectDrawCreate("");
    // The exact error is left open; what counts is that the call fails while the module's own
    // DirectDraw holds the screen.
    EXPECT_NE(ErrorOf([&] { other.SetCooperativeLevel(form, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE); }), 0);
    TerminateDirectDraw();
    // The same object makes the same call and now succeeds, so the earlier failure was due to the
    // holder and not to this object or its arguments.
    EXPECT_EQ(ErrorOf([&] { other.SetCooperativeLevel(form, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE); }), 0);
}

}  // namespace
