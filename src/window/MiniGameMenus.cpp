// The mini-game menu and the results menu: cursor menus drawn straight into the back buffer, white
// labels with the selected one red and the old card key's icon beside it.
#include <array>
#include <cstdint>
#include <string>

#include "game/MiniGames.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "sound/Dx7DSndSupport.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

constexpr std::int32_t kWhiteText = 0xFFFFFF;
constexpr std::int32_t kRedText = 255;

const std::array<const char*, 4> kMiniGameLabels = {"Survival", "変ゲーム", "Results", "Exit"};
const std::array<const char*, 3> kResultsLabels = {"Survival", "変ゲーム", "Exit"};

void DiscardMenuKeys() {
    for (int key : {int('Z'), vk::Escape, vk::Up, vk::Down, vk::Numpad8, vk::Numpad2})
        GetAsyncKeyState(key);
}

// Both keys of a direction are polled, so neither keeps a press latched behind the other.
bool UpKey() {
    const bool arrow = KeyHit(vk::Up);
    const bool pad = KeyHit(vk::Numpad8);
    return arrow || pad;
}
bool DownKey() {
    const bool arrow = KeyHit(vk::Down);
    const bool pad = KeyHit(vk::Numpad2);
    return arrow || pad;
}

// Item n's label stands at (70, 40 n), the icon at (30, 40 n).
void DrawLabel(int item, const char* text) {
    BackBuffer.DrawText(70, 40 * item, text, kFalse);
}

// The old card key's icon as the cursor; black is transparent.
void DrawCursorIcon(int item) {
    BltStretch(BackBuffer, 30, 40 * item, 35, 35, ItemSheetSurface, 288, 59, 20, 20, kTrue);
}

void EraseCursorColumn() {
    FillSurfaceRect(BackBuffer, 20, 40, 49, 150, ColorToPixel(0));
}

// The run-flag test at the head of every pass.
void EndIfClosed() {
    if (MenuRunning == 0) End();
}

}  // namespace

void FrmMain::MiniGame() {
    HandOver(Screen::MiniGameMenu);
}

void FrmMain::ResultsMenu() {
    HandOver(Screen::ResultsMenu);
}

void FrmMain::PaintMiniGameMenu(std::uint8_t position) {
    BitBlt(picMain.hDC(), 20, 40, 49, 150, 0, 0, 0, BLACKNESS);
    EraseCursorColumn();
    BackBuffer.SetForeColor(kWhiteText);
    for (int i = 0; i < 4; ++i)
        DrawLabel(i + 1, kMiniGameLabels[static_cast<std::size_t>(i)]);
    DrawCursorIcon(position);
    if (position >= 1 && position <= 4) {
        BackBuffer.SetForeColor(kRedText);
        DrawLabel(position, kMiniGameLabels[position - 1u]);
    }
    PresentSurface(BackBuffer);
    DoEvents();
}

Screen FrmMain::MiniGameScreen() {
    try {
        FillSurface(BackBuffer, ColorToPixel(0));
        DiscardMenuKeys();
        std::uint8_t cursor = 1;

        picMain.SetFontSize(20);
        BackBuffer.SetForeColor(kWhiteText);
        BackBuffer.SetFont(picMain.Font());
        BackBuffer.DrawText(0, 0, "THE ミニげ～む", kFalse);
        PaintMiniGameMenu(1);

        // One step per pass: a held key moves the cursor about every 80 ms.
        for (;;) {
            Sleep(80);
            EndIfClosed();
            if (KeyHit(vk::Escape)) End();
            if (UpKey()) {
                cursor = cursor <= 1 ? 4 : static_cast<std::uint8_t>(cursor - 1);
                PlaySoundSet(MenuSound);
                PaintMiniGameMenu(cursor);
            }
            if (DownKey()) {
                cursor = cursor >= 4 ? 1 : static_cast<std::uint8_t>(cursor + 1);
                PlaySoundSet(MenuSound);
                PaintMiniGameMenu(cursor);
            }
            if (KeyHit('Z')) break;
            DoEvents();
        }

        switch (cursor) {
            case 1:
                StartSurvivalGame();
                break;
            case 2:
                StartAbsurdGame();
                break;
            case 3:
                return Screen::ResultsMenu;
            default:
                Sleep(500);
                return Screen::Title;
        }
        // A lost game restarts the program from its game over, which hands over by itself.
        return Screen::StartUp;
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}

Screen FrmMain::ResultsScreen() {
    try {
        FillSurface(BackBuffer, ColorToPixel(0));
        DiscardMenuKeys();
        picMain.SetFontSize(20);
        BackBuffer.SetForeColor(kWhiteText);
        BackBuffer.SetFont(picMain.Font());
        BackBuffer.DrawText(0, 0, "RESULTS", kFalse);
        PresentSurface(BackBuffer);
        DoEvents();
        Sleep(100);
        std::uint8_t cursor = 1;

        // Unlike the mini-game menu this one redraws every pass, and sounds before it moves.
        for (;;) {
            Sleep(80);
            EndIfClosed();
            if (KeyHit(vk::Escape)) End();
            if (UpKey()) {
                PlaySoundSet(MenuSound);
                cursor = cursor <= 1 ? 3 : static_cast<std::uint8_t>(cursor - 1);
            }
            if (DownKey()) {
                PlaySoundSet(MenuSound);
                cursor = cursor >= 3 ? 1 : static_cast<std::uint8_t>(cursor + 1);
            }
            EraseCursorColumn();
            BackBuffer.SetForeColor(kWhiteText);
            for (int i = 0; i < 3; ++i)
                DrawLabel(i + 1, kResultsLabels[static_cast<std::size_t>(i)]);
            DrawCursorIcon(cursor);
            BackBuffer.SetForeColor(kRedText);
            DrawLabel(cursor, kResultsLabels[cursor - 1u]);
            if (KeyHit('Z')) break;
            PresentSurface(BackBuffer);
            DoEvents();
        }

        if (cursor == 3) {
            Sleep(500);
            return Screen::MiniGameMenu;
        }
        const std::string section = cursor == 1 ? "Survival" : "Absurd";
        const LevelRanking r = ReadLevelRanking(section);
        ShowResultsTable(r.Levels[0], r.Levels[1], r.Levels[2], r.Names[0], r.Names[1], r.Names[2], section);
        // The menu comes back afresh, with "Survival" selected.
        return Screen::ResultsMenu;
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}
