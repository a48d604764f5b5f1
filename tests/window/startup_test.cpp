// The start-up sequence, the content warning, the close and the restart, as whole-program runs.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ZorvekMdl.h"
#include "platform/host/Host.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Twips.h"
#include "window/frmMain.h"
#include "window/program_run.h"

using namespace zqtest;

namespace {

// The content warning's frames: black with grey text and nothing else.
bool IsWarning(const Shot& s) {
    if (s.back.empty()) return false;
    int text = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const std::uint32_t p = s.At(x, y);
            if (p == 0) continue;
            const bool grey = (p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF);
            // A coloured pixel, or any light outside rows 50 to 85, rules the frame out.
            if (!grey || y < 50 || y > 85) return false;
            ++text;
        }
    // An all-black frame has no text pixel and so does not count, which is how IsBlack can mark
    // the warning's end.
    return text > 0;
}
bool IsBlack(const Shot& s) {
    return !s.back.empty() && CountIn(s, 0, 0, 300, 200, 0) == 300 * 200;
}
bool IsTitlePicture(const Shot& s) {
    return RowsShowTitle(s, 0, 200);
}
bool IsTitleMenu(const Shot& s) {
    return IsTitleWithCursor(s, 1);
}

std::size_t Count(const std::vector<std::string>& v, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        v.begin(), v.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
}

}  // namespace

TEST(StartUp, WarningFadesThenTheTitleOpensInTheTitleWindow) {
    ProgramFolder folder;
    WatchHost host;
    // The title waits for input and the test sends none, so this limit is what stops the run.
    host.SetTimeLimit(6000);
    bool panelHiddenAtTitle = false;
    host.onFrame = [&](const Shot& s) {
        if (IsTitleMenu(s))
            panelHiddenAtTitle = !frmMain.lstItem.Visible() && !frmMain.lblGunLimit.Visible() &&
                                 frmMain.Label3.Visible() && frmMain.Label2.Visible();
    };
    const RunResult r = RunProgramOn(host, folder);
    ASSERT_TRUE(r.stop && r.stop->reason == plat::SimStop::Reason::TimeLimit) << "the title waits";
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(host.Title(), "ZorvekQR");
    EXPECT_EQ(host.ClientWidth(), 409);
    EXPECT_EQ(host.ClientHeight(), 200);

    const auto& shots = host.shots;
    // Each search starts at the hit before it, so the finds also prove the order: warning, black,
    // title picture, title with its cursor.
    const int firstWarning = FindShot(shots, IsWarning);
    ASSERT_GE(firstWarning, 0);
    const int black = FindShot(shots, IsBlack, firstWarning);
    ASSERT_GT(black, firstWarning);
    int warnings = 0;
    for (int i = firstWarning; i < black; ++i)
        warnings += IsWarning(shots[i]);
    // 52 fade-in passes (the first draws in black, so it shows nothing) and 11 fade-out passes.
    EXPECT_EQ(warnings, 51 + 11);
    // Fade-in 0.5 s, hold 2.1 s, fade-out 1.1 s, and each present waits for the vertical blank.
    const auto length = shots[black].time - shots[firstWarning].time;
    EXPECT_GE(length, 3600u);
    // The upper limit allows 17 ms more for each of the 52 + 11 = 63 presents: 3600 + 1071 = 4671
    // ms.
    EXPECT_LE(length, 3600u + 63 * 17);

    const int picture = FindShot(shots, IsTitlePicture, black);
    ASSERT_GT(picture, black);
    const int menu = FindShot(shots, IsTitleMenu, picture);
    ASSERT_GT(menu, picture);
    EXPECT_TRUE(panelHiddenAtTitle);
}

// Each case spoils a complete folder before the program starts. The report has to come before the
// warning's first frame, and the program must then return by itself and not run into the time
// limit.
TEST(StartUp, FailuresEndWithTheirReport) {
    struct Case {
        const char* what;
        std::function<void(const ProgramFolder&)> spoil;
        const char* message;
    } cases[] = {
        {"no title picture", [](const ProgramFolder& f) { f.Remove("menu2.jpg"); },
         "ファイルが見つかりません　"},
        {"no menu sound", [](const ProgramFolder& f) { f.Remove("menu.wav"); }, "ファイルが見つかりません　"},
        {"damaged title picture", [](const ProgramFolder& f) { f.Write("menu2.jpg", "\xFF\xD8 not really"); },
         "ファイルが破損しています　"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        c.spoil(folder);
        WatchHost host;
        host.SetTimeLimit(20000);
        // Answers the report, so that the program can go on to its end.
        host.AnswerMsgBox(true);
        const RunResult r = RunProgramOn(host, folder);
        EXPECT_TRUE(r.ended);
        ASSERT_EQ(host.Boxes().size(), 1u);
        EXPECT_EQ(host.Boxes()[0].text, c.message);
        EXPECT_EQ(host.Boxes()[0].title, "Error");
        EXPECT_EQ(FindShot(host.shots, IsWarning), -1) << "the warning never starts";
    }
}

TEST(StartUp, LowColourDisplayIsRefusedBeforeTheWindowShows) {
    ProgramFolder folder;
    WatchHost host;
    // 8 bits a pixel, below the 16 that the message asks for.
    host.SetDisplay(plat::SimHost::DisplayOf(8));
    host.SetTimeLimit(20000);
    host.AnswerMsgBox(true);
    // Set by the first present of any kind, so it checks the frames while the log line below
    // checks the window.
    bool everShown = false;
    host.onFrame = [&](const Shot&) { everShown = true; };
    const RunResult r = RunProgramOn(host, folder);
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "このゲームはHigh Color(16ビット、約6万色)以上でご利用下さい。");
    EXPECT_EQ(host.Boxes()[0].title, "エラー");
    EXPECT_FALSE(everShown);
    EXPECT_EQ(Count(host.Log(), "window shown"), 0u);
}

TEST(StartUp, XHeldSkipsTheWarning) {
    ProgramFolder folder;
    WatchHost host;
    host.SetTimeLimit(3000);
    // No Up follows, so the key counts as held for the whole run.
    host.Schedule(Down(0, kX));
    RunProgramOn(host, folder);
    EXPECT_EQ(FindShot(host.shots, IsWarning), -1);
    const int menu = FindShot(host.shots, IsTitleMenu);
    ASSERT_GE(menu, 0);
    EXPECT_LT(host.shots[menu].time, 1000u) << "only the 500 ms pause before it";
}

// Both ways out are tried at 1500 ms, while the warning is up, and must take effect within 200 ms
// and without the title picture. The host's "end" record tells them apart.
TEST(StartUp, EscOrCloseDuringTheWarningEndsTheProgram) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Esc");
        ProgramFolder folder;
        WatchHost host;
        host.SetTimeLimit(20000);
        host.Schedule(close ? CloseAt(1500) : Tap(1500, kEsc));
        const RunResult r = RunProgramOn(host, folder);
        EXPECT_TRUE(r.ended);
        EXPECT_TRUE(host.Boxes().empty());
        EXPECT_GE(FindShot(host.shots, IsWarning), 0);
        EXPECT_EQ(FindShot(host.shots, IsTitlePicture), -1);
        EXPECT_LT(host.Elapsed(), 1700u);
        EXPECT_EQ(host.Records("end"), std::vector<std::string>{close ? "window closed" : "end"});
    }
}

TEST(StartUp, CloseAtAnyScreenEndsCleanly) {
    // No X is held here, so the warning runs in full and the times depend on its length: a longer
    // or shorter warning can move a close to a different screen than the one named.
    struct Case {
        const char* where;
        std::vector<plat::SimStep> steps;
    } cases[] = {
        {"start-up pause", {CloseAt(200)}},
        {"content warning", {CloseAt(3000)}},
        {"title", {CloseAt(6000)}},
        {"credits", {CloseAt(16000)}},
        {"opening text", {Tap(5000, kZ), CloseAt(7000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ProgramFolder folder;
        WatchHost host;
        host.SetTimeLimit(60000);
        for (const auto& s : c.steps)
            host.Schedule(s);
        const RunResult r = RunProgramOn(host, folder);
        EXPECT_TRUE(r.ended);
        EXPECT_TRUE(host.Boxes().empty());
        EXPECT_FALSE(host.WindowVisible());
        EXPECT_EQ(host.Records("end"), std::vector<std::string>{"window closed"});
        // The close is the last step of every case, so this leaves the program 500 ms from the
        // close to its end.
        EXPECT_LT(host.Elapsed(), c.steps.back().at + 500);
    }
}

TEST(StartUp, SettingsDecideWhatTheTitleUnlocks) {
    // Stored "True" is read back; missing keys are False.
    for (bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "cleared" : "no settings");
        ProgramFolder folder;
        WatchHost host;
        if (cleared) {
            // The setting goes to the installed host, so the host is put in place for the store
            // and taken out again; RunProgramOn installs it for the run.
            plat::SetHost(&host);
            plat::SaveSetting("ZorvekQR", "setting", "clearQR", "True");
            plat::SetHost(nullptr);
        }
        host.SetTimeLimit(6000);
        // 1 is neither of the values expected below, so a run that never reached the title fails.
        std::int16_t seenCleared = 1, seenCommand = 1;
        host.onFrame = [&](const Shot& s) {
            if (IsTitleMenu(s)) {
                seenCleared = StoryCleared;
                seenCommand = CommandEnabled;
            }
        };
        RunProgramOn(host, folder);
        // True is held as -1 in these 16-bit flags, so a test for 1 would fail.
        EXPECT_EQ(seenCleared, cleared ? -1 : 0);
        EXPECT_EQ(seenCommand, 0);
    }
}

TEST(StartUp, RestartsKeepCallDepthAndMemory) {
    // A game's end deletes the regions, releases DirectX and runs the start-up again from inside its
    // loop; here a timer tick on the title plays that game's end, thirty times in a row.
    ProgramFolder folder;
    WatchHost host;
    host.SetTimeLimit(400000);
    host.keepBackBuffers = false;  // the test's own copies would hide what the program keeps
    // Room for the shots is taken in advance, so that the list's own growth is not measured as the
    // program's.
    host.shots.reserve(20000);
    constexpr int kRestarts = 30;
    std::vector<std::uintptr_t> depth;
    std::vector<std::size_t> heap;
    int startUps = 0;
    host.onFrame = [&](const Shot& s) {
        // The counts below rest on one frame with the title menu for each start-up; a second one
        // would be taken for another restart.
        if (!IsTitleMenu(s)) return;
        // The callback runs on the program's stack. If each restart were nested in the one before,
        // this address would move further with every title; equal addresses show that the stack
        // unwinds in between.
        depth.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        // The bytes malloc has handed out and not got back, so freed memory does not count as
        // kept.
        heap.push_back(mallinfo2().uordblks);
        // 30 restarts make 31 titles, the first start and one after each restart. The last title
        // closes the window instead of starting again.
        if (++startUps > kRestarts) {
            host.Close();
            return;
        }
        // The restart is left to the timer's tick, so it does not start from inside the present
        // that called this callback.
        frmMain.Timer2.OnTimer = [] {
            // Switched off first, so that the timer does not tick again and start a second restart
            // during this one.
            frmMain.Timer2.SetEnabled(false);
            DeleteRoomRegions();
            ReleaseDirectX();
            frmMain.Form_Load();
        };
        frmMain.Timer2.SetEnabled(true);
    };
    // Held X keeps every warning short.
    host.Schedule(Down(0, kX));
    const RunResult r = RunProgramOn(host, folder);
    ASSERT_TRUE(r.ended);
    EXPECT_TRUE(host.Boxes().empty());
    ASSERT_EQ(depth.size(), static_cast<std::size_t>(kRestarts + 1));
    for (std::size_t i = 1; i < depth.size(); ++i)
        EXPECT_EQ(depth[i], depth[0]) << "title number " << i;
    if (heap[0] != 0) {  // not every allocator reports its use
        // Measured from the eleventh title, so that memory which settles during the first ten
        // restarts is left out. The values are signed because the heap may also shrink. Over the
        // 20 restarts that remain, 32 KiB each allows just under 640 KiB.
        const long long grown = static_cast<long long>(heap.back()) - static_cast<long long>(heap[10]);
        EXPECT_LT(grown / (kRestarts - 10), 32 * 1024) << "bytes kept per restart";
    }
}
