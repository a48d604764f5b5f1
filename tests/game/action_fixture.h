// A room made in code for the player, enemy and gun tests, on the simulated host.
//
//   class MyTest : public ActionTest {};
//   AddWall(100, 0, 200, 200);  AddEnemy(1, 50, 60);  PlacePlayer(18, 156);  MovePlayer();
//
// DirectDraw is set up on picMain with the three sprite sheets, the presence table is a story game's
// (10 slots x 16 rooms, all present), the frame wait is 30 ms and the player has the story's values.
// Walls and enemies are added straight into the room state, as the room load would leave them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/StoryAction.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Errors.h"
#include "support/silent_wav.h"
#include "support/sim_fixture.h"
#include "window/frmMain.h"

class ActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModuleState();
        dir_ = std::filesystem::temp_directory_path() /
               ("zq-action-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        for (const char* name : {"menu.wav", "ban.wav", "gun.wav", "dm.wav", "crash1.wav", "crash2.wav"})
            WriteWav(dir_ / "data" / name);
        sim_->SetProgramDir(dir_.string());
        frmMain.Show();
        ASSERT_NE(InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8), 0);
        ASSERT_NE(InitDirectSound(frmMain.hWnd(), 1), 0);
        MakeSheets();
        GunSound = LoadSoundSet(DataPath("gun.wav"), 7);
        DamageSound = LoadSoundSet(DataPath("dm.wav"), 2);
        AmbientBangSound = LoadSoundSet(DataPath("ban.wav"), 1);
        AmbientCrash1Sound = LoadSoundSet(DataPath("crash1.wav"), 1);
        AmbientCrash2Sound = LoadSoundSet(DataPath("crash2.wav"), 1);
        GunVolume = -500;
        RoomPresence.Resize(10, 16);
        RoomPresence.Fill(-1);
        FrameWait = 30;
        GameRunning = -1;
        AppAlive = -1;
        CurrentRoom = 1;
        Player.Health = 100;
        Player.Attack = 10;
        Player.Width = 42;
        Player.Height = 40;
        Player.SpeedX = Player.SpeedY = 6;
        Player.Ammo = 50;
        Player.FireInterval = 700;
        // Start well past the idle thresholds' reach unless a test says otherwise.
        Player.LastActionTime = Now();
        Player.LastHurtTime = Now() - 5000;
        Player.LastShotTime = Now() - 5000;
    }
    void TearDown() override {
        DeleteRoomRegions();
        ReleaseDirectX();
        ResetModuleState();
        frmMain.Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A short silent 8-bit mono PCM sound.
    static void WriteWav(const std::filesystem::path& path) { zqtest::WriteSilentWav(path); }

    static std::int32_t Now() { return static_cast<std::int32_t>(plat::GetTickCount()); }

    // The sheets of the built-in pictures, as the start-up makes them.
    void MakeSheets() {
        auto sheet = [](const std::string& name) {
            const plat::Picture picture = plat::LoadBuiltInPicture(name);
            return CreateSurfaceFromBitmap(picture.Handle(), 0);
        };
        ItemSheetSurface = sheet("imgItem.png");
        PlayerSheetSurface = sheet("imgChr.png");
        EnemySheetSurface = sheet("imgEnemy.png");
        BackgroundSurface = CreateOffscreenSurface(300, 200, 0);
        FillSurface(BackgroundSurface, ColorToPixel(0x404040));
    }

    // A wall as the rectangle (x0, y0)-(x1, y1), corners in order around it.
    void AddWall(int x0, int y0, int x1, int y1) {
        WallCorners.push_back(Corners{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
        WallRegions.push_back(0);
        WallCount = static_cast<std::uint8_t>(WallCorners.size());
        BuildWallRegions();
    }

    // An enemy of `kind` at (x, y) with the values InitEnemy gives it, its box made as after a move.
    ActorRecord& AddEnemy(std::uint8_t kind, float x, float y, bool buildBox = true) {
        ActorRecord e;
        e.Kind = kind;
        e.X = x;
        e.Y = y;
        Enemies.push_back(e);
        EnemyCorners.push_back(Corners{});
        EnemyRegions.push_back(0);
        EnemyCount = static_cast<std::uint8_t>(Enemies.size());
        const auto index = static_cast<std::int16_t>(EnemyCount - 1);
        InitEnemy(Enemies[index], index);
        if (buildBox) BuildEnemyRegion(static_cast<std::uint8_t>(index));
        return Enemies[index];
    }

    void PlacePlayer(float x, float y) {
        Player.X = x;
        Player.Y = y;
        BuildPlayerRegion();
    }

    // How often a sound of the data folder has been played.
    std::size_t SoundsPlayed(const std::string& file) {
        std::size_t n = 0;
        for (const std::string& line : sim_->Records("sound"))
            if (line.find(file) != std::string::npos) ++n;
        return n;
    }

    // A play-area-sized surface filled with `color`, for a test to draw what the back buffer should
    // show; Differences counts the pixels where the back buffer does not show it.
    static DirectDrawSurface7 Canvas(std::int32_t color) {
        DirectDrawSurface7 s = CreateOffscreenSurface(300, 200, 0);
        FillSurface(s, ColorToPixel(color));
        return s;
    }
    static int Differences(const DirectDrawSurface7& expected) {
        const plat::PixelView want = expected.View(), got = BackBuffer.View();
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                n += want.Raw(x, y) != got.Raw(x, y);
        return n;
    }

    zqtest::ScopedSimHost sim_;
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};
