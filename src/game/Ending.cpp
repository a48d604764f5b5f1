// The story's ending: the clear is saved first, then the closing scene, the credits, the hints and
// the typed closing lines, a place in the clear-time ranking, the secret screen for a player who
// found the sample, and the restart at the title.
#include <cmath>
#include <string>

#include "game/FinalRoomAndEnding.h"
#include "game/StoryAction.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Pixels.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Dialogs.h"
#include "window/frmMain.h"
#include "window/frmPic.h"

using plat::DoEvents;
using plat::GetAsyncKeyState;
using plat::KeyHit;
using plat::Sleep;

namespace {

constexpr const char* kApp = "ZorvekQR";
constexpr const char* kSample = "胚サンプル";
constexpr plat::COLORREF kWhiteText = 0xFFFFFF;

struct RankingKey {
    const char* name;
    const char* time;
    const char* defaultName;
    const char* defaultTime;
};
constexpr RankingKey kRankingKeys[3] = {
    {"Num1", "Num1num", "謎のギタリスト", "79200"},
    {"Num2", "Num2num", "夢見る少女", "82800"},
    {"Num3", "Num3num", "大いなる大地", "86400"},
};

const char* const kClosingLines[4] = {"You can play MiniGame.  ", "Hit M key.  ", "You've got Magnum.  ",
                                      "GMJS:Nuucxd "};

struct HintLine {
    int y;
    const char* text;
};
constexpr HintLine kHints[5] = {
    {100, " ミニゲームがプレイ出来ます。"},
    {112, " メニュー画面で M キーを押して下さい。"},
    {130, " マグナム入手"},
    {142, " ゲーム中に P ボタンを押して、"},
    {154, " Magnumと入力して下さい｡ "},
};

// The run-flag test at the head of the ending's loops.
void EndIfClosed() {
    if (GameRunning == 0) plat::End();
}

void Present() {
    PresentSurface(BackBuffer);
    DoEvents();
}

void ShowPicture() {
    BltFastRect(BackBuffer, 0, 0, 300, 200, BackgroundSurface, 0, 0, plat::kFalse);
}

void SetFontSize(double points) {
    frmMain.picMain.SetFontSize(points);
    BackBuffer.SetFont(frmMain.picMain.Font());
}

void Grey(int c) {
    BackBuffer.SetForeColor(static_cast<std::int32_t>(plat::RGB(c, c, c)));
}

// A walk of 16 steps of `code`, 100 ms apart; Esc ends the program here and only here.
void Walk(std::uint8_t code) {
    for (int i = 0; i < 16; ++i) {
        if (KeyHit(plat::vk::Escape)) plat::End();
        EndIfClosed();
        Sleep(100);
        ShowPicture();
        StepPlayer(code);
        DrawPlayer();
        Present();
    }
}

void Credits(std::int32_t black) {
    for (int i = 0; i <= 140; ++i) {
        EndIfClosed();
        FillSurface(BackBuffer, black);
        BackBuffer.DrawText(i - 50, 90, "Created by", plat::kFalse);
        BackBuffer.DrawText(240 - i, 100, kAuthorName, plat::kFalse);
        Present();
    }
    Sleep(1000);
    // Drawn over themselves, darker each time, until black on black.
    for (int c = 0; c <= 255; c += 5) {
        EndIfClosed();
        Grey(255 - c);
        BackBuffer.DrawText(90, 90, "Created by", plat::kFalse);
        BackBuffer.DrawText(100, 100, kAuthorName, plat::kFalse);
        Present();
    }
}

void TheEnd() {
    Sleep(1000);
    SetFontSize(30);
    for (int c = 0; c <= 255; c += 5) {
        EndIfClosed();
        Sleep(1);
        Grey(c);
        BackBuffer.DrawText(68, 70, "THE END", plat::kFalse);
        Present();
    }
    Sleep(2000);
    for (int c = 0; c <= 255; c += 5) {
        EndIfClosed();
        Sleep(1);
        Grey(255 - c);
        BackBuffer.DrawText(68, 70, "THE END", plat::kFalse);
        Present();
    }
    Sleep(1000);
}

// Types the four closing lines a letter at a time, 100 ms apart or one a frame with X held. False
// when the window was closed meanwhile.
bool TypeClosingLines() {
    bool first = true;
    std::uint32_t lastLetter = 0;
    for (int k = 0; k < 4; ++k) {
        const std::string line = kClosingLines[k];
        for (std::size_t n = 1; n <= line.size(); ++n) {
            do {
                // Until the next letter is due, only X can end the wait.
                first ? DoEvents() : plat::DoEventsUntil(lastLetter + 101);
                if (KeyHit('X')) break;
                if (GameRunning == 0) return false;
            } while (!first && plat::GetTickCount() - lastLetter <= 100);
            first = false;
            lastLetter = plat::GetTickCount();
            BackBuffer.DrawText(10, 12 * k + 10, line.substr(0, n), plat::kFalse);
            PresentSurface(BackBuffer);
            DoEvents();
        }
    }
    return true;
}

void WaitForX() {
    GetAsyncKeyState('X');
    for (;;) {
        plat::DoEventsIdle();
        EndIfClosed();
        if (KeyHit('X')) return;
    }
}

void RankingEntry(std::int32_t seconds) {
    ClearTimeRanking ranking = ReadClearTimeRanking();
    const int place = PlaceClearTime(ranking, seconds);
    if (place == 0) return;
    const std::string title = plat::CStr(place) + "位になりました　Time: " + ClearTimeText(seconds);
    const std::string name = plat::InputBox("名前を入力して下さい。", title, "");
    // Cancel gives the empty text: the table stays as it was stored.
    if (name.empty()) return;
    ranking.names[static_cast<std::size_t>(place - 1)] = name;
    SaveClearTimeRanking(ranking);
}

void SecretScreen(std::int32_t black) {
    GetAsyncKeyState('X');
    Sleep(500);
    for (;;) {
        // The same picture every pass: only X or the close changes anything.
        plat::DoEventsIdle();
        EndIfClosed();
        if (KeyHit('X')) return;
        FillSurface(BackBuffer, black);
        BackBuffer.SetForeColor(kWhiteText);
        SetFontSize(10);
        BackBuffer.DrawText(0, 0, "パスワードげーっと！", plat::kFalse);
        BackBuffer.DrawText(10, 50, std::string("PASSWORD：") + "wexbud", plat::kFalse);
        BackBuffer.DrawText(10, 70, std::string("URL：") + kAuthorUrl, plat::kFalse);
        BackBuffer.DrawText(10, 90, "クリアしたあなたに極秘情報！", plat::kFalse);
        Present();
    }
}

}  // namespace

std::int32_t ClearSeconds(std::uint32_t nowTick, std::int32_t startTick) {
    // A difference of the 32-bit count, so a wrap of the tick count during the story changes nothing.
    const std::uint32_t elapsed = nowTick - static_cast<std::uint32_t>(startTick);
    return static_cast<std::int32_t>(elapsed / 1000);
}

std::string ClearTimeText(std::int32_t seconds) {
    // Floored, so that even a hand-edited negative time adds up again.
    const auto h = static_cast<std::int64_t>(std::floor(seconds / 3600.0));
    const auto m = static_cast<std::int64_t>(std::floor((seconds - 3600 * h) / 60.0));
    const std::int64_t s = seconds - 3600 * h - 60 * m;
    return plat::CStr(h) + "時間" + plat::CStr(m) + "分" + plat::CStr(s) + "秒";
}

ClearTimeRanking ReadClearTimeRanking() {
    ClearTimeRanking r;
    for (int i = 0; i < 3; ++i) {
        const RankingKey& key = kRankingKeys[i];
        r.names[i] = plat::GetSetting(kApp, "ranking", key.name, key.defaultName);
        r.times[i] = plat::CLng(plat::GetSetting(kApp, "ranking", key.time, key.defaultTime));
    }
    return r;
}

void SaveClearTimeRanking(const ClearTimeRanking& ranking) {
    for (int i = 0; i < 3; ++i)
        plat::SaveSetting(kApp, "ranking", kRankingKeys[i].name, ranking.names[i]);
    for (int i = 0; i < 3; ++i)
        plat::SaveSetting(kApp, "ranking", kRankingKeys[i].time, plat::CStr(ranking.times[i]));
}

int PlaceClearTime(ClearTimeRanking& r, std::int32_t t) {
    auto& [s1, s2, s3] = r.times;
    auto& [n1, n2, n3] = r.names;
    int place = 0;
    // Each test sees what the one before left; a tie goes below the entry it ties with.
    if (t < s3 && t >= s2) {
        s3 = t;
        place = 3;
    }
    if (t < s2 && t >= s1) {
        s3 = s2;
        s2 = t;
        n3 = n2;
        place = 2;
    }
    if (t < s1) {
        s3 = s2;
        s2 = s1;
        s1 = t;
        n3 = n2;
        n2 = n1;
        place = 1;
    }
    return place;
}

void StoryEnding() {
    // 1. The clear counts from here on, whatever happens during the ending.
    StoryStartTick = ClearSeconds(plat::GetTickCount(), StoryStartTick);
    const std::int32_t seconds = StoryStartTick;
    const std::int32_t black = ColorToPixel(0);
    StoryCleared = plat::kTrue;
    plat::SaveSetting(kApp, "setting", "clearQR", "True");

    // 2.
    SetFontSize(10);
    BackBuffer.SetForeColor(kWhiteText);
    frmMain.Timer1.SetEnabled(false);

    // 3. Still in the final room.
    ShowPicture();
    StepPlayer(6);
    DrawPlayer();
    Present();
    Sleep(500);
    ShowMessage("これは一体・・・");
    ShowPicture();
    StepPlayer(7);
    DrawPlayer();
    Present();
    Sleep(500);
    ShowMessage("早く脱出せねば・・・");
    Sleep(500);

    // 4. The ending picture.
    frmPic.Load();
    BackgroundSurface = CreateSurfaceFromBitmap(frmPic.Picture2.Picture().Handle(), 0);
    frmPic.Unload();
    Player.X = 130;
    Player.Y = 50;
    Player.SpeedX = 4;
    Player.SpeedY = 4;
    Sleep(500);

    // 5. Strips from the left on rows 0, 3, 6, ... and from the right on rows 1, 4, 7, ...; the
    // clipped copy lets the strip at row 199 show its one row.
    for (int w = 0; w <= 300; w += 2) {
        EndIfClosed();
        for (int y = 0; y <= 198; y += 3)
            BltFastClipped(BackBuffer, 0, y, w, 2, 300, 200, BackgroundSurface, 0, y, 300, 200, plat::kFalse);
        for (int y = 1; y <= 199; y += 3)
            BltFastClipped(BackBuffer, 300 - w, y, w, 2, 300, 200, BackgroundSurface, 300 - w, y, 300, 200,
                           plat::kFalse);
        Present();
    }

    // 6, 7.
    Walk(7);
    Sleep(500);
    ShowPicture();
    StepPlayer(6);
    DrawPlayer();
    Present();
    Sleep(1000);

    // 8.
    if (HasItem(kSample)) {
        ShowMessage("任務完了だ");
        Sleep(500);
        GetAsyncKeyState('X');
        ShowMessage("だがまだここには謎が多そうだ・・・");
    } else {
        ShowMessage("結局見つからなかったな・・・");
        Sleep(500);
        GetAsyncKeyState('X');
        ShowMessage("サンプルはいったい何処に？");
    }

    // 9. The last steps leave the sprite partly below the edge, where the copy is refused.
    Walk(7);
    Sleep(500);

    // 10. The picture shrinks towards the centre until nothing of it is left.
    for (int i = 0; i <= 100; ++i) {
        EndIfClosed();
        FillSurface(BackBuffer, black);
        BltStretch(BackBuffer, static_cast<std::int32_t>(plat::RoundHalfEven(1.5 * i)), i, 300 - 3 * i,
                   200 - 2 * i, BackgroundSurface, 0, 0, 300, 200, plat::kFalse);
        Present();
    }

    // 11 to 14.
    Sleep(1000);
    FillSurface(BackBuffer, black);
    Present();
    Credits(black);
    TheEnd();

    // 15. Over what the fades left, without clearing.
    SetFontSize(10);
    BackBuffer.SetForeColor(kWhiteText);
    for (const HintLine& hint : kHints)
        BackBuffer.DrawText(0, hint.y, hint.text, plat::kFalse);
    Present();
    Sleep(1000);
    GetAsyncKeyState('X');

    // 16. A close while typing leaves the rest to the close handler, which has released everything.
    if (!TypeClosingLines()) return;
    // 17.
    WaitForX();
    // 18.
    RankingEntry(seconds);
    // 19.
    DeleteRoomRegions();
    // 20.
    if (HasItem(kSample)) SecretScreen(black);

    // 21. Back to the title; this game is abandoned.
    ReleaseDirectX();
    const plat::HDC dc = frmMain.picMain.hDC();
    plat::BitBlt(dc, 0, 0, 300, 200, 0, 0, 0, plat::BLACKNESS);
    frmMain.picMain.Refresh();
    frmMain.Form_Load();
}
