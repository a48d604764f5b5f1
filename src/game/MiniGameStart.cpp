// The starts of the two mini-games: a bare field with one enemy, the player, the sounds, and the
// introduction faded in from its text file before the first frame.
#include <array>
#include <initializer_list>
#include <string>

#include "game/MiniGames.h"
#include "game/StoryAction.h"
#include "platform/fileio/SeqFile.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Controls.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

enum class Mode { Survival, Absurd };

using IntroLines = std::array<std::string, 7>;

void DiscardKeys(std::initializer_list<int> keys) {
    for (int key : keys)
        GetAsyncKeyState(key);
}

void SetUpField(Mode mode) {
    FillSurface(TextSurface, ColorToPixel(0));
    // The title's size: the side panel shows again.
    frmMain.SetHeight(3375);
    frmMain.SetWidth(6225);

    frmMain.lstItem.SetVisible(true);
    frmMain.lblGunLimit.SetVisible(true);
    frmMain.picMain.SetForeColor(kWhite);
    frmMain.lblGunLimit.SetCaption("200");
    const int entries = frmMain.lstItem.ListCount();
    for (int i = 0; i < entries; ++i)
        frmMain.lstItem.RemoveItem(0);

    // X is left alone: held, it skips the introduction.
    DiscardKeys({'P', 'Z', vk::Left, vk::Up, vk::Right, vk::Down, vk::Numpad2, vk::Numpad4, vk::Numpad6,
                 vk::Numpad8});

    // No items, fixtures, spots, doors or walls: the play area's edges are the only bounds.
    CurrentRoom = 1;
    ItemCount = 0;
    FixtureCount = 0;
    SpotCount = 0;
    DoorCount = 0;
    WallCount = 0;
    GunVolume = -500;
    StickmanMode = mode == Mode::Absurd ? kTrue : kFalse;
    HomingMode = kFalse;

    ResetWavePresence(1);
    GameRunning = kTrue;
    FrameWait = CByte(GetSetting("ZorvekQR", "Settings", "Wait", "30"));

    MiniGameLevel = 1;
    if (mode == Mode::Absurd)
        SpawnAbsurdLevel();
    else
        SpawnSurvivalLevel();

    // The three tick counts carry over from the last game; they are only ever compared with later ones.
    Player.Health = 100;
    Player.Attack = 10;
    Player.X = 18;
    Player.Y = 156;
    Player.SpriteCol = 0;
    Player.SpriteRow = 0;
    Player.Facing = 0;
    Player.Width = mode == Mode::Absurd ? 32 : 42;
    Player.Height = mode == Mode::Absurd ? 32 : 40;
    // Per frame, whatever the frame wait.
    Player.SpeedX = 5;
    Player.SpeedY = 5;
    Player.Ammo = 200;
    Player.FireInterval = 700;
    DrawHealthBar();

    ReleaseSoundSet(GunSound);
    ReleaseSoundSet(DamageSound);
    GunSound = LoadSoundSet(DataPath("gun.wav"), 10);
    DamageSound = LoadSoundSet(DataPath("dm.wav"), 2);

    if (mode == Mode::Survival) {
        frmMain.imgBack.SetPicture(LoadPicture(DataPath("map012.jpg")));
        BackgroundSurface = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), kFalse);
    }
}

IntroLines ReadIntroduction(const std::string& file) {
    IntroLines lines;
    SeqFile in;
    in.Open(DataPath(file));
    for (std::string& line : lines)
        line = in.ReadString();
    in.Close();
    return lines;
}

// One pass over the seven lines in one grey, each copied to the back buffer and presented.
void DrawIntroduction(const IntroLines& lines, COLORREF color, bool presentEachLine) {
    for (int i = 0; i < 7; ++i) {
        TextSurface.SetForeColor(static_cast<std::int32_t>(color));
        TextSurface.DrawText(0, 15 * i, lines[static_cast<std::size_t>(i)], kFalse);
        BltFastRect(BackBuffer, 0, 0, 300, 200, TextSurface, 0, 0, kFalse);
        if (presentEachLine) {
            PresentSurface(BackBuffer);
            DoEvents();
        }
    }
}

void ShowIntroduction(const IntroLines& lines) {
    frmMain.picMain.Cls();
    frmMain.picMain.SetFontSize(10);
    TextSurface.SetFont(frmMain.picMain.Font());

    // The lines brighten one after another, each drawn over itself; X ends the fade.
    for (int b = 0; b <= 51; b += 3) {
        if (KeyHit('X')) break;
        DrawIntroduction(lines, RGB(5 * b, 5 * b, 5 * b), true);
    }
    DrawIntroduction(lines, kWhite, false);
    PresentSurface(BackBuffer);
    DoEvents();

    // About five seconds, or until X.
    for (int i = 0; i < 101; ++i) {
        if (KeyHit('X')) break;
        DoEvents();
        Sleep(50);
    }
}

void StartMiniGame(Mode mode) {
    try {
        SetUpField(mode);
        const IntroLines lines = ReadIntroduction(mode == Mode::Absurd ? "absurd.dat" : "survival.dat");
        ShowIntroduction(lines);
        if (mode == Mode::Absurd)
            AbsurdLoop();
        else
            SurvivalLoop();
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}

}  // namespace

void StartSurvivalGame() {
    StartMiniGame(Mode::Survival);
}

void StartAbsurdGame() {
    StartMiniGame(Mode::Absurd);
}
