// The start-up sequence (also the way back to the title after every game), the content warning and
// the window's close.
#include <string>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Dialogs.h"
#include "sound/Dx7DSndSupport.h"
#include "window/frmMain.h"
#include "window/frmPic.h"

using namespace plat;

namespace {

constexpr const char* kApp = "ZorvekQR";

Flag ReadFlagSetting(const char* key) {
    return CBool(GetSetting(kApp, "setting", key, "False"));
}

}  // namespace

void FrmMain::StartUp() {
    // 1. The game needs at least 16-bit colour.
    const HDC screen = GetDC(0);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(0, screen);
    if (bits <= 8) {
        MsgBox("このゲームはHigh Color(16ビット、約6万色)以上でご利用下さい。", mb::OKOnly | mb::Exclamation,
               "エラー");
        End();
    }

    // 2. Forget presses from before.
    GetAsyncKeyState(vk::Escape);
    GetAsyncKeyState('Z');
    GetAsyncKeyState('X');

    // 3. Read back what earlier runs unlocked.
    StoryCleared = ReadFlagSetting("clearQR");
    CommandEnabled = ReadFlagSetting("command");

    // 4. The title's size, whatever the last game left. Its client area is 200 rows high, so the
    // play area's last two rows and its bottom border lie below it (kept on purpose).
    SetHeight(3375);
    SetWidth(6225);
    lstItem.SetVisible(false);
    lblGunLimit.SetVisible(false);
    Show();

    // 5.
    if (!InitDirectDraw(picMain.hWnd(), 300, 200, kFalse, 8)) {
        MsgBox("DirectXの初期化に失敗しました。", mb::OKOnly | mb::Critical, "ZorvekQR");
        End();
    }
    // 6.
    DoEvents();
    // 7. InitDirectSound has said what went wrong.
    if (!InitDirectSound(hWnd(), 1)) End();
    // 8.
    MenuSound = LoadSoundSet(DataPath("menu.wav"), 1);
    // 9.
    Timer1.SetEnabled(false);
    MenuRunning = kFalse;
    RankingRunning = kFalse;
    GameRunning = kFalse;
    AppAlive = kTrue;
    // 10.
    picMain.SetFontSize(10);
    // 11.
    imgBack.SetPicture(LoadPicture(DataPath("menu2.jpg")));
    // 12.
    frmPic2.Load();
    BackgroundSurface = CreateSurfaceFromBitmap(imgBack.Picture().Handle(), kFalse);
    ItemSheetSurface = CreateSurfaceFromBitmap(imgItem.Picture().Handle(), kFalse);
    PlayerSheetSurface = CreateSurfaceFromBitmap(frmPic2.imgChr.Picture().Handle(), kFalse);
    EnemySheetSurface = CreateSurfaceFromBitmap(frmPic2.imgEnemy.Picture().Handle(), kFalse);
    frmPic2.Unload();
    // 13.
    DoEvents();
    SetFocus();
    Sleep(500);
    DoEvents();
    // 14.
    PaintLogo();
    // 15.
    BltFastClipped(BackBuffer, 0, 0, 300, 200, 300, 200, BackgroundSurface, 0, 0, 0, 0, kFalse);
    PresentSurface(BackBuffer);
    DoEvents();
}

void FrmMain::PaintLogo() {
    static const std::string kLine1 = "このゲームには暴力シーンや";
    static const std::string kLine2 = "グロテスクな表現が含まれています";

    const auto black = ColorToPixel(0);
    TextSurface = CreateOffscreenSurface(300, 200, kFalse);
    FillSurface(TextSurface, black);
    MenuRunning = kTrue;
    TextSurface.SetFont(picMain.Font());

    // Every pass first: X skips the rest, Esc or a close ends the program.
    auto skipped = [] {
        if (KeyHit('X')) return true;
        if (KeyHit(vk::Escape)) End();
        if (!MenuRunning) End();
        return false;
    };
    auto show = [&](int grey) {
        TextSurface.SetForeColor(static_cast<std::int32_t>(RGB(grey, grey, grey)));
        TextSurface.DrawText(71, 50, kLine1, kFalse);
        TextSurface.DrawText(53, 65, kLine2, kFalse);
        BltFastRect(BackBuffer, 0, 0, 300, 200, TextSurface, 0, 0, kFalse);
        PresentSurface(BackBuffer);
        DoEvents();
    };

    for (int b = 0; b <= 51; ++b) {  // fade in
        if (skipped()) return;
        Sleep(10);
        show(5 * b);
    }
    for (int i = 0; i < 21; ++i) {  // hold
        if (skipped()) return;
        Sleep(100);
        DoEvents();
    }
    for (int b = 0; b <= 50; b += 5) {  // fade out
        if (skipped()) return;
        Sleep(100);
        show(255 - 5 * b);
    }
    FillSurface(TextSurface, black);
    BltFastRect(BackBuffer, 0, 0, 300, 200, TextSurface, 0, 0, kFalse);
    PresentSurface(BackBuffer);
    picMain.SetForeColor(kWhite);
    DoEvents();
}
