// Replays of the crowded waves: both mini-games at several levels, played by a fixed key script,
// with every enemy's position, velocity, cell and box and the player hashed after every frame. The
// sums were taken from the plain all-pairs push-apart; the quicker one has to play the same frames.
//
// For a long differential run, build two trees and diff their logs:
//   ZQ_REPLAY_FRAMES=3000 ZQ_REPLAY_LOG=/tmp/new.log build/tests/zq_test_game --gtest_filter='WaveReplay.*'
// (with ZQ_REPLAY_FRAMES set the recorded sums are not checked; the log holds one hash per frame).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game/minigame_fixture.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/KeyState.h"

namespace {

class WaveReplay : public MiniGameTest {
  protected:
    struct Hash {
        std::uint64_t h = 14695981039346656037ull;
        void Bytes(const void* p, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            for (std::size_t i = 0; i < n; ++i)
                h = (h ^ b[i]) * 1099511628211ull;
        }
        template <class T>
        void Add(const T& v) {
            Bytes(&v, sizeof v);
        }
    };

    static std::uint64_t FrameHash() {
        Hash h;
        for (int i = 0; i < EnemyCount; ++i) {
            const ActorRecord& e = Enemies[static_cast<std::size_t>(i)];
            h.Add(e.Alive), h.Add(e.Health), h.Add(e.X), h.Add(e.Y), h.Add(e.VX), h.Add(e.VY);
            h.Add(e.SpriteCol), h.Add(e.SpriteRow);
            for (const plat::POINT& p : EnemyCorners[static_cast<std::size_t>(i)])
                h.Add(p.x), h.Add(p.y);
            plat::RECT r{};
            if (plat::GetRectRegionBounds(EnemyRegions[static_cast<std::size_t>(i)], &r))
                h.Add(r.left), h.Add(r.top), h.Add(r.right), h.Add(r.bottom);
        }
        h.Add(Player.X), h.Add(Player.Y), h.Add(Player.Health), h.Add(Player.Ammo);
        h.Add(MiniGameLevel), h.Add(EnemyCount);
        return h.h;
    }

    // Eight headings, each held for 45 frames, and Z held for four frames in every twenty.
    void Keys(int frame) {
        static const int kHeadings[8][2] = {{plat::vk::Right, plat::vk::Up},
                                            {plat::vk::Left, 0},
                                            {plat::vk::Down, plat::vk::Left},
                                            {plat::vk::Up, 0},
                                            {plat::vk::Right, 0},
                                            {plat::vk::Down, plat::vk::Right},
                                            {plat::vk::Left, plat::vk::Up},
                                            {plat::vk::Down, 0}};
        const auto& now = kHeadings[(frame / 45) % 8];
        for (int key : {plat::vk::Left, plat::vk::Right, plat::vk::Up, plat::vk::Down})
            if (key != now[0] && key != now[1]) sim_->KeyUp(key);
        for (int key : now)
            if (key != 0) sim_->KeyDown(key);
        // X is held too, so a code reward on the way up passes at once.
        sim_->KeyDown('X');
        if (frame % 20 < 4)
            sim_->KeyDown('Z');
        else
            sim_->KeyUp('Z');
    }

    // Plays `frames` frames from a fresh wave of `level` (again every 400 frames) and returns the
    // hash of all the frame hashes; each one goes to the log when there is one.
    std::uint64_t Play(bool absurd, int level, int frames, bool walls, std::ofstream* log) {
        // Room on the simulated clock for the longest runs.
        sim_->SetTimeLimit(sim_->Elapsed() + 40ull * static_cast<std::uint64_t>(frames) + 600000);
        StickmanMode = absurd ? -1 : 0;
        Player.Width = absurd ? 32 : 42;
        Player.Height = absurd ? 32 : 40;
        Player.SpeedX = Player.SpeedY = 5;
        // A quick, strong gun, so enemies fall and small waves are cleared on the way.
        Player.Attack = 25;
        Player.FireInterval = 100;
        if (walls) {
            // A pillar and a diamond, so walls push too and a region that is no rectangle is tested.
            AddWall(140, 90, 170, 120);
            WallCorners.push_back(Corners{{{60, 130}, {80, 110}, {100, 130}, {80, 150}}});
            WallRegions.push_back(0);
            WallCount = static_cast<std::uint8_t>(WallCorners.size());
            BuildWallRegions();
        }
        BackBuffer.SetForeColor(0xFFFFFF);
        BackBuffer.SetFont(frmMain.picMain.Font());
        const std::int32_t black = ColorToPixel(0);
        std::int32_t phase = 0;
        Hash all;
        for (int f = 0; f < frames; ++f) {
            if (f % 400 == 0) {
                for (std::size_t i = 0; i < EnemyRegions.size(); ++i)
                    DeleteRegion(EnemyRegions[i]);
                StartWave(static_cast<std::uint8_t>(level), absurd);
                Player.X = 18, Player.Y = 156;
                Player.Health = 30000;
                Player.Ammo = 100000;
            }
            Keys(f);
            const bool on = absurd ? AbsurdFrame(black) : SurvivalFrame(phase, black);
            if (!on) ADD_FAILURE() << "the player fell at frame " << f;
            AdvanceAnimFrame();
            sim_->Advance(absurd ? 31 : 6);
            const std::uint64_t h = FrameHash();
            all.Add(h);
            if (log != nullptr) {
                int alive = 0;
                for (int i = 0; i < EnemyCount; ++i)
                    alive += Enemies[static_cast<std::size_t>(i)].Alive != 0;
                *log << (absurd ? "absurd " : "survival ") << level << (walls ? " walls " : " ") << f
                     << " level " << int(MiniGameLevel) << " alive " << alive << ' ' << std::hex << h
                     << std::dec << '\n';
            }
        }
        return all.h;
    }

    void Check(bool absurd, int level, bool walls, std::uint64_t recorded) {
        SCOPED_TRACE(testing::Message() << (absurd ? "absurd" : "survival") << " level " << level
                                        << (walls ? " with walls" : ""));
        const char* frames = std::getenv("ZQ_REPLAY_FRAMES");
        const char* logPath = std::getenv("ZQ_REPLAY_LOG");
        std::ofstream log;
        if (logPath != nullptr) log.open(logPath, std::ios::app);
        const int n = frames != nullptr ? std::atoi(frames) : 120;
        const std::uint64_t got = Play(absurd, level, n, walls, logPath != nullptr ? &log : nullptr);
        if (frames == nullptr) {
            EXPECT_EQ(got, recorded) << std::hex << "got 0x" << got
                                     << ": the waves no longer play as they did; a change to the rules "
                                        "of the push-apart must say so and take the new sum";
        }
    }
};

}  // namespace

TEST_F(WaveReplay, Survival) {
    const std::pair<int, std::uint64_t> runs[] = {{1, 0x860d2322527e8133},
                                                  {16, 0xee84458d5a42a7bd},
                                                  {64, 0xbed984591ac4cb7a},
                                                  {128, 0x2fb67b3cd0725e80},
                                                  {255, 0x5d3f6f63d3ee1e7d}};
    for (const auto& [level, sum] : runs)
        Check(false, level, false, sum);
}

TEST_F(WaveReplay, Absurd) {
    const std::pair<int, std::uint64_t> runs[] = {{1, 0x083b0d1ef6ef2d1b},
                                                  {16, 0x10be9088c90935b5},
                                                  {64, 0xd2cdfc10d93d2551},
                                                  {128, 0x84d9e02b0cbd6ec7},
                                                  {255, 0x0805d0c093bb5562}};
    for (const auto& [level, sum] : runs)
        Check(true, level, false, sum);
}

TEST_F(WaveReplay, WavesAmongWalls) {
    Check(false, 64, true, 0xe591980ecd79c675);
    Check(true, 32, true, 0x2d45fcb3f8eecdbe);
}
