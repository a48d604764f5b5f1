// The end of a mini-game: the fading "GAME OVER", an entry in that game's ranking of the three best
// levels, the results table, and the way back to the title. The results table also serves the
// results menu, and lets the player delete the saved results.
#include <string>

#include "game/MiniGames.h"
#include "game/StoryAction.h"
#include "platform/gdi/Dc.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Dialogs.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

constexpr const char* kApp = "ZorvekQR";
constexpr const char* kLevelKeys[3] = {"1st", "2nd", "3rd"};
constexpr const char* kNameKeys[3] = {"1stN", "2ndN", "3rdN"};

void BlackOutPicture() {
    BitBlt(frmMain.picMain.hDC(), 0, 0, 300, 200, 0, 0, 0, BLACKNESS);
}

void PresentAndPump() {
    PresentSurface(BackBuffer);
    DoEvents();
}

void GameOver(const std::string& section, bool survival) {
    BlackOutPicture();
    DeleteRegion(PlayerRegion);
    if (survival)
        for (int i = 0; i < WallCount && i < static_cast<int>(WallRegions.size()); ++i)
            DeleteRegion(WallRegions[static_cast<std::size_t>(i)]);
    for (int i = 0; i < EnemyCount && i < static_cast<int>(EnemyRegions.size()); ++i)
        DeleteRegion(EnemyRegions[static_cast<std::size_t>(i)]);
    GetAsyncKeyState('X');

    // The play area alone, without the side panel.
    frmMain.SetWidth(4575);
    frmMain.SetHeight(3360);

    PictureBox& pic = frmMain.picMain;
    pic.SetFontSize(20);
    // Red to black in about 2.6 s, printed over itself; X stops it at its last red.
    for (int i = 0; i <= 51; ++i) {
        DoEvents();
        if (AppAlive == 0) End();
        Sleep(50);
        if (KeyHit('X')) break;
        pic.SetForeColor(RGB(255 - 5 * i, 0, 0));
        pic.SetCurrentX(75);
        pic.SetCurrentY(50);
        pic.Print("GAME OVER");
    }

    LevelRanking ranking = ReadLevelRanking(section);
    const std::uint8_t level = MiniGameLevel;
    const int place = PlaceLevel(ranking, level);
    if (place != 0) {
        static const char* const kTitles[3] = {"１位になりました　LEVEL", "２位になりました　LEVEL",
                                               "３位になりました　LEVEL"};
        const std::string name =
            InputBox("名前を入力して下さい。", kTitles[place - 1] + CStr(static_cast<std::int32_t>(level)));
        // No name, no entry.
        if (!name.empty()) {
            ranking.Names[static_cast<std::size_t>(place - 1)] = name;
            SaveLevelRanking(section, ranking);
        }
    }

    // The table shows what is stored, so an entry without a name does not appear.
    ranking = ReadLevelRanking(section);
    ShowResultsTable(ranking.Levels[0], ranking.Levels[1], ranking.Levels[2], ranking.Names[0],
                     ranking.Names[1], ranking.Names[2], section);

    BlackOutPicture();
    ReleaseDirectX();
    // Back to the title: the start-up sequence runs again and this game is abandoned.
    frmMain.Form_Load();
}

}  // namespace

LevelRanking ReadLevelRanking(const std::string& section) {
    LevelRanking ranking;
    for (std::size_t i = 0; i < 3; ++i) {
        ranking.Levels[i] = CByte(GetSetting(kApp, section, kLevelKeys[i], "1"));
        ranking.Names[i] = GetSetting(kApp, section, kNameKeys[i], "???");
    }
    return ranking;
}

void SaveLevelRanking(const std::string& section, const LevelRanking& ranking) {
    for (std::size_t i = 0; i < 3; ++i)
        SaveSetting(kApp, section, kLevelKeys[i], CStr(static_cast<std::int32_t>(ranking.Levels[i])));
    for (std::size_t i = 0; i < 3; ++i)
        SaveSetting(kApp, section, kNameKeys[i], ranking.Names[i]);
}

int PlaceLevel(LevelRanking& r, std::uint8_t level) {
    auto& l = r.Levels;
    auto& n = r.Names;
    int place = 0;
    // Each test sees what the ones before it left; a tie goes above the better neighbour, or
    // replaces place 3.
    if (level >= l[0]) {
        l[2] = l[1], l[1] = l[0], l[0] = level;
        n[2] = n[1], n[1] = n[0];
        place = 1;
    }
    if (level >= l[1] && level < l[0]) {
        l[2] = l[1], l[1] = level;
        n[2] = n[1];
        place = 2;
    }
    if (level >= l[2] && level < l[1]) {
        l[2] = level;
        place = 3;
    }
    return place;
}

void SurvivalGameOver() {
    try {
        GameOver("Survival", true);
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
}

void AbsurdGameOver() {
    GameOver("Absurd", false);
}

void ShowResultsTable(const std::uint8_t& level1, const std::uint8_t& level2, const std::uint8_t& level3,
                      const std::string& name1, const std::string& name2, const std::string& name3,
                      const std::string& section) {
    PictureBox& pic = frmMain.picMain;
    FillSurface(BackBuffer, ColorToPixel(0));
    pic.SetFontSize(20);
    BackBuffer.SetFont(pic.Font());

    // One step per presented frame, no sleep; X skips to the full red.
    for (int i = 0; i <= 51; ++i) {
        if (KeyHit('X')) break;
        BackBuffer.SetForeColor(static_cast<std::int32_t>(RGB(5 * i, 0, 0)));
        BackBuffer.DrawText(0, 0, "RESULTS", kFalse);
        PresentAndPump();
    }
    BackBuffer.SetForeColor(static_cast<std::int32_t>(kRed));
    BackBuffer.DrawText(0, 0, "RESULTS", kFalse);
    PresentAndPump();

    // The player's portrait, facing us, stretched down the right half.
    BltStretch(BackBuffer, 150, 0, 100, 200, PlayerSheetSurface, 126, 160, 42, 40, kTrue);

    pic.SetFontSize(10);
    BackBuffer.SetFont(pic.Font());
    BackBuffer.SetForeColor(static_cast<std::int32_t>(kWhite));
    auto level = [](std::uint8_t v) { return "LEVEL" + CStr(static_cast<std::int32_t>(v)); };
    BackBuffer.DrawText(0, 30, "第１位", kFalse);
    BackBuffer.DrawText(0, 46, name1, kFalse);
    BackBuffer.DrawText(0, 59, level(level1), kFalse);
    BackBuffer.DrawText(0, 85, "第２位", kFalse);
    BackBuffer.DrawText(0, 98, name2, kFalse);
    BackBuffer.DrawText(0, 111, level(level2), kFalse);
    BackBuffer.DrawText(0, 137, "第３位", kFalse);
    BackBuffer.DrawText(0, 150, name3, kFalse);
    BackBuffer.DrawText(0, 163, level(level3), kFalse);
    BackBuffer.DrawText(50, 180, " Hit Del key to Delete    Hit X key to Exit", kFalse);
    PresentAndPump();

    GetAsyncKeyState(vk::Delete);
    GetAsyncKeyState('X');
    GetAsyncKeyState(vk::Escape);
    Sleep(100);

    for (;;) {
        DoEventsIdle();
        if (KeyHit('X')) return;
        if (KeyHit(vk::Delete)) {
            if (MsgBox("結果を全て削除してよろしいですか？", mb::OKCancel, "削除") == IDOK) {
                // Each table deletes the results it shows: its own game's section.
                DeleteSetting(kApp, section);
                MsgBox("削除しました。", mb::OKOnly, "削除完了");
                return;
            }
        }
        if (AppAlive == 0) End();
        if (KeyHit(vk::Escape)) End();
    }
}
