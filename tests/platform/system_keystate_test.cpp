// The asynchronous key state: held, pressed since the previous poll, and what reading it does not do.
#include <gtest/gtest.h>

#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

// Checks the two parts of a key's state: the high bit, set while the key is down, and the low bit,
// set by a press and cleared by the next poll of that key. KeyHit counts either one. Polls work
// without DoEvents, and window events wait in the queue until it runs.
constexpr std::int16_t kHeld = static_cast<std::int16_t>(0x8000);

class KeyStateTest : public zqtest::SimTest {};

TEST_F(KeyStateTest, HeldKeyReadsHeldOnEveryPollAndLatchOnlyOnce) {
    sim().KeyDown('Z');
    // 0x8001 is held plus newly pressed. This poll clears the low bit, so the next ones read
    // 0x8000. The cast matters: as a signed 16-bit value these are negative.
    EXPECT_EQ(GetAsyncKeyState('Z'), static_cast<std::int16_t>(0x8001));
    EXPECT_EQ(GetAsyncKeyState('Z'), kHeld);
    EXPECT_EQ(GetAsyncKeyState('Z'), kHeld);
    sim().KeyUp('Z');
    EXPECT_EQ(GetAsyncKeyState('Z'), 0);
}

TEST_F(KeyStateTest, PressAndReleaseBetweenPollsIsSeenOnce) {
    sim().TapKey(vk::Escape);
    EXPECT_EQ(GetAsyncKeyState(vk::Escape), 1);
    EXPECT_EQ(GetAsyncKeyState(vk::Escape), 0);
}

TEST_F(KeyStateTest, ReadAndDiscardForgetsAnEarlierPressButNotAHeldKey) {
    sim().TapKey('X');
    sim().KeyDown('Z');
    (void)GetAsyncKeyState('X');
    (void)GetAsyncKeyState('Z');
    EXPECT_FALSE(KeyHit('X'));  // the press from before is gone
    EXPECT_TRUE(KeyHit('Z'));   // a key still held still counts
}

TEST_F(KeyStateTest, EachKeyHasItsOwnLatch) {
    sim().TapKey(vk::Left);
    sim().TapKey(vk::Numpad4);
    EXPECT_EQ(GetAsyncKeyState(vk::Left), 1);
    EXPECT_EQ(GetAsyncKeyState(vk::Numpad4), 1);  // polling Left did not clear it
    EXPECT_EQ(GetAsyncKeyState(vk::Right), 0);
}

TEST_F(KeyStateTest, KeysOutsideTheTableReadZero) {
    // Key codes run from 0 to 255, so -1 and 256 are the nearest values outside on either side.
    for (int key : {-1, 256, 100000})
        EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
}

TEST_F(KeyStateTest, PollingKeysRunsNoHandlerAndLeavesEventsForThePump) {
    HWND form = CreateWindowHandle(0, 0, 0, 415, 225, kFormFrame);
    SetWindowVisible(form, true);
    int closes = 0, dblClicks = 0;
    Handlers().onClose = [&] { ++closes; };
    Handlers().onListDoubleClick = [&](int) { ++dblClicks; };
    // Queued ahead of the close on purpose: behind it, the double-click would not run before
    // EndProgram leaves the pump.
    sim().DoubleClickList(0);
    sim().Close();
    sim().TapKey('Z');
    EXPECT_TRUE(KeyHit('Z'));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(dblClicks, 0);
    EXPECT_THROW(DoEvents(), EndProgram);  // the close ends the program
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dblClicks, 1);
}

TEST_F(KeyStateTest, ScriptedKeysArriveAtTheirTime) {
    SimStep down;
    down.kind = SimStep::Kind::KeyDown;
    down.key = 'F';
    // An absolute time on the simulated clock. The sleeps of 49 and 1 check both sides of the 50
    // ms mark.
    down.at = sim().Elapsed() + 50;
    sim().Schedule(down);
    Sleep(49);
    EXPECT_FALSE(KeyHit('F'));
    Sleep(1);
    EXPECT_TRUE(KeyHit('F'));
}

}  // namespace
