// What the game benchmarks share: the program's window with DirectDraw and DirectSound set up on a
// SimHost, the three sprite sheets, a plain background and the damage sound, and a clean end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "sound/Dx7DSndSupport.h"
#include "support/silent_wav.h"
#include "window/frmMain.h"

// Construction builds a playable program state in globals, and destruction takes it down in
// reverse, so only one instance may live at a time. Derived benchmarks add their rooms and enemies
// after this constructor, when the surfaces and the form exist.
class BenchGame {
  public:
    explicit BenchGame(const std::string& name) {
        // The process id keeps simultaneous runs apart: name "mini" in process 4242 gives
        // zq-bench-mini-4242.
        dir_ =
            std::filesystem::temp_directory_path() / ("zq-bench-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "data");
        zqtest::WriteSilentWav(dir_ / "data" / "dm.wav");
        plat::ResetPlatformState();
        host_.SetProgramDir(dir_.string());
        host_.SetAudioFollowsClock(false);
        // The platform holds a plain pointer to the member, so the object must stay in place while
        // it is set.
        plat::SetHost(&host_);

        ResetModuleState();
        frmMain.Show();
        InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8);
        InitDirectSound(frmMain.hWnd(), 1);
        auto sheet = [](const char* file) {
            return CreateSurfaceFromBitmap(plat::LoadBuiltInPicture(file).Handle(), 0);
        };
        ItemSheetSurface = sheet("imgItem.png");
        PlayerSheetSurface = sheet("imgChr.png");
        EnemySheetSurface = sheet("imgEnemy.png");
        BackgroundSurface = CreateOffscreenSurface(300, 200, 0);
        FillSurface(BackgroundSurface, ColorToPixel(0x406080));
        DamageSound = LoadSoundSet(DataPath("dm.wav"), 2);
    }
    ~BenchGame() {
        DeleteRoomRegions();
        ReleaseDirectX();
        ResetModuleState();
        frmMain.Reset();
        plat::ResetPlatformState();
        // Members are destroyed after this body, so the pointer is cleared while host_ still
        // exists.
        plat::SetHost(nullptr);
        // With an error code, a failed removal doesn't throw, which in a destructor would end the
        // process.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    plat::SimHost& Host() { return host_; }

  private:
    plat::SimHost host_;
    std::filesystem::path dir_;
};
