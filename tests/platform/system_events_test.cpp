// The message pump: which host events run which handlers, the window state it keeps, and the canvas
// it shows.
#include <gtest/gtest.h>

#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

// Feeds simulated host events to the message pump and checks what DoEvents does with them. Calls
// on sim() only queue input; DoEvents then runs the functions stored in Handlers(), updates the
// minimised and focus state, and shows the form's canvas when needed. SetUp makes a visible 415 by
// 225 form first, so that a close has a window to hide and the pump a canvas to show.
class PumpTest : public zqtest::SimTest {
  protected:
    void SetUp() override {
        form = CreateWindowHandle(0, 0, 0, 415, 225, kFormFrame);
        SetWindowVisible(form, true);
    }
    HWND form = 0;
};

TEST_F(PumpTest, CloseRunsTheHandlerOnceHidesTheFormAndEndsTheProgram) {
    int closes = 0, ticks = 0, later = 0;
    bool visibleInHandler = false;
    Handlers().onClose = [&] {
        ++closes;
        visibleInHandler = IsWindowVisible(form);
    };
    Handlers().onListDoubleClick = [&](int) { ++later; };
    Timer due(1);
    due.OnTimer = [&] { ++ticks; };
    due.SetEnabled(true);
    // Five ms against an interval of 1 makes the timer overdue before the pump starts, so zero
    // ticks below means the close held it back, not that its time had not come.
    sim().Advance(5);
    sim().Close();
    sim().DoubleClickList(0);
    sim().Close();
    // Nothing runs after the close handler: not the event behind it, not the timer that is due.
    EXPECT_THROW(DoEvents(), EndProgram);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(ticks, 0);
    // A second click finds the window gone.
    due.SetEnabled(false);
    // The throw left the double-click and the second close in the queue. This pump runs the
    // double-click, then passes over the close without calling onClose or throwing again.
    DoEvents();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(visibleInHandler);  // the unload handler runs before the window goes
    EXPECT_FALSE(IsWindowVisible(form));
    EXPECT_FALSE(sim().WindowVisible());
    EXPECT_TRUE(VisibleClientRects(form).empty());
}

TEST_F(PumpTest, EventsReachTheirHandlersInOrder) {
    std::vector<std::string> seen;
    Handlers().onListDoubleClick = [&](int i) { seen.push_back("dbl " + std::to_string(i)); };
    Handlers().onMouse = [&](int type, int x, int y, int button) {
        seen.push_back("mouse " + std::to_string(type) + " " + std::to_string(x) + "," + std::to_string(y) +
                       " " + std::to_string(button));
    };
    Handlers().onText = [&](const std::string& t) { seen.push_back("text " + t); };
    sim().DoubleClickList(2);
    sim().Click(10, 20);
    sim().TypeText("名前");
    DoEvents();
    // Taken from the enum so that the expected strings hold whatever its values are. One Click
    // gives two events, down then up, at the same point.
    const int down = static_cast<int>(HostEvent::Type::MouseDown),
              up = static_cast<int>(HostEvent::Type::MouseUp);
    EXPECT_EQ(seen, (std::vector<std::string>{"dbl 2", "mouse " + std::to_string(down) + " 10,20 1",
                                              "mouse " + std::to_string(up) + " 10,20 1", "text 名前"}));
}

TEST_F(PumpTest, EventsWithoutAHandlerAreDropped) {
    sim().DoubleClickList(0);
    sim().TypeText("x");
    DoEvents();
    int dbl = 0;
    // Set too late: the pump above has already used up both events, so the next one has nothing to
    // deliver.
    Handlers().onListDoubleClick = [&](int) { ++dbl; };
    DoEvents();
    EXPECT_EQ(dbl, 0);
}

TEST_F(PumpTest, MinimiseFocusStateFollowsThePump) {
    EXPECT_FALSE(WindowMinimized());
    EXPECT_TRUE(WindowHasFocus());
    sim().Minimize();
    sim().Post(HostEvent::Type::FocusLost);
    EXPECT_FALSE(WindowMinimized());  // only the pump takes window events
    DoEvents();
    EXPECT_TRUE(WindowMinimized());
    EXPECT_FALSE(WindowHasFocus());
    EXPECT_TRUE(VisibleClientRects(form).empty());
    sim().Restore();
    sim().Post(HostEvent::Type::FocusGained);
    DoEvents();
    EXPECT_FALSE(WindowMinimized());
    EXPECT_TRUE(WindowHasFocus());
    EXPECT_EQ(VisibleClientRects(form).size(), 1u);
}

TEST_F(PumpTest, ThePumpShowsTheCanvasOnlyWhenItChanged) {
    DoEvents();
    std::size_t shown = sim().Frames().size();
    EXPECT_EQ(shown, 1u);  // the form's first picture
    DoEvents();
    EXPECT_EQ(sim().Frames().size(), shown);
    Canvas& c = CanvasOf(form);
    // Row takes y and the index is x, so this is the pixel PixelAt(7, 5) reads back.
    c.Row(5)[7] = 0x00123456;
    c.dirty = true;
    DoEvents();
    ASSERT_EQ(sim().Frames().size(), shown + 1);
    EXPECT_EQ(sim().PixelAt(7, 5), 0x00123456u);
    // The host shows the client area: the frame takes 6 from the width of 415 and 25 from the
    // height of 225.
    EXPECT_EQ(sim().WindowWidth(), 409);
    EXPECT_EQ(sim().WindowHeight(), 200);
    sim().Post(HostEvent::Type::Expose);
    DoEvents();
    EXPECT_EQ(sim().Frames().size(), shown + 2);  // shown again when the host asks
}

TEST_F(PumpTest, HandlerThatEndsTheProgramLeavesThePump) {
    Handlers().onListDoubleClick = [](int) { throw EndProgram{}; };
    sim().DoubleClickList(0);
    EXPECT_THROW(DoEvents(), EndProgram);
}

int g_resetHookRuns = 0;

TEST_F(PumpTest, ResetPutsThePlatformBack) {
    static bool registered = false;
    // Registered once per process, since a repeated run of this test would otherwise add a second
    // hook and break the count of before + 1.
    if (!registered) OnPlatformReset([] { ++g_resetHookRuns; });
    registered = true;
    int before = g_resetHookRuns;
    Handlers().onClose = [] {};
    sim().Minimize();
    DoEvents();
    ResetPlatformState();
    EXPECT_EQ(g_resetHookRuns, before + 1);
    EXPECT_FALSE(Handlers().onClose);
    EXPECT_FALSE(WindowMinimized());
    EXPECT_FALSE(IsWindow(form));
}

}  // namespace
