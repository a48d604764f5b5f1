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

// The waits for a key or the window's return: every pump while they wait sleeps until something
// arrives or a tenth of a second has passed.
TEST(FrameWait, TheWaitsForAKeyOrTheWindowSleepBetweenEvents) {
    zqtest::BasicScopedSimHost<zqtest::WakeHost<>> sim;
    ResetModuleState();
    frmMain.Show();
    ASSERT_NE(InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8), 0);
    ItemSheetSurface = CreateOffscreenSurface(320, 137, 0);
    GameRunning = -1;
    struct Case {
        const char* what;
        void (*prepare)(plat::SimHost&);
        void (*wait)();
    };
    const Case cases[] = {
        {"a message waiting for X",
         [](plat::SimHost& h) {
             plat::SimStep tap;
             tap.kind = plat::SimStep::Kind::KeyTap;
             tap.key = 'X';
             tap.at = h.Elapsed() + 2000;
             h.Schedule(tap);
         },
         [] { ShowMessage("a"); }},
        {"the pause while minimised",
         [](plat::SimHost& h) {
             h.Minimize();
             plat::DoEvents();
             plat::SimStep restore;
             restore.kind = plat::SimStep::Kind::Event;
             restore.event = plat::HostEvent{plat::HostEvent::Type::Restore, {}, 0, 0, 1, -1};
             restore.at = h.Elapsed() + 2000;
             h.Schedule(restore);
         },
         [] { PauseWhileMinimized(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*sim);
        sim->wakes.clear();
        sim->shortPumps = 0;
        const std::uint64_t start = sim->Elapsed();
        c.wait();
        EXPECT_GE(sim->Elapsed() - start, 2000u);
        // At most the one pump before the wait begins may be a short one.
        EXPECT_LE(sim->shortPumps, 1);
        ASSERT_GT(sim->wakes.size(), 100u);
        const std::uint64_t offset = plat::GetTickCount() - sim->Elapsed();
        for (const auto& w : sim->wakes)
            EXPECT_EQ(w.wakeAt, static_cast<std::uint32_t>(offset + w.at + plat::kIdleWaitMs));
    }
    GameRunning = 0;
    ReleaseDirectX();
    ResetModuleState();
    frmMain.Reset();
}

}  // namespace
