// Window timers: they fire only inside the pump, at their interval, at most once per pump.
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

class TimerTest : public zqtest::SimTest {
  protected:
    // Pumps until `ms` of virtual time have passed.
    void PumpFor(std::uint32_t ms) {
        std::uint32_t start = GetTickCount();
        while (GetTickCount() - start < ms)
            DoEvents();
    }
};

TEST_F(TimerTest, FiresOnlyInsideThePump) {
    Timer t(100);
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    t.SetEnabled(true);
    Sleep(1000);                  // a fixed pause runs no handler
    (void)GetAsyncKeyState('Z');  // nor does a key poll
    EXPECT_EQ(ticks, 0);
    DoEvents();
    EXPECT_EQ(ticks, 1);  // ten intervals overdue, still one tick per pump
    DoEvents();
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, FiresAtItsIntervalWhilePumping) {
    Timer t(100);
    std::vector<std::uint32_t> at;
    std::uint32_t start = GetTickCount();
    t.OnTimer = [&] { at.push_back(GetTickCount() - start); };
    t.SetEnabled(true);
    PumpFor(1050);
    ASSERT_EQ(at.size(), 10u);
    for (std::size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ(at[i], 100 * (i + 1)) << i;
}

TEST_F(TimerTest, OffTimersAndIntervalZeroNeverFire) {
    Timer off(10), zero(0);
    int ticks = 0;
    off.OnTimer = zero.OnTimer = [&] { ++ticks; };
    zero.SetEnabled(true);
    PumpFor(100);
    off.SetEnabled(true);
    off.SetEnabled(false);
    PumpFor(100);
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, EnablingStartsTheCountAndANewIntervalRestartsIt) {
    Timer t(100);
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    PumpFor(500);
    t.SetEnabled(true);
    PumpFor(99);
    EXPECT_EQ(ticks, 0);  // counted from the enable, not from the timer's making
    t.SetInterval(200);
    PumpFor(150);
    EXPECT_EQ(ticks, 0);
    PumpFor(51);
    EXPECT_EQ(ticks, 1);
    t.SetEnabled(true);  // already on: the count goes on
    PumpFor(199);
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, HandlerMaySwitchOffOrDestroyTimers) {
    // The hit-spark timer switches itself off after two ticks; another handler destroys a timer
    // that is due in the same pump.
    Timer spark(100);
    int frames = 0;
    spark.OnTimer = [&] {
        if (++frames == 2) spark.SetEnabled(false);
    };
    auto doomed = std::make_unique<Timer>(100);
    int doomedTicks = 0;
    doomed->OnTimer = [&] { ++doomedTicks; };
    Timer killer(100);
    killer.OnTimer = [&] { doomed.reset(); };
    killer.SetEnabled(true);
    doomed->SetEnabled(true);
    spark.SetEnabled(true);
    PumpFor(1000);
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(spark.Enabled());
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(doomedTicks, 0);  // destroyed by the handler that ran before its turn
}

TEST_F(TimerTest, TickCountWrapDoesNotStopATimer) {
    sim().SetClock(0xFFFFFFFFull - 50);
    Timer t(100);
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    t.SetEnabled(true);
    PumpFor(250);
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, TimerDestroyedAfterAResetIsHarmless) {
    auto t = std::make_unique<Timer>(10);
    t->SetEnabled(true);
    ResetPlatformState();
    t.reset();
    PumpFor(20);
}

}  // namespace
