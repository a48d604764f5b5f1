// Two screens of the title: the frame wait (and with it the game speed) and the ranking of the three
// fastest clears. Both draw straight into the back buffer, go back to the title with X and ignore Esc.
#include <string>

#include "game/FinalRoomAndEnding.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Pixels.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "sound/Dx7DSndSupport.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

constexpr const char* kApp = "ZorvekQR";
constexpr std::int32_t kWhiteText = 0xFFFFFF;
constexpr std::int32_t kRedText = 255;
constexpr std::int32_t kBlueText = 0xFF0000;

// Both keys of a direction are polled every time, so neither is left latched behind the other.
bool EitherKey(int a, int b) {
    const bool first = KeyHit(a);
    const bool second = KeyHit(b);
    return first || second;
}

// The cursor 1..5 stands for 10 to 50 ms; the hidden 1 ms opens on 10.
std::uint8_t CursorFromSetting() {
    const std::uint8_t tenth = CByte(ParseNumber(GetSetting(kApp, "Settings", "Wait", "30")) / 10);
    if (tenth == 0) return 1;
    // Only a hand-edited store holds more than 50: show its nearest choice rather than a cursor off
    // the row.
    return tenth > 5 ? 5 : tenth;
}

void StoreWait(std::uint8_t wait) {
    FrameWait = wait;
    SaveSetting(kApp, "Settings", "Wait", CStr(wait));
}

}  // namespace

void FrmMain::ChangeWait() {
    try {
        std::uint8_t cursor = CursorFromSetting();
        for (int key : {int('N'), int('Z'), int('X'), vk::Left, vk::Right, vk::Numpad4, vk::Numpad6})
            GetAsyncKeyState(key);

        FillSurface(BackBuffer, ColorToPixel(0));
        BltStretch(BackBuffer, 0, 0, 300, 200, EnemySheetSurface, 60, 0, 20, 20, kTrue);

        picMain.SetFontSize(20);
        BackBuffer.SetForeColor(kWhiteText);
        BackBuffer.SetFont(picMain.Font());
        BackBuffer.DrawText(0, 0, "ウェイトの調整", kFalse);
        picMain.SetFontSize(10);
        BackBuffer.SetFont(picMain.Font());
        BackBuffer.DrawText(50, 100, "速い", kFalse);
        BackBuffer.DrawText(200, 100, "遅い", kFalse);
        BackBuffer.DrawText(180, 180, "Hit X key to Exit", kFalse);
        PresentSurface(BackBuffer);
        DoEvents();

        bool polled = false;
        std::uint32_t lastPoll = 0;
        // Between polls the pumps sleep until the next poll is due (or something happens).
        auto pump = [&] { polled ? DoEventsUntil(lastPoll + 101) : DoEvents(); };
        for (;;) {
            pump();
            if (!MenuRunning) End();
            const std::uint32_t now = GetTickCount();
            if (polled && now - lastPoll <= 100) continue;
            polled = true;
            lastPoll = now;

            if (KeyHit('X')) {
                OpeningLoop();
                return;
            }
            if (KeyHit('Z')) {
                StoreWait(static_cast<std::uint8_t>(10 * cursor));
                Sleep(500);
                OpeningLoop();
                return;
            }
            // The row is drawn before the arrows move the cursor: a move shows at the next poll.
            BackBuffer.SetForeColor(kWhiteText);
            for (int i = 1; i <= 5; ++i)
                BackBuffer.DrawText(35 * i + 15, 120, CStr(10 * i), kFalse);
            BackBuffer.SetForeColor(kRedText);
            BackBuffer.DrawText(35 * cursor + 15, 120, CStr(10 * cursor), kFalse);

            if (EitherKey(vk::Left, vk::Numpad4)) {
                PlaySoundSet(MenuSound);
                cursor = cursor <= 1 ? 5 : static_cast<std::uint8_t>(cursor - 1);
            }
            if (EitherKey(vk::Right, vk::Numpad6)) {
                PlaySoundSet(MenuSound);
                cursor = cursor >= 5 ? 1 : static_cast<std::uint8_t>(cursor + 1);
            }
            if (KeyHit('N')) {
                StoreWait(1);
                Sleep(500);
                OpeningLoop();
                return;
            }
            PresentSurface(BackBuffer);
            pump();
        }
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}

void FrmMain::Ranking() {
    try {
        GetAsyncKeyState('X');
        MenuRunning = kFalse;
        RankingRunning = kTrue;

        auto presentAndPump = [] {
            PresentSurface(BackBuffer);
            DoEvents();
        };

        FillSurface(BackBuffer, ColorToPixel(0));
        DoEvents();

        const ClearTimeRanking ranking = ReadClearTimeRanking();

        picMain.SetFontSize(18);
        BackBuffer.SetForeColor(kBlueText);
        BackBuffer.SetFont(picMain.Font());
        BackBuffer.DrawText(0, 0, "最速ランキング", kFalse);
        picMain.SetFontSize(10);
        BackBuffer.SetForeColor(kWhiteText);
        BackBuffer.SetFont(picMain.Font());

        BltStretch(BackBuffer, 150, 0, 100, 200, PlayerSheetSurface, 0, 160, 42, 40, kTrue);
        presentAndPump();
        Sleep(500);

        static const char* const kHeadings[3] = {"第一位", "第二位", "第三位"};
        for (int i = 0; i < 3; ++i) {
            const int y = 30 + 52 * i;
            BackBuffer.DrawText(0, y, kHeadings[i], kFalse);
            BackBuffer.DrawText(0, y + 13, "Name: " + ranking.names[i], kFalse);
            BackBuffer.DrawText(0, y + 26, "Time: " + ClearTimeText(ranking.times[i]), kFalse);
            presentAndPump();
            Sleep(500);
        }

        BackBuffer.DrawText(180, 180, "Hit X key to Exit", kFalse);
        presentAndPump();

        GetAsyncKeyState('X');
        for (;;) {
            DoEventsIdle();
            if (KeyHit('X')) {
                OpeningLoop();
                return;
            }
            if (!RankingRunning) return;
        }
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}
