// The running part of the mini-games: their frame loops, the waves, the level change with its
// screen and bonus, and the code rewards on entering levels 11 and 31.
#include <cmath>
#include <string>

#include "game/MiniGames.h"
#include "game/MissilesAndConsole.h"
#include "game/StoryAction.h"
#include "platform/gdi/Dc.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/Rnd.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

enum class Mode { Survival, Absurd };

void DrawLevelText() {
    BackBuffer.DrawText(0, 0, "LEVEL" + CStr(MiniGameLevel), kFalse);
}

// The common middle of a frame, from the P key to the drawing.
void KeysMovesAndDrawing(Mode mode) {
    // P is read every frame, so a press while the console is locked is used up.
    const bool console = KeyHit('P');
    if (console && CommandEnabled != 0) CommandConsole();
    if (KeyHit('Z'))
        FireWeapon();
    else
        MovePlayer();

    if (mode == Mode::Absurd) {
        MoveEnemies();
        MoveMissiles();
    } else {
        MoveMissiles();
        MoveEnemies();
    }

    DrawEnemies();
    DrawPlayer();
    DrawMissiles();
    if (SparkVisible != 0) DrawHitSpark(SparkX, SparkY);
}

// True when every enemy of the wave is dead; the bounds are those of the wave as it stood.
bool WaveCleared() {
    const int count = EnemyCount;
    for (int i = 0; i < count; ++i)
        if (Enemies[static_cast<std::size_t>(i)].Alive != 0) return false;
    return count > 0;
}

void NextLevel(Mode mode) {
    for (int i = 0; i < EnemyCount && i < static_cast<int>(EnemyRegions.size()); ++i)
        DeleteRegion(EnemyRegions[static_cast<std::size_t>(i)]);

    // Past 255 this overflows (error 6), as the level is a byte.
    MiniGameLevel = CByte(static_cast<double>(MiniGameLevel) + 1);
    if (MiniGameLevel == 11) ShowCodeReward(10);
    if (MiniGameLevel == 31) ShowCodeReward(30);

    if (mode == Mode::Survival) {
        FillSurface(BackBuffer, ColorToPixel(0));
        const float r = Rnd();
        const int k = static_cast<int>(std::floor(static_cast<double>(r) * 12 + 1));
        frmMain.imgBack.SetPicture(LoadPicture(DataPath("map0" + CStr(k) + ".jpg")));
        BackgroundSurface = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), kFalse);
    }

    // The level screen goes straight onto the window, past the back buffer.
    PictureBox& pic = frmMain.picMain;
    BitBlt(pic.hDC(), 0, 0, 300, 200, 0, 0, 0, BLACKNESS);
    pic.Refresh();
    pic.SetCurrentX(0);
    pic.SetCurrentY(0);
    pic.SetFontSize(20);
    pic.Print("LEVEL" + CStr(MiniGameLevel));
    DoEvents();
    Sleep(1000);

    // Only the place changes; health, ammunition, weapon, facing and pose carry over.
    Player.X = 18;
    Player.Y = 156;
    ResetWavePresence(MiniGameLevel);
    pic.SetFontSize(10);

    // Two in three level changes bring ammunition, one in three a first-aid pack.
    const float r = Rnd();
    const int q = static_cast<int>(std::floor(static_cast<double>(r) * 1.5));
    if (q == 0) {
        Player.Ammo = CLng(static_cast<double>(Player.Ammo) + 100);
        frmMain.lblGunLimit.SetCaption(CStr(Player.Ammo));
    } else if (q == 1) {
        frmMain.lstItem.AddItem("救急パック");
    }

    if (mode == Mode::Survival)
        SpawnSurvivalLevel();
    else
        SpawnAbsurdLevel();
}

void SpawnLevel(Mode mode) {
    EnemyCount = MiniGameLevel;
    const std::size_t count = EnemyCount;
    Enemies.assign(count, ActorRecord{});
    EnemyCorners.assign(count, Corners{});
    EnemyRegions.assign(count, 0);
    // Kinds first, one draw each: 1, 2, 3 or 4 with shares 2:2:2:1, and no doubles in a wave.
    for (std::size_t i = 0; i < count; ++i) {
        const float r = Rnd();
        const int k = static_cast<int>(std::floor(1 + static_cast<double>(r) * 3.5));
        Enemies[i].Kind = static_cast<std::uint8_t>(k == 3 ? 1 : k);
    }
    // A row along the top edge; from the eleventh on they start outside and are brought in on their
    // first move.
    for (std::size_t i = 0; i < count; ++i) {
        Enemies[i].X = static_cast<float>(30 * i);
        Enemies[i].Y = 0;
        if (mode == Mode::Absurd)
            InitAbsurdEnemy(Enemies[i], static_cast<std::int16_t>(i));
        else
            InitEnemy(Enemies[i], static_cast<std::int16_t>(i));
    }
}

// The loop both modes share; false from a frame means the player has fallen.
template <class Frame>
bool RunFrames(std::uint32_t limitMs, Frame frame) {
    BackBuffer.SetForeColor(static_cast<std::int32_t>(kWhite));
    BackBuffer.SetFont(frmMain.picMain.Font());
    std::uint32_t lastFrameStart = 0;
    for (;;) {
        if (!WaitForFrame(lastFrameStart, limitMs)) return false;
        // The frame in which the player falls is never shown.
        if (!frame()) return GameRunning != 0;
        if (!FinishFrame()) return false;
    }
}

}  // namespace

void ResetWavePresence(std::uint8_t level) {
    RoomPresence.Resize(level, 2);
    for (int i = 0; i < level; ++i)
        RoomPresence(i, 1) = -1;
}

void DrawWaveBackground(std::int32_t phase) {
    const double level = MiniGameLevel;
    for (int i = 0; i < 200; ++i) {
        const double wave = std::sin((static_cast<double>(phase) + i) / 10) * level;
        const int d = static_cast<int>(RoundHalfEven(wave));
        if (d >= 0)
            BltFastRect(BackBuffer, 0, i, 300 - d, 1, BackgroundSurface, d, i, kFalse);
        else
            BltFastRect(BackBuffer, -d, i, 300 + d, 1, BackgroundSurface, 0, i, kFalse);
    }
}

bool SurvivalFrame(std::int32_t& phase, std::int32_t black) {
    phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(phase) + 1);
    FillSurface(BackBuffer, black);
    if (frmMain.WindowState() == vbMinimized) PauseWhileMinimized();
    DrawWaveBackground(phase);
    DrawLevelText();
    // The new wave takes over within this frame.
    if (WaveCleared()) {
        NextSurvivalLevel();
    }
    KeysMovesAndDrawing(Mode::Survival);
    return Player.Health > 0;
}

bool AbsurdFrame(std::int32_t black) {
    if (frmMain.WindowState() == vbMinimized) PauseWhileMinimized();
    FillSurface(BackBuffer, black);
    DrawLevelText();
    if (WaveCleared()) {
        NextAbsurdLevel();
    }
    KeysMovesAndDrawing(Mode::Absurd);
    return Player.Health > 0;
}

void SurvivalLoop() {
    bool fallen = false;
    try {
        const std::int32_t black = ColorToPixel(0);
        std::int32_t phase = 0;
        // Survival keeps its own quick pace, whatever the frame wait.
        fallen = RunFrames(5, [&] { return SurvivalFrame(phase, black); });
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
    if (fallen) SurvivalGameOver();
}

void AbsurdLoop() {
    try {
        const std::int32_t black = ColorToPixel(0);
        if (RunFrames(FrameWait, [&] { return AbsurdFrame(black); })) AbsurdGameOver();
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}

void NextSurvivalLevel() {
    NextLevel(Mode::Survival);
}

void NextAbsurdLevel() {
    NextLevel(Mode::Absurd);
}

void SpawnSurvivalLevel() {
    SpawnLevel(Mode::Survival);
}

void SpawnAbsurdLevel() {
    SpawnLevel(Mode::Absurd);
}

void InitAbsurdEnemy(ActorRecord& enemy, std::int16_t slot) {
    enemy.Alive = RoomPresence(ItemCount + slot, CurrentRoom);
    switch (enemy.Kind) {
        case 1:
            enemy.Health = 50;
            enemy.Damage = 2;
            enemy.Width = 60;
            enemy.Height = 60;
            enemy.Speed = PerFrame(80);
            break;
        case 2:
            enemy.Health = 100;
            enemy.Damage = 5;
            enemy.Width = 60;
            enemy.Height = 90;
            enemy.Speed = PerFrame(4);
            break;
        case 4:
            // The dodger's step does not follow the frame wait.
            enemy.Health = 100;
            enemy.Damage = 2;
            enemy.Width = 60;
            enemy.Height = 60;
            enemy.Speed = 3;
            break;
        default:
            break;
    }
}

void ShowCodeReward(std::uint8_t level) {
    GetAsyncKeyState('X');
    frmMain.picMain.SetFontSize(20);
    FillSurface(BackBuffer, ColorToPixel(0));
    BackBuffer.SetForeColor(static_cast<std::int32_t>(kWhite));
    BackBuffer.SetFont(frmMain.picMain.Font());
    for (;;) {
        if (GameRunning == 0) End();
        if (KeyHit('X')) break;
        if (level == 10) {
            BackBuffer.DrawText(0, 0, "Congratulations!", kFalse);
            BackBuffer.DrawText(0, 28, "CODE：Gatling", kFalse);
            BackBuffer.DrawText(0, 78, "続ける　Xキー", kFalse);
        } else {
            BackBuffer.DrawText(0, 0, "なにぃ！！", kFalse);
            BackBuffer.DrawText(0, 30, "凄すぎる！", kFalse);
            BackBuffer.DrawText(0, 80, "CODE: Airgun", kFalse);
            BackBuffer.DrawText(0, 110, "続ける　Xキー", kFalse);
        }
        PresentSurface(BackBuffer);
        // The same picture every pass: only X or the close changes anything.
        DoEventsIdle();
    }
    frmMain.picMain.SetFontSize(10);
    BackBuffer.SetFont(frmMain.picMain.Font());
}
