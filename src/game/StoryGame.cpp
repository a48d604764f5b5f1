// The story game: its start from the title, the frame loop of every room but the final one, and the
// fading "GAME OVER" that leads back to the title.
#include <string>

#include "game/FinalRoomAndEnding.h"
#include "game/ItemsAndDoors.h"
#include "game/MissilesAndConsole.h"
#include "game/StoryAction.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Controls.h"
#include "window/frmMain.h"

using plat::GetAsyncKeyState;
using plat::KeyHit;
namespace vk = plat::vk;

namespace {

constexpr plat::COLORREF kTextWhite = 0xFFFFFF;

void DiscardKeys(std::initializer_list<int> keys) {
    for (int key : keys)
        GetAsyncKeyState(key);
}

void StartStory() {
    frmMain.lstItem.SetVisible(true);
    frmMain.lblGunLimit.SetVisible(true);
    frmMain.lblGunLimit.SetCaption("50");
    frmMain.lstItem.Clear();

    // A key still down from the title must not fire or walk in the first frame.
    DiscardKeys({'Z', vk::Left, vk::Up, vk::Right, vk::Down, 'P', vk::Numpad2, vk::Numpad4, vk::Numpad6,
                 vk::Numpad8});

    GameRunning = plat::kTrue;
    FrameWait = plat::CByte(plat::GetSetting("ZorvekQR", "Settings", "Wait", "30"));

    StickmanMode = plat::kFalse;
    HomingMode = plat::kFalse;
    RoomPresence.Resize(10, 16);
    RoomPresence.Fill(-1);

    // The three tick counts carry over from the last game; they are only ever compared with later ones.
    Player.Health = 100;
    Player.Attack = 10;
    Player.X = 18;
    Player.Y = 156;
    Player.SpriteCol = 0;
    Player.SpriteRow = 0;
    Player.Facing = 0;
    Player.Width = 42;
    Player.Height = 40;
    Player.SpeedX = PerFrame(200);
    Player.SpeedY = PerFrame(200);
    Player.Ammo = 50;
    Player.FireInterval = 700;

    BackBuffer.SetForeColor(kTextWhite);
    BackBuffer.SetFont(frmMain.picMain.Font());

    ReleaseSoundSet(MenuSound);
    ReleaseSoundSet(AmbientBangSound);
    ReleaseSoundSet(GunSound);
    ReleaseSoundSet(DamageSound);
    ReleaseSoundSet(AmbientCrash1Sound);
    ReleaseSoundSet(AmbientCrash2Sound);
    AmbientBangSound = LoadSoundSet(DataPath("ban.wav"), 1);
    GunSound = LoadSoundSet(DataPath("gun.wav"), 7);
    DamageSound = LoadSoundSet(DataPath("dm.wav"), 2);
    AmbientCrash1Sound = LoadSoundSet(DataPath("crash1.wav"), 1);
    AmbientCrash2Sound = LoadSoundSet(DataPath("crash2.wav"), 1);

    // The ambient noises play only while their sounds are loaded, that is during the story.
    frmMain.Timer1.SetEnabled(true);

    CurrentRoom = 1;
    LoadRoom();

    frmMain.SetHeight(3425);
    frmMain.SetWidth(6250);

    StoryStartTick = static_cast<std::int32_t>(plat::GetTickCount());
    DrawHealthBar();
}

}  // namespace

void StartStoryGame() {
    try {
        StartStory();
        StoryLoop();
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

bool StoryFrame() {
    if (frmMain.WindowState() == plat::vbMinimized) PauseWhileMinimized();

    BltFastRect(BackBuffer, 0, 0, 300, 200, BackgroundSurface, 0, 0, plat::kFalse);

    if (KeyHit('P')) CommandConsole();
    if (KeyHit('Z'))
        FireWeapon();
    else
        MovePlayer();

    MoveMissiles();
    MoveEnemies();

    DrawFloorItems();
    DrawEnemies();
    DrawPlayer();
    DrawMissiles();
    // The fixtures lie over the player, the enemies and the missiles.
    DrawFixtures();
    if (SparkVisible != 0) DrawHitSpark(SparkX, SparkY);

    if (KeyHit('F')) {
        // All three in the same frame: an item, then a spot, then a door that may change the room.
        PickUpItem();
        ExamineSpots();
        UseDoors();
    }

    // The frame in which the player dies is never shown.
    return Player.Health > 0;
}

void StoryLoop() {
    try {
        std::uint32_t lastFrameStart = 0;
        while (CurrentRoom != 12) {
            if (!WaitForFrame(lastFrameStart, FrameWait)) plat::End();
            if (!StoryFrame()) break;
            // The P press that opened the console must not open it again next frame.
            GetAsyncKeyState('P');
            if (!FinishFrame()) plat::End();
        }
        if (Player.Health <= 0) {
            StoryGameOver();
            return;
        }
        // A door has led into room 12, already loaded.
        FinalRoomLoop();
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void StoryGameOver() {
    GameRunning = plat::kFalse;
    frmMain.Timer1.SetEnabled(false);
    FillSurface(BackBuffer, ColorToPixel(0));
    DiscardKeys({'X', vk::Escape});

    frmMain.picMain.SetFontSize(20);
    BackBuffer.SetFont(frmMain.picMain.Font());
    // The red fades to black in steps of 5, drawn over the last pass without clearing.
    for (int i = 0; i <= 51; ++i) {
        plat::Sleep(80);
        if (KeyHit('X')) break;
        if (KeyHit(vk::Escape)) plat::End();
        BackBuffer.SetForeColor(static_cast<plat::COLORREF>(255 - 5 * i));
        BackBuffer.DrawText(75, 50, "GAME OVER", plat::kFalse);
        PresentSurface(BackBuffer);
        plat::DoEvents();
        if (AppAlive == 0) plat::End();
    }

    DeleteRoomRegions();
    ReleaseDirectX();
    // Back to the title: the start-up sequence runs again and this game is abandoned.
    frmMain.Form_Load();
}
