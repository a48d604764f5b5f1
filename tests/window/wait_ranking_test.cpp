// The wait screen and the ranking screen, reached from the title in whole-program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/ZorvekMdl.h"
#include "platform/host/Host.h"
#include "platform/settings/Settings.h"
#include "support/text_shot.h"
#include "window/frmMain.h"
#include "window/program_run.h"

using namespace zqtest;

namespace {

constexpr int kLeft = 0x25, kRight = 0x27, kNumpad4 = 0x64, kNumpad6 = 0x66, kN = 'N';

std::size_t MenuSounds(const plat::SimHost& host) {
    const auto sounds = host.Records("sound");
    return static_cast<std::size_t>(std::count_if(sounds.begin(), sounds.end(), [](const std::string& s) {
        return s.find("menu.wav") != std::string::npos;
    }));
}

// A run that goes from the title to one of the two screens: `toScreen` are the title's keys, `keys`
// are tapped on the screen 150 ms apart from 1 s after it opens, and Esc on the title ends the run
// once the title shows again.
struct ScreenRun {
    ProgramFolder folder;
    WatchHost host;
    std::vector<std::pair<std::string, std::string>> stored;  // section/key and value, before the run
    std::vector<int> toScreen;
    std::vector<int> keys;
    std::uint64_t limit = 30000;
    bool keepBackBuffers = false;
    std::uint64_t keyGap = 150;
    std::optional<std::uint64_t> closeAfter;  // closes the window this long after the screen's first key
    std::size_t storedWrites = 0;
    std::uint64_t titleAt = 0, keysFrom = 0, lastKeyAt = 0, backAt = 0;
    int backCursor = 0;
    std::function<void(const Shot&)> eachFrame;  // every frame, first of all

    // What the program wrote.
    std::vector<std::string> Writes() const {
        const auto all = host.Records("settings");
        return {all.begin() + static_cast<std::ptrdiff_t>(storedWrites), all.end()};
    }

    RunResult Run() {
        if (!stored.empty()) {
            plat::SetHost(&host);
            for (const auto& [path, value] : stored) {
                const auto slash = path.find('/');
                plat::SaveSetting("ZorvekQR", path.substr(0, slash), path.substr(slash + 1), value);
            }
            storedWrites = host.Records("settings").size();
            plat::SetHost(nullptr);
        }
        host.SetTimeLimit(limit);
        host.keepBackBuffers = keepBackBuffers;
        host.Schedule(Down(0, kX));
        host.Schedule(Up(1500, kX));
        host.onFrame = [this](const Shot& s) {
            if (eachFrame) eachFrame(s);
            if (titleAt == 0) {
                if (!IsTitleWithCursor(s, 1)) return;
                titleAt = s.time;
                // After X, which skipped the warning, has been let go.
                std::uint64_t t = std::max<std::uint64_t>(titleAt, 1500) + 200;
                for (int key : toScreen) {
                    host.Schedule(Tap(t, key));
                    t += 150;
                }
                keysFrom = t + 1000;
                t = keysFrom;
                for (int key : keys) {
                    host.Schedule(Tap(t, key));
                    lastKeyAt = t;
                    t += keyGap;
                }
                if (closeAfter) host.Schedule(CloseAt(keysFrom + *closeAfter));
                return;
            }
            if (backAt == 0 && s.time > keysFrom && (IsTitleWithCursor(s, 1) || IsTitleWithCursor(s, 2))) {
                backAt = s.time;
                backCursor = IsTitleWithCursor(s, 1) ? 1 : 2;
                host.Schedule(Tap(s.time + 200, kEsc));
            }
        };
        return RunProgramOn(host, folder);
    }
};

TEST(WaitScreen, TheCursorWrapsAndZStoresTheChosenWait) {
    struct Case {
        const char* stored;  // nullptr: no stored wait
        std::vector<int> keys;
        const char* written;  // nullptr: nothing written
        std::size_t sounds;
    };
    const Case cases[] = {
        {nullptr, {'Z'}, "30", 0},
        {nullptr, {kLeft, 'Z'}, "20", 1},
        {nullptr, {kLeft, kLeft, kLeft, 'Z'}, "50", 3},     // 10 wraps round to 50
        {nullptr, {kRight, kRight, kRight, 'Z'}, "10", 3},  // 50 wraps round to 10
        {nullptr, {kNumpad4, kNumpad6, kNumpad6, 'Z'}, "40", 3},
        {"1", {'Z'}, "10", 0},  // the hidden 1 ms opens on 10
        {"1", {'X'}, nullptr, 0},
        {"50", {kLeft, kN}, "1", 1},      // N stores 1 whatever the cursor shows
        {"20", {kEsc, 'X'}, nullptr, 0},  // Esc is not read here
        {"250", {kRight, 'Z'}, "10", 1},  // beyond the row: it opens on 50
    };
    for (const Case& c : cases) {
        ScreenRun run;
        SCOPED_TRACE(std::string("stored ") + (c.stored ? c.stored : "none") + ", wrote " +
                     (c.written ? c.written : "nothing"));
        if (c.stored) run.stored.push_back({"Settings/Wait", c.stored});
        run.toScreen = {kW};
        run.keys = c.keys;
        const RunResult r = run.Run();
        EXPECT_TRUE(r.ended);
        const std::vector<std::string> writes = run.Writes();
        if (c.written) {
            EXPECT_EQ(writes, std::vector<std::string>{std::string("write Settings/Wait=") + c.written});
            EXPECT_EQ(FrameWait, std::stoi(c.written));
            // Half a second after the key, the title, with Game start chosen.
            EXPECT_GE(run.backAt, run.lastKeyAt + 500);
        } else {
            EXPECT_TRUE(writes.empty());
        }
        EXPECT_LT(run.backAt, run.lastKeyAt + 1000);
        EXPECT_EQ(run.backCursor, 1);
        EXPECT_EQ(MenuSounds(run.host), c.sounds);
    }
}

TEST(WaitScreen, ShowsTheEyeballTheTextsAndTheChosenValueInRed) {
    ScreenRun run;
    run.stored.push_back({"Settings/Wait", "20"});
    run.toScreen = {kW};
    run.keepBackBuffers = true;
    run.limit = 6000;
    std::vector<std::uint32_t> want;
    run.eachFrame = [&](const Shot&) {
        if (!want.empty() || !EnemySheetSurface) return;
        const DirectDrawSurface7 s = BlackSurface();
        BltStretch(s, 0, 0, 300, 200, EnemySheetSurface, 60, 0, 20, 20, -1);
        TextsOn(s, 20, {{0, 0, "ウェイトの調整"}});
        want = TextsOn(s, 10,
                       {{50, 100, "速い"},
                        {200, 100, "遅い"},
                        {180, 180, "Hit X key to Exit"},
                        {50, 120, "10"},
                        {85, 120, "20"},
                        {120, 120, "30"},
                        {155, 120, "40"},
                        {190, 120, "50"},
                        {85, 120, "20", 0x0000FF}});
    };
    run.Run();
    EXPECT_EQ(Differing(run.host.shots.back().back, want, 0, 0, 300, 200), 0);
}

TEST(WaitScreen, AStoredWaitThatIsNoNumberIsReported) {
    ScreenRun run;
    run.stored.push_back({"Settings/Wait", "fast"});
    run.toScreen = {kW};
    run.host.AnswerMsgBox(true);
    run.Run();
    ASSERT_FALSE(run.host.Boxes().empty());
    EXPECT_EQ(run.host.Boxes().back().text, "予期せぬエラーが発生しました　13");
}

TEST(WaitScreen, AWaitThatCannotBeStoredIsReportedWithItsReason) {
    ScreenRun run;
    // A file where the settings folder should be: the write cannot make it.
    const std::string blocker = run.host.SettingsDir() + "-blocker";
    std::ofstream(blocker) << "x";
    run.host.SetSettingsDir(blocker + "/ZorvekQR");
    run.toScreen = {kW};
    run.keys = {'Z'};
    run.host.AnswerMsgBox(true);
    ::testing::internal::CaptureStderr();
    run.Run();
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::remove(blocker.c_str());
    ASSERT_FALSE(run.host.Boxes().empty());
    EXPECT_EQ(run.host.Boxes().back().text, "予期せぬエラーが発生しました　5");
    EXPECT_NE(said.find(blocker + "/ZorvekQR/settings.ini: Not a directory"), std::string::npos) << said;
}

// The ranking: Down to its item, Z.
TEST(RankingScreen, BuildsInAboutTwoSecondsAndXLeadsBackToTheTitle) {
    ScreenRun run;
    run.toScreen = {kDown, kZ};
    // Esc during the build does nothing; X is read once it is built (a tap before is forgotten).
    run.keys = {kEsc, 'X'};
    run.keyGap = 2000;
    run.Run();
    ASSERT_NE(run.backAt, 0u);
    EXPECT_EQ(run.backCursor, 1);
    // Four half-second pauses from its Z, which came 1150 ms before the first key.
    const std::uint64_t zAt = run.keysFrom - 1000 - 150;
    EXPECT_GE(run.backAt, zAt + 2000);
    EXPECT_LT(run.backAt, run.lastKeyAt + 100);
    EXPECT_TRUE(run.Writes().empty());
}

TEST(RankingScreen, ShowsTheStoredNamesAndTimesPlaceByPlaceHalfASecondApart) {
    ScreenRun run;
    run.stored.push_back({"ranking/Num2", "Someone Else"});
    run.stored.push_back({"ranking/Num2num", "725"});
    run.toScreen = {kDown, kZ};
    run.keepBackBuffers = true;
    run.limit = 8000;  // it waits for X from about 5 s on
    // The screen as it must stand: the blue heading, the portrait, the three places and the way out.
    std::vector<std::uint32_t> want;
    run.eachFrame = [&](const Shot&) {
        if (!want.empty() || !PlayerSheetSurface) return;
        const DirectDrawSurface7 s = BlackSurface();
        TextsOn(s, 18, {{0, 0, "最速ランキング", 0xFF0000}});
        BltStretch(s, 150, 0, 100, 200, PlayerSheetSurface, 0, 160, 42, 40, -1);
        want = TextsOn(s, 10,
                       {{0, 30, "第一位"},
                        {0, 43, "Name: 謎のギタリスト"},
                        {0, 56, "Time: 22時間0分0秒"},
                        {0, 82, "第二位"},
                        {0, 95, "Name: Someone Else"},
                        {0, 108, "Time: 0時間12分5秒"},
                        {0, 134, "第三位"},
                        {0, 147, "Name: 大いなる大地"},
                        {0, 160, "Time: 24時間0分0秒"},
                        {180, 180, "Hit X key to Exit"}});
    };
    run.Run();
    const auto& shots = run.host.shots;
    EXPECT_EQ(Differing(shots.back().back, want, 0, 0, 300, 200), 0);
    // Heading and portrait, each place, then the way out: five frames, half a second apart.
    const std::size_t n = shots.size();
    ASSERT_GE(n, 5u);
    for (std::size_t i = n - 5; i + 1 < n; ++i)
        EXPECT_GE(shots[i + 1].time - shots[i].time, 500u) << i;
}

TEST(RankingScreen, ClosingTheWindowWhileItWaitsEndsTheProgram) {
    ScreenRun run;
    run.toScreen = {kDown, kZ};
    run.closeAfter = 3000;  // it has been waiting for X for about two seconds
    const RunResult r = run.Run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(run.backAt, 0u);
    EXPECT_TRUE(run.host.Boxes().empty());
    EXPECT_EQ(run.host.Records("end"), std::vector<std::string>{"window closed"});
}

}  // namespace
