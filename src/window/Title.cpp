// The title menu, its idle credits and the opening text.
#include <cmath>
#include <string>

#include "game/StoryAction.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/fileio/SeqFile.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/runtime/VbString.h"
#include "sound/Dx7DSndSupport.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

constexpr std::int32_t kGreen = 65280;
constexpr std::int32_t kWhiteText = 0xFFFFFF;
constexpr std::int32_t kBlackText = 0;

// Label cells of the item sheet, by MenuCursor 1..3: source (x, y, w, h) and place in the back buffer.
struct MenuLabel {
    int sx, sy, w, h, dx, dy;
};
constexpr MenuLabel kMenuLabels[3] = {
    {0, 0, 151, 30, 74, 92},
    {0, 30, 151, 37, 74, 122},
    {0, 70, 151, 30, 74, 162},
};

// Milliseconds from `since` to `now`, safe across the wrap of the tick count.
std::uint32_t Elapsed(std::uint32_t now, std::uint32_t since) {
    return now - since;
}

int RoundEven(double v) {
    return static_cast<int>(RoundHalfEven(v));
}

}  // namespace

void FrmMain::TitleLoop() {
    next_ = Screen::None;
    MenuCursor = 1;
    MenuRunning = kTrue;
    std::uint32_t idleSince = GetTickCount();

    for (int key : {int('Z'), vk::Escape, vk::Up, vk::Down, int('M'), int('W'), vk::Numpad8, vk::Numpad2})
        GetAsyncKeyState(key);

    PaintMenu();

    bool polled = false;
    std::uint32_t lastPoll = 0;
    // Between polls the pumps sleep until the next poll is due (or something happens).
    auto pump = [&] { polled ? DoEventsUntil(lastPoll + 101) : DoEvents(); };
    for (;;) {
        pump();
        if (!MenuRunning) return;
        const std::uint32_t now = GetTickCount();
        // Poll at the first pass, then once more than 100 ms have passed.
        if (polled && Elapsed(now, lastPoll) <= 100) continue;
        polled = true;
        lastPoll = now;

        if (KeyHit(vk::Escape)) {
            MenuRunning = kFalse;
            CloseWindow();
            return;
        }
        if (KeyHit('M') && StoryCleared) {
            next_ = Screen::MiniGameMenu;
            return;
        }
        if (KeyHit('W')) {
            next_ = Screen::WaitSetting;
            return;
        }
        if (KeyHit('Z')) {
            switch (MenuCursor) {
                case 1:
                    next_ = Screen::NewGame;
                    return;
                case 2:
                    next_ = Screen::Ranking;
                    return;
                case 3:
                    MenuRunning = kFalse;
                    CloseWindow();
                    return;
                default:
                    break;
            }
        }
        // Both keys of a direction are polled (each poll clears its key's press), and Up and Down
        // in the same poll both act: the cursor goes up and back down.
        const bool arrowUp = KeyHit(vk::Up);
        const bool padUp = KeyHit(vk::Numpad8);
        if (arrowUp || padUp) {
            MenuCursor = MenuCursor <= 1 ? 3 : static_cast<std::uint8_t>(MenuCursor - 1);
            idleSince = GetTickCount();
            PlaySoundSet(MenuSound);
            PaintMenu();
        }
        const bool arrowDown = KeyHit(vk::Down);
        const bool padDown = KeyHit(vk::Numpad2);
        if (arrowDown || padDown) {
            MenuCursor = MenuCursor >= 3 ? 1 : static_cast<std::uint8_t>(MenuCursor + 1);
            idleSince = GetTickCount();
            PlaySoundSet(MenuSound);
            PaintMenu();
        }
        if (Elapsed(GetTickCount(), idleSince) >= 10000) {
            PaintFlowText();
            if (!MenuRunning) return;
            idleSince = GetTickCount();
        }
        pump();
        if (!MenuRunning) return;
    }
}

void FrmMain::PaintMenu() {
    BltFastClipped(BackBuffer, 0, 0, 300, 200, 300, 200, BackgroundSurface, 0, 0, 0, 0, kFalse);
    if (MenuCursor >= 1 && MenuCursor <= 3) {
        const MenuLabel& l = kMenuLabels[MenuCursor - 1];
        BltFastRect(BackBuffer, l.dx, l.dy, l.w, l.h, ItemSheetSurface, l.sx, l.sy, kFalse);
    }
    PresentSurface(BackBuffer);
    DoEvents();
}

void FrmMain::PaintFlowText() {
    GetAsyncKeyState(vk::Escape);
    GetAsyncKeyState('X');
    picMain.SetFontSize(10);
    const auto black = ColorToPixel(0);
    FillSurface(TextSurface, black);
    TextSurface.SetForeColor(kGreen);
    TextSurface.SetFont(picMain.Font());
    // Lines 2 and 3 keep whatever the opening text left there.
    TextLines[0] = "ZorvekQR";
    TextLines[1] = "for Windows98/95";
    TextLines[4] = std::string("Created by ") + kAuthorName;
    TextLines[5] = "And";
    TextLines[6] = "Thank you for your playing !!";

    for (int i = 0; i <= 6; ++i) {
        const std::string& line = TextLines[static_cast<std::size_t>(i)];
        const int y = 20 * i + 10;
        Sleep(300);
        const long count = Len(line);
        int x1 = 0, x2 = 0;
        // The band from this line down goes to the back buffer; the lines above stay there.
        auto showBand = [&] {
            BltFastRect(BackBuffer, 0, y, 300, 200 - y, TextSurface, 0, y, kFalse);
            PresentSurface(BackBuffer);
            DoEvents();
        };
        for (long j = 1; j <= count; ++j) {
            if (KeyHit(vk::Escape)) return;  // the credits stay on screen
            if (KeyHit('X')) {
                PaintMenu();
                return;
            }
            if (!MenuRunning) End();
            DoEvents();
            Sleep(100);
            const std::string typed = Left(line, j);
            FillSurface(TextSurface, black);
            TextSurface.DrawText(0, y, typed, kFalse);
            const double w = picMain.TextWidth(typed);
            x1 = RoundEven(w);
            x2 = RoundEven(w + 8);
            TextSurface.DrawLine(x1, y + 10, x2, y + 10);
            showBand();
        }
        if (count == 0) continue;
        // The cursor blinks four times after the line, then goes.
        for (int blink = 0; blink < 4; ++blink) {
            TextSurface.SetForeColor(kBlackText);
            TextSurface.DrawLine(x1, y + 10, x2, y + 10);
            showBand();
            Sleep(100);
            TextSurface.SetForeColor(kGreen);
            TextSurface.DrawLine(x1, y + 10, x2, y + 10);
            showBand();
            Sleep(100);
        }
        TextSurface.SetForeColor(kBlackText);
        TextSurface.DrawLine(x1, y + 10, x2, y + 10);
        showBand();
        Sleep(100);
        TextSurface.SetForeColor(kGreen);
    }
    Sleep(1000);
    PaintMenu();
}

void FrmMain::PaintText() {
    try {
        MenuRunning = kTrue;
        GetAsyncKeyState('X');
        GetAsyncKeyState(vk::Escape);

        SeqFile file;
        file.Open(DataPath("opening.dat"));
        for (std::string& line : TextLines)
            line = file.ReadString();
        file.Close();

        picMain.Cls();
        picMain.SetForeColor(kWhite);
        picMain.SetFontSize(10);
        FillSurface(TextSurface, ColorToPixel(0));
        TextSurface.SetForeColor(kWhiteText);

        for (int b = 0; b <= 10; ++b) {
            const std::string& line = TextLines[static_cast<std::size_t>(b)];
            Sleep(300);
            const long count = Len(line);
            for (long j = 1; j <= count; ++j) {
                DoEvents();
                Sleep(150);
                if (KeyHit(vk::Escape)) End();
                if (KeyHit('X')) return;  // the rest is skipped; the story starts
                if (!MenuRunning) End();
                // Drawn over the shorter text of the pass before, without clearing.
                TextSurface.DrawText(0, 20 * b + 10, Left(line, j), kFalse);
                BltFastRect(BackBuffer, 0, 0, 300, 200, TextSurface, 0, 0, kFalse);
                PresentSurface(BackBuffer);
                DoEvents();
            }
        }
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}
