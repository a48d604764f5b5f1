// Any bytes as a room file, and then a visit: the room is loaded and played for about 300 frames with
// a fixed round of keys (walking every way, firing, F for items, spots and doors, X for the messages),
// doors leading into rooms of the same file. The visit ends in the time it is given or in the error
// report; it never crashes or hangs, and the room's clean-up leaves no region behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/StoryAction.h"
#include "platform/gdi/Region.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "support/paths.h"
#include "support/silent_wav.h"
#include "support/sim_fixture.h"
#include "window/frmMain.h"

namespace {

namespace vk = plat::vk;

// Full scale (1, 8), half scale (0), plain (3) and the final room (12).
constexpr std::uint8_t kRooms[] = {0, 1, 3, 8, 12};
constexpr std::uint64_t kVisitMs = 9300;  // 300 frames of 31 ms

const std::filesystem::path& DataDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("zq-fuzz-roomvisit-" + std::to_string(::getpid())) / "data";
        std::filesystem::create_directories(d);
        const auto picture =
            std::filesystem::path(zqtest::SourceDir()) / "tests/game/fixtures/rooms/room.jpg";
        std::vector<std::string> pictures = {"desk01.jpg", "zrvm01.jpg", "zrvm02.jpg"};
        for (int room = 1; room < 16; ++room)
            pictures.push_back("map0" + std::to_string(room) + ".jpg");
        for (const std::string& name : pictures)
            std::filesystem::copy_file(picture, d / name, std::filesystem::copy_options::overwrite_existing);
        for (const char* name : {"ban.wav", "gun.wav", "gun2.wav", "dm.wav", "crash1.wav", "crash2.wav"})
            zqtest::WriteSilentWav(d / name);
        return d;
    }();
    return dir;
}

plat::SimStep Key(plat::SimStep::Kind kind, std::uint64_t at, int key) {
    plat::SimStep s;
    s.kind = kind;
    s.at = at;
    s.key = key;
    return s;
}

// Half a second each: up, left, down, right, a diagonal, firing, the other diagonal, F. X is tapped
// every quarter second, so a message never waits long.
void ScheduleKeys(plat::SimHost& host) {
    using Kind = plat::SimStep::Kind;
    const std::vector<std::vector<int>> round = {
        {vk::Up}, {vk::Left},           {vk::Down}, {vk::Right}, {vk::Up, vk::Right},
        {'Z'},    {vk::Down, vk::Left}, {'F'}};
    std::uint64_t at = 40;
    for (std::size_t phase = 0; at < kVisitMs; ++phase, at += 500) {
        for (int key : round[phase % round.size()]) {
            host.Schedule(Key(Kind::KeyDown, at, key));
            host.Schedule(Key(Kind::KeyUp, at + 480, key));
        }
    }
    for (std::uint64_t t = 250; t < kVisitMs; t += 250)
        host.Schedule(Key(Kind::KeyTap, t, 'X'));
}

plat::DirectDrawSurface7 Sheet(const std::string& name) {
    return CreateSurfaceFromBitmap(plat::LoadBuiltInPicture(name).Handle(), plat::kFalse);
}

// What the start-up and the story start leave for a room to be played in.
void SetUpGame() {
    frmMain.Show();
    if (!InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, plat::kFalse, 8)) std::abort();
    if (!InitDirectSound(frmMain.hWnd(), 1)) std::abort();
    ItemSheetSurface = Sheet("imgItem.png");
    PlayerSheetSurface = Sheet("imgChr.png");
    EnemySheetSurface = Sheet("imgEnemy.png");
    TextSurface = CreateOffscreenSurface(300, 200, plat::kFalse);
    BackBuffer.SetFont(frmMain.picMain.Font());
    GunSound = LoadSoundSet(DataPath("gun.wav"), 7);
    DamageSound = LoadSoundSet(DataPath("dm.wav"), 2);
    AmbientBangSound = LoadSoundSet(DataPath("ban.wav"), 1);
    AmbientCrash1Sound = LoadSoundSet(DataPath("crash1.wav"), 1);
    AmbientCrash2Sound = LoadSoundSet(DataPath("crash2.wav"), 1);
    frmMain.lstItem.SetVisible(true);
    frmMain.lblGunLimit.SetVisible(true);
    frmMain.Timer1.SetEnabled(true);
    GameRunning = plat::kTrue;
    AppAlive = plat::kTrue;
    FrameWait = 30;
    RoomPresence.Resize(10, 16);
    RoomPresence.Fill(-1);
    // Where the story starts, with health enough that the visit is not cut short by a game over.
    Player.Health = 30000;
    Player.Attack = 10;
    Player.X = 18;
    Player.Y = 156;
    Player.Width = 42;
    Player.Height = 40;
    Player.SpeedX = Player.SpeedY = PerFrame(200);
    Player.Ammo = 50;
    Player.FireInterval = 700;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& dir = DataDir();
    for (int room = 0; room < 16; ++room) {
        std::ofstream out(dir / ("map" + std::to_string(room) + ".std"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    zqtest::ScopedSimHost host;
    host->SetProgramDir(dir.parent_path().string());
    ResetModuleState();
    SetUpGame();
    ScheduleKeys(*host);
    for (int i = 0; i < 4; ++i)
        host->AnswerMsgBox(true);
    host->SetTimeLimit(host->Elapsed() + kVisitMs);
    CurrentRoom = kRooms[size % (sizeof kRooms)];
    try {
        LoadRoom();
        StoryLoop();
    } catch (const plat::EndProgram&) {
        // The error report, or Esc in a terminal.
    } catch (const plat::SimStop&) {
        // The end of the visit, or a box nobody answers.
    }

    DeleteRoomRegions();
    if (plat::LiveRegionCount() != 0) {
        std::fprintf(stderr, "regions left after the clean-up: %d\n", plat::LiveRegionCount());
        std::abort();
    }
    ReleaseDirectX();
    frmMain.Unload();
    ResetModuleState();
    frmMain.Reset();
    return 0;
}
