// One mini-game frame of the largest wave there can be: level 255, so 255 enemies that chase the
// player and push one another, plus (Survival) the 200 sliding background rows. Survival paces its
// frames at 5 ms and the Absurd game at FrameWait (30 ms by default); the frame's own work has to fit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/MiniGames.h"
#include "game/StoryAction.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/System.h"
#include "window/frmMain.h"

namespace {

void WriteWav(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 800;
    out << "RIFF";
    u32(36 + samples);
    out << "WAVEfmt ";
    u32(16);
    u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    out << "data";
    u32(samples);
    for (std::uint32_t i = 0; i < samples; ++i)
        out.put(static_cast<char>(0x80));
}

class LargestWave {
  public:
    LargestWave(bool absurd, int level) : absurd_(absurd), level_(static_cast<std::uint8_t>(level)) {
        dir_ = std::filesystem::temp_directory_path() / ("zq-bench-mini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "data");
        WriteWav(dir_ / "data" / "dm.wav");
        plat::ResetPlatformState();
        host_.SetProgramDir(dir_.string());
        host_.SetAudioFollowsClock(false);
        plat::SetHost(&host_);

        ResetModuleState();
        frmMain.Show();
        InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8);
        InitDirectSound(frmMain.hWnd(), 1);
        auto sheet = [](const char* name) {
            return CreateSurfaceFromBitmap(plat::LoadBuiltInPicture(name).Handle(), 0);
        };
        ItemSheetSurface = sheet("imgItem.png");
        PlayerSheetSurface = sheet("imgChr.png");
        EnemySheetSurface = sheet("imgEnemy.png");
        BackgroundSurface = CreateOffscreenSurface(300, 200, 0);
        FillSurface(BackgroundSurface, ColorToPixel(0x406080));
        DamageSound = LoadSoundSet(DataPath("dm.wav"), 2);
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
    ~LargestWave() {
        DeleteRoomRegions();
        ReleaseDirectX();
        ResetModuleState();
        frmMain.Reset();
        plat::ResetPlatformState();
        plat::SetHost(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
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
        host_.KeyDown(plat::vk::Right);
        host_.KeyDown(plat::vk::Up);
    }
    plat::SimHost& Host() { return host_; }

  private:
    bool absurd_;
    std::uint8_t level_;
    plat::SimHost host_;
    std::filesystem::path dir_;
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

}  // namespace

// Survival's frame from the black fill to the leave test (the wave background and the wave), at
// level 30 (the second code reward) and at 255, the last level there is.
static void BM_SurvivalFrame(benchmark::State& state) {
    const std::int32_t black = 0;
    std::int32_t phase = 0;
    RunWave(state, false, 6, [&] { return SurvivalFrame(phase, black); });
}
BENCHMARK(BM_SurvivalFrame)->Arg(30)->Arg(255)->Unit(benchmark::kMicrosecond);

// The Absurd game's frame: the enemies are three times as large, so they crowd more.
static void BM_AbsurdFrame(benchmark::State& state) {
    const std::int32_t black = 0;
    RunWave(state, true, 31, [&] { return AbsurdFrame(black); });
}
BENCHMARK(BM_AbsurdFrame)->Arg(30)->Arg(255)->Unit(benchmark::kMicrosecond);

// Survival's background alone: 200 one-row copies.
static void BM_SurvivalWaveBackground(benchmark::State& state) {
    LargestWave wave(false, 255);
    std::int32_t phase = 0;
    for (auto _ : state)
        DrawWaveBackground(++phase);
}
BENCHMARK(BM_SurvivalWaveBackground)->Unit(benchmark::kMicrosecond);
