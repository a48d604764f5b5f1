// The waiting pump: until when a loop that waits for a tick lets the host sleep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "support/sim_fixture.h"
#include "support/wake_host.h"

using namespace plat;

namespace {

class WaitTest : public ::testing::Test {
  protected:
    zqtest::WakeHost<>& host() { return sim_.host(); }
    std::uint32_t WakeOfOnePump(std::uint32_t deadline) {
        host().wakes.clear();
        DoEventsUntil(deadline);
        EXPECT_EQ(host().wakes.size(), 1u);
        return host().wakes.empty() ? 0 : host().wakes.back().wakeAt;
    }

  private:
    zqtest::BasicScopedSimHost<zqtest::WakeHost<>> sim_;
};

TEST_F(WaitTest, AWaitingPumpSleepsUntilTheDeadlineOrTheTimerDueBeforeIt) {
    struct Case {
        const char* what;
        std::uint64_t clock;      // the tick count when the timer is switched on
        std::uint32_t interval;   // 0: no timer
        std::int32_t deadlineIn;  // the deadline, from the tick the timer started
        std::int32_t wakeIn;      // the wake tick the host is given, from the same tick
    };
    const Case cases[] = {
        {"no timer: the deadline", 5000, 0, 31, 31},
        {"a timer due first", 5000, 20, 31, 20},
        {"a timer due after the deadline", 5000, 100, 31, 31},
        {"a deadline already passed", 5000, 0, -3, -3},
        {"a timer due across the wrap of the count", 0xFFFFFFF0ull, 40, 100, 40},
        {"a deadline across the wrap, the timer after it", 0xFFFFFFF0ull, 100, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host().SetClock(c.clock);
        Timer t(c.interval);
        const std::uint32_t start = GetTickCount();
        if (c.interval) t.SetEnabled(true);
        EXPECT_EQ(WakeOfOnePump(start + c.deadlineIn), static_cast<std::uint32_t>(start + c.wakeIn));
    }
}

TEST_F(WaitTest, AnOverdueTimerWakesAtOnceAndAnOffOneNever) {
    Timer overdue(10), off(5);
    std::uint32_t firedAt = 0;
    overdue.OnTimer = [&] { firedAt = GetTickCount(); };
    overdue.SetEnabled(true);
    off.SetEnabled(true);
    off.SetEnabled(false);
    const std::uint32_t start = GetTickCount();
    Sleep(50);
    // Already due: a wake tick in the past, so the host does not sleep; this pump fires it.
    EXPECT_EQ(WakeOfOnePump(start + 200), start + 10);
    ASSERT_NE(firedAt, 0u);
    // Its next turn counts from that firing.
    EXPECT_EQ(WakeOfOnePump(start + 200), firedAt + 10);
}

TEST_F(WaitTest, TheMoviesNextPictureWakesThePump) {
    std::uint32_t next = 7;
    IdlePresenter() = [&](std::uint32_t) { return next; };
    // Not asked yet when it was just set: a short pump, which asks it.
    DoEventsUntil(GetTickCount() + 500);
    EXPECT_TRUE(host().wakes.empty());
    EXPECT_EQ(host().shortPumps, 1);
    // Asked at that pump: the next waiting pump is back for the picture.
    const std::uint32_t askedAt = GetTickCount();
    EXPECT_EQ(WakeOfOnePump(askedAt + 500), askedAt + 7);
    // A movie command may move the pictures: ask again before sleeping.
    IdlePresenterChanged();
    host().wakes.clear();
    DoEventsUntil(GetTickCount() + 500);
    EXPECT_TRUE(host().wakes.empty());
    // Nothing more to show: the deadline.
    next = 0;
    DoEventsUntil(GetTickCount() + 500);
    const std::uint32_t deadline = GetTickCount() + 500;
    EXPECT_EQ(WakeOfOnePump(deadline), deadline);
    IdlePresenter() = nullptr;
}

TEST_F(WaitTest, AnIdlePumpSleepsATenthOfASecondAtMostAndNotWithAnEventAlreadyTaken) {
    const std::uint32_t now = GetTickCount();
    DoEventsIdle();
    ASSERT_EQ(host().wakes.size(), 1u);
    EXPECT_EQ(host().wakes[0].wakeAt, now + kIdleWaitMs);

    // A key poll takes the host's pending events into the queue: the next pump handles them at once
    // rather than sleeping on an empty host queue.
    host().Minimize();
    GetAsyncKeyState('X');
    host().wakes.clear();
    host().nowPumps = 0;
    DoEventsIdle();
    EXPECT_TRUE(host().wakes.empty());
    EXPECT_EQ(host().nowPumps, 1);
    EXPECT_TRUE(WindowMinimized());
}

TEST_F(WaitTest, APlainPumpStaysAShortOne) {
    DoEvents();
    EXPECT_TRUE(host().wakes.empty());
    EXPECT_EQ(host().shortPumps, 1);
}

}  // namespace
