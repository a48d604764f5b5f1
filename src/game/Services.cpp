// The small services the whole game shares: the message strip, the error report, the release of
// DirectX, the minimise pause, the inventory test and the room-region clean-up.
#include <algorithm>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Dialogs.h"
#include "window/frmMain.h"

using namespace plat;

std::string ErrorMessage(std::int32_t number) {
    // Each message ends in a full-width space.
    switch (number) {
        case err::OutOfMemory:
            return "メモリが不足しています　";
        case err::FileNotFound:
            return "ファイルが見つかりません　";
        case err::BadPicture:
            return "ファイルが破損しています　";
        default:
            return "予期せぬエラーが発生しました　" + std::to_string(number);
    }
}

void ReportError(std::int32_t number) {
    MsgBox(ErrorMessage(number), mb::OKOnly | mb::Exclamation, "Error");
    End();
}

void ShowMessage(const std::string& text) {
    // The strip is the 300 x 30 cell at (0, 107) of the item sheet, over the bottom rows of the play area.
    BltFastRect(BackBuffer, 0, 170, 300, 30, ItemSheetSurface, 0, 107, kFalse);
    BackBuffer.SetForeColor(static_cast<std::int32_t>(kWhite));
    BackBuffer.SetFont(frmMain.picMain.Font());
    BackBuffer.DrawText(15, 171, text, kFalse);
    // Scripted runs log what the strip said; the real host ignores it.
    TheHost().Record("message", text);
    PresentSurface(BackBuffer);
    DoEvents();
    // Forget the press that brought us here; a key still held still counts.
    GetAsyncKeyState('X');
    for (;;) {
        DoEventsIdle();
        if (!GameRunning) End();
        if (GetAsyncKeyState('X') != 0) break;
    }
}

void ReleaseDirectX() {
    ReleaseSoundSet(MenuSound);
    ReleaseSoundSet(AmbientBangSound);
    ReleaseSoundSet(GunSound);
    ReleaseSoundSet(DamageSound);
    ReleaseSoundSet(AmbientCrash1Sound);
    ReleaseSoundSet(AmbientCrash2Sound);
    if (DDraw) TerminateDirectDraw();
    ReleaseDirectSound();
}

void PauseWhileMinimized() {
    // No ambient noise while nobody is looking.
    const bool timerWasOn = frmMain.Timer1.Enabled();
    frmMain.Timer1.SetEnabled(false);
    for (;;) {
        DoEventsIdle();
        if (frmMain.WindowState() == vbNormal) break;
        if (!GameRunning) End();
    }
    if (timerWasOn) frmMain.Timer1.SetEnabled(true);
}

std::int16_t HasItem(const std::string& name) {
    const int count = frmMain.lstItem.ListCount();
    for (int i = 0; i < count; ++i)
        if (frmMain.lstItem.List(i) == name) return kTrue;
    return kFalse;
}

void DeleteRegion(HRGN& region) {
    // The same handles come back at the next room load and at the close: clear every one we delete
    // and never delete a cleared one.
    if (region != 0) {
        DeleteObject(region);
        region = 0;
    }
}

namespace {
void DeleteRegions(std::vector<HRGN>& regions, std::uint8_t count) {
    // A failed load can leave a count above its array's size; delete only what is there.
    const std::size_t n = std::min<std::size_t>(count, regions.size());
    for (std::size_t i = 0; i < n; ++i)
        DeleteRegion(regions[i]);
}
}  // namespace

void DeleteRoomRegions() {
    DeleteRegion(PlayerRegion);
    DeleteRegions(WallRegions, WallCount);
    DeleteRegions(EnemyRegions, EnemyCount);
    DeleteRegions(ItemRegions, ItemCount);
    DeleteRegions(SpotRegions, SpotCount);
    DeleteRegions(DoorRegions, DoorCount);
}

std::string DataPath(std::string_view name) {
    std::string path = TheHost().ProgramDir();
    path += "/data/";
    path += name;
    return path;
}

float PerFrame(double perSecond) {
    if (FrameWait == 0) Raise(err::DivisionByZero);
    return static_cast<float>(perSecond / (1000.0 / FrameWait));
}
