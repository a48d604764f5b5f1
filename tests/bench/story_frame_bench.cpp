// One story frame's own work, without its pacing wait: the background, the player walking, nine
// enemies chasing and pushing among five walls, the drawing. A frame has FrameWait (30 ms by default)
// for all of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_game.h"
#include "game/StoryAction.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "support/paths.h"
#include "window/frmMain.h"

namespace {

// Room 1 as a room file would leave it: five walls and nine enemies of the three moving kinds.
class StoryRoom : public BenchGame {
  public:
    StoryRoom() : BenchGame("story") {
        FrameWait = 30;
        GameRunning = -1;
        CurrentRoom = 1;
        RoomPresence.Resize(10, 16);
        RoomPresence.Fill(-1);
        Player.Width = 42, Player.Height = 40;
        Player.SpeedX = Player.SpeedY = PerFrame(200);

        const int walls[5][4] = {
            {0, 0, 300, 20}, {0, 0, 15, 200}, {285, 0, 300, 200}, {120, 80, 180, 110}, {60, 150, 90, 200}};
        for (const auto& w : walls) {
            WallCorners.push_back(Corners{{{w[0], w[1]}, {w[2], w[1]}, {w[2], w[3]}, {w[0], w[3]}}});
            WallRegions.push_back(0);
        }
        WallCount = 5;
        BuildWallRegions();

        const std::uint8_t kinds[9] = {1, 1, 1, 1, 2, 2, 4, 4, 1};
        for (int i = 0; i < 9; ++i) {
            ActorRecord e;
            e.Kind = kinds[i];
            e.X = static_cast<float>(30 + 28 * i);
            e.Y = static_cast<float>(30 + (i % 3) * 50);
            Enemies.push_back(e);
            EnemyCorners.push_back(Corners{});
            EnemyRegions.push_back(0);
        }
        EnemyCount = 9;
        for (int i = 0; i < 9; ++i)
            InitEnemy(Enemies[i], static_cast<std::int16_t>(i));
        Reset();
    }

    // The player back at the start with full health, walking right and up.
    void Reset() {
        Player.Health = 100;
        Player.X = 18, Player.Y = 156;
        Host().KeyDown(plat::vk::Right);
        Host().KeyDown(plat::vk::Up);
    }
};

}  // namespace

// The frame from the background to the leave test, then the walk-animation step; not the present.
static void BM_StoryFrame(benchmark::State& state) {
    StoryRoom room;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StoryFrame());
        AdvanceAnimFrame();
        // A frame's worth of virtual time, so contact damage and the idle clock run as in play.
        room.Host().Advance(31);
        if (++frame % 200 == 0 || Player.Health <= 0) {
            state.PauseTiming();
            room.Reset();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_StoryFrame)->Unit(benchmark::kMicrosecond);

// The same with the present into the window (the simulated vertical blank costs no real time).
static void BM_StoryFramePresented(benchmark::State& state) {
    StoryRoom room;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StoryFrame());
        AdvanceAnimFrame();
        PresentSurface(BackBuffer);
        room.Host().Advance(14);
        if (++frame % 200 == 0 || Player.Health <= 0) {
            state.PauseTiming();
            room.Reset();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_StoryFramePresented)->Unit(benchmark::kMicrosecond);
