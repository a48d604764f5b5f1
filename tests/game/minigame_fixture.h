// The mini-games' field on the simulated host: the action fixture's DirectDraw, sheets and sounds,
// plus the twelve backgrounds the waves pick from (each one solid colour, so the one in use can be
// told) and the two introductions.
//
//   class MyTest : public MiniGameTest {};
//   StartWave(3);  KillWave();  SurvivalFrame(phase, black);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/MiniGames.h"
#include "game/action_fixture.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/Rnd.h"

class MiniGameTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        for (int k = 1; k <= 12; ++k)
            WriteBackground(k);
        ItemCount = FixtureCount = SpotCount = DoorCount = WallCount = 0;
        frmMain.picMain.SetForeColor(plat::kWhite);
        // A screen that waits for a key nobody presses stops the test instead of hanging it.
        sim_->SetTimeLimit(sim_->Elapsed() + 600000);
    }

    // The colour of background k: a grey-free RGB that no sprite uses.
    static std::uint32_t BackgroundColor(int k) { return plat::RGB(10 * k, 200 - 5 * k, 7 * k + 3); }

    // "map0<k>.jpg": a PNG under the JPEG's name (the loader goes by content), all one colour.
    void WriteBackground(int k) {
        const std::uint32_t c = BackgroundColor(k);
        const std::uint32_t xrgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        std::vector<std::uint32_t> pixels(300 * 200, xrgb);
        plat::WritePng((dir_ / "data" / ("map0" + std::to_string(k) + ".jpg")).string(), pixels.data(), 300,
                       200, 300);
    }

    // Which background BackgroundSurface holds (0 for none of the twelve).
    int BackgroundInUse() {
        const std::uint32_t raw = BackgroundSurface.View().Raw(150, 100);
        for (int k = 1; k <= 12; ++k)
            if (static_cast<std::uint32_t>(ColorToPixel(static_cast<std::int32_t>(BackgroundColor(k)))) ==
                raw)
                return k;
        return 0;
    }

    // A fresh wave of `level` enemies, as a start or a level change leaves it.
    void StartWave(std::uint8_t level, bool absurd = false) {
        MiniGameLevel = level;
        ResetWavePresence(level);
        if (absurd)
            SpawnAbsurdLevel();
        else
            SpawnSurvivalLevel();
    }
    void KillWave() {
        for (ActorRecord& e : Enemies)
            e.Alive = 0;
    }

    // The next two fractions of the generator, without using them up.
    std::pair<float, float> NextTwoDraws() {
        const std::uint32_t state = plat::RndState();
        const float a = plat::Rnd();
        const float b = plat::Rnd();
        plat::SetRndState(state);
        return {a, b};
    }

    void TapAt(std::uint64_t fromNow, int key) {
        plat::SimStep s;
        s.kind = plat::SimStep::Kind::KeyTap;
        s.key = key;
        s.at = sim_->Elapsed() + fromNow;
        sim_->Schedule(s);
    }
};
