// The frame wait every game loop shares: it pumps until the frame is due, and lets the host sleep
// until then.
#include <gtest/gtest.h>

#include "game/StoryAction.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/runtime/System.h"
#include "support/sim_fixture.h"
#include "support/wake_host.h"
#include "window/frmMain.h"

namespace {

TEST(FrameWait, SleepsUntilTheFrameIsDueAndStartsItOneMillisecondPastTheLimit) {
    zqtest::BasicScopedSimHost<zqtest::WakeHost<>> sim;
    GameRunning = -1;
    for (std::uint32_t limit : {1u, 5u, 30u, 50u}) {
        SCOPED_TRACE(limit);
        sim->wakes.clear();
        std::uint32_t start = plat::GetTickCount();
        const std::uint32_t previous = start;
        ASSERT_TRUE(WaitForFrame(start, limit));
        EXPECT_EQ(start - previous, limit + 1);  // "more than the limit" on a clock of whole ms
        ASSERT_FALSE(sim->wakes.empty());
        for (const auto& w : sim->wakes)
            EXPECT_EQ(w.wakeAt, previous + limit + 1);
    }
    GameRunning = 0;
}

TEST(FrameWait, ThePumpAfterTheFramesPresentDoesNotWait) {
    zqtest::BasicScopedSimHost<zqtest::WakeHost<>> sim;
    ResetModuleState();
    frmMain.Show();
    ASSERT_NE(InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8), 0);
    GameRunning = -1;
    sim->shortPumps = 0;  // the set-up's own pump
    EXPECT_TRUE(FinishFrame());
    EXPECT_EQ(sim->nowPumps, 1);
    EXPECT_EQ(sim->shortPumps, 0);
    EXPECT_TRUE(sim->wakes.empty());
    ReleaseDirectX();
    ResetModuleState();
    frmMain.Reset();
}

}  // namespace
