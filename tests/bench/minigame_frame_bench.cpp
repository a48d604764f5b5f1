// One mini-game frame from the smallest wave to the largest there can be: level L sends L enemies that
// chase the player and push one another, plus (Survival) the 200 sliding background rows. Survival
// paces its frames at 5 ms and the Absurd game at FrameWait (30 ms by default); the frame's own work
// has to fit. The levels 1 to 255 show how a frame grows with the wave.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_game.h"
#include "game/MiniGames.h"
#include "game/StoryAction.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/System.h"
#include "window/frmMain.h"

namespace {

class LargestWave : public BenchGame {
  public:
    LargestWave(bool absurd, int level)
        : BenchGame("mini"), absurd_(absurd), level_(static_cast<std::uint8_t>(level)) {
        BackBuffer.SetForeColor(0xFFFFFF);
        BackBuffer.SetFont(frmMain.picMain.Font());

        FrameWait = 30;
        GameRunning = -1;
        CurrentRoom = 1;
        StickmanMode = absurd ? -1 : 0;
        Player.Width = absurd ? 32 : 42;
        Player.Height = absurd ? 32 : 40;
        Player.SpeedX = Player.SpeedY = 5;
        Player.Attack = 10;
        Reset();
    }

    // A fresh wave along the top edge, the player back at the start walking right and up.
    void Reset() {
        for (std::size_t i = 0; i < EnemyRegions.size(); ++i)
            DeleteRegion(EnemyRegions[i]);
        MiniGameLevel = level_;
        ResetWavePresence(level_);
        if (absurd_)
            SpawnAbsurdLevel();
        else
            SpawnSurvivalLevel();
        Player.Health = 30000;
        Player.X = 18, Player.Y = 156;
        Host().KeyDown(plat::vk::Right);
        Host().KeyDown(plat::vk::Up);
    }

  private:
    bool absurd_;
    std::uint8_t level_;
};

template <class Frame>
void RunWave(benchmark::State& state, bool absurd, std::uint64_t tickMs, Frame frame) {
    LargestWave wave(absurd, static_cast<int>(state.range(0)));
    int frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame());
        AdvanceAnimFrame();
        wave.Host().Advance(tickMs);
        // Every 100 frames a fresh wave, so the crowd around the player stays representative.
        if (++frames % 100 == 0) {
            state.PauseTiming();
            wave.Reset();
            state.ResumeTiming();
        }
    }
}

// The levels a wave benchmark runs at: enough of them to fit how a frame grows with the wave.
void WaveLevels(benchmark::internal::Benchmark* b) {
    for (int level : {1, 16, 30, 64, 128, 255})
        b->Arg(level);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Survival's frame from the black fill to the leave test (the wave background and the wave), from
// level 1 through 30 (the second code reward) to 255, the last level there is.
static void BM_SurvivalFrame(benchmark::State& state) {
    const std::int32_t black = 0;
    std::int32_t phase = 0;
    RunWave(state, false, 6, [&] { return SurvivalFrame(phase, black); });
}
BENCHMARK(BM_SurvivalFrame)->Apply(WaveLevels);

// The Absurd game's frame: the enemies are three times as large, so they crowd more.
static void BM_AbsurdFrame(benchmark::State& state) {
    const std::int32_t black = 0;
    RunWave(state, true, 31, [&] { return AbsurdFrame(black); });
}
BENCHMARK(BM_AbsurdFrame)->Apply(WaveLevels);

// Survival's background alone: 200 one-row copies.
static void BM_SurvivalWaveBackground(benchmark::State& state) {
    LargestWave wave(false, 255);
    std::int32_t phase = 0;
    for (auto _ : state)
        DrawWaveBackground(++phase);
}
BENCHMARK(BM_SurvivalWaveBackground)->Unit(benchmark::kMicrosecond);
