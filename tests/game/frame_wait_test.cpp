// The frame wait every game loop shares: it pumps until the frame is due, and lets the host sleep
// until then.
#include <gtest/gtest.h>

#include "game/StoryAction.h"
#include "game/ZorvekMdl.h"
#include "platform/runtime/System.h"
#include "support/sim_fixture.h"
#include "support/wake_host.h"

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

}  // namespace
