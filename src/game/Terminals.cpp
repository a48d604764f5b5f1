// The two computer terminals of the story rooms and the movie of the lock.
//
// Both run inside one frame of the loop that examined their spot, with the desk picture as the
// background, and put the room's picture back when they end. They keep nothing between visits.
#include <string>

#include "game/ItemsAndDoors.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/host/Host.h"
#include "platform/mci/Mci.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/runtime/VbString.h"
#include "platform/toolkit/Dialogs.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

// The lock's ID and password.
constexpr const char* kLockId = "qorva";
constexpr const char* kLockPassword = "5281";

constexpr COLORREF kChoiceWhite = 0xFFFFFF;
constexpr COLORREF kChoiceRed = 0x0000FF;

void LoadBackground(const std::string& file) {
    const Picture picture = LoadPicture(DataPath(file));
    BackgroundSurface = CreateSurfaceFromBitmap(picture.Handle(), kFalse);
}

void ShowBackground() {
    BltFastRect(BackBuffer, 0, 0, 300, 200, BackgroundSurface, 0, 0, kFalse);
}

// imgBack still holds the room's picture.
void RestoreRoomBackground() {
    BackgroundSurface = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), kFalse);
}

void DrawChoice(int y, const char* text, COLORREF color) {
    BackBuffer.SetForeColor(static_cast<std::int32_t>(color));
    BackBuffer.DrawText(240, y, text, kFalse);
}

}  // namespace

void LockTerminal() {
    LoadBackground("desk01.jpg");
    ShowBackground();
    ShowMessage("ここでロックが外せそうだ");
    Sleep(500);
    GetAsyncKeyState('X');

    ShowMessage("IDを入力せよ");
    const std::string id = InputBox("IDを入力せよ", "", "");
    ShowMessage("パスワードを入力せよ");
    const std::string password = InputBox("パスワードを入力せよ", "", "");

    // Only the ID forgives capitals; nothing is trimmed, and Cancel gives the empty text.
    const bool idOk = LCase(id) == kLockId;
    const bool passwordOk = password == kLockPassword;
    if (idOk && passwordOk) {
        ShowMessage("ID認識、ロックを外します");
        PlayMovie(frmMain.picMain, DataPath("zrvm01.avi"), "avi01", "0 0 300 200");
        LoadBackground("zrvm01.jpg");
        // Whatever the movie's length, it is stopped after this.
        Sleep(3500);
        CloseMovie("avi01");
        DoEvents();
        ShowBackground();
        ShowMessage("胚サンプルだ");
        Sleep(500);
        LoadBackground("zrvm02.jpg");
        ShowBackground();
        ShowMessage("胚サンプルを手に入れた");
        // Every accepted visit gives one more; nobody checks whether it is held already.
        frmMain.lstItem.AddItem("胚サンプル");
    } else {
        ShowMessage("アクセスは拒否されました");
    }
    RestoreRoomBackground();
}

void CardKeyTerminal() {
    LoadBackground("desk01.jpg");
    ShowBackground();
    ShowMessage("カードキーを更新できる");
    GetAsyncKeyState('X');

    int found = -1;
    const int count = frmMain.lstItem.ListCount();
    for (int i = 0; i < count; ++i) {
        if (frmMain.lstItem.List(i) == "古いカードキー") {
            found = i;
            break;
        }
    }

    if (found >= 0) {
        // The question goes into the strip ShowMessage left, in its colour and font.
        BltFastRect(BackBuffer, 0, 170, 300, 30, ItemSheetSurface, 0, 107, kFalse);
        BackBuffer.DrawText(15, 171, "更新しますか？", kFalse);
        for (int key : {static_cast<int>('Z'), vk::Up, vk::Down, vk::Numpad8, vk::Numpad2})
            GetAsyncKeyState(key);
        Sleep(100);
        // The choice box: the strip's picture squeezed into a square over its right end.
        BltStretch(BackBuffer, 230, 130, 60, 60, ItemSheetSurface, 0, 107, 300, 30, kFalse);
        std::uint8_t choice = 1;  // 1 yes, 2 no
        for (;;) {
            Sleep(100);
            if (!GameRunning) End();
            if (GetAsyncKeyState('X') != 0) break;
            DrawChoice(140, "はい", kChoiceWhite);
            DrawChoice(160, "いいえ", kChoiceWhite);
            // Every key is polled, so none keeps a stale press. A held key toggles at every pass.
            const bool up = GetAsyncKeyState(vk::Up) != 0;
            const bool up8 = GetAsyncKeyState(vk::Numpad8) != 0;
            const bool down = GetAsyncKeyState(vk::Down) != 0;
            const bool down2 = GetAsyncKeyState(vk::Numpad2) != 0;
            if (up || up8 || down || down2) choice = choice == 1 ? 2 : 1;
            if (choice == 1)
                DrawChoice(140, "はい", kChoiceRed);
            else
                DrawChoice(160, "いいえ", kChoiceRed);
            if (GetAsyncKeyState('Z') != 0) {
                if (choice == 1) frmMain.lstItem.SetList(found, "カードキー");
                break;
            }
            PresentSurface(BackBuffer);
            DoEvents();
        }
    }

    RestoreRoomBackground();
    GetAsyncKeyState('Z');
    Sleep(300);
}

void PlayMovie(PictureBox& pictureBox, const std::string& moviePath, const std::string& movieAlias,
               const std::string& placementRect) {
    // The path goes in quotes, so a program folder with a blank in its name still finds the movie.
    // Nothing looks at the results: a movie that will not play is simply not seen.
    mciSendString("open \"" + moviePath + "\" alias " + movieAlias + " parent " +
                      std::to_string(pictureBox.hWnd()) + " style child wait",
                  nullptr, 0, 0);
    mciSendString("put " + movieAlias + " window at " + placementRect + " wait", nullptr, 0, 0);
    mciSendString("play " + movieAlias, nullptr, 0, 0);
}

void CloseMovie(const std::string& movieAlias) {
    char answer[1] = {};
    mciSendString("stop " + movieAlias + " wait", answer, 0, 0);
    mciSendString("close " + movieAlias + " wait", answer, 0, 0);
}
