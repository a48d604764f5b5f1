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
#include "support/text_shot.h"
#include "window/frmMain.h"
#include "window/minigame_menu_run.h"
#include "window/program_run.h"

using namespace zqtest;

namespace {

// The content warning's frames: black with grey text and nothing else.
bool IsWarning(const Shot& s) {
    // Without a back buffer there is no picture to judge.
    if (s.back.empty()) return false;
    int text = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const std::uint32_t p = s.At(x, y);
            if (p == 0) continue;
            // Grey means that the blue, green and red bytes are equal. Text is accepted in rows 50
            // to 85 only, the band that holds the two lines drawn at y 50 and 65; one lit pixel
            // elsewhere rejects the frame.
            const bool grey = (p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF);
            if (!grey || y < 50 || y > 85) return false;
            ++text;
        }
    // A wholly black frame is not a warning frame, which keeps the first fade-in pass, drawn in
    // black, out of the counts.
    return text > 0;
}
bool IsBlack(const Shot& s) {
    return !s.back.empty() && CountIn(s, 0, 0, 300, 200, 0) == 300 * 200;
}
bool IsTitlePicture(const Shot& s) {
    // All 200 rows must equal the picture, so a title with a menu label painted on it doesn't
    // match.
    return RowsShowTitle(s, 0, 200);
}
bool IsTitleMenu(const Shot& s) {
    return IsTitleWithCursor(s, 1);
}

// Counts the entries that contain `part`; an entry that holds it twice still counts once.
std::size_t Count(const std::vector<std::string>& v, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        v.begin(), v.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
}

}  // namespace

TEST(StartUp, WarningFadesThenTheTitleOpensInTheTitleWindow) {
    ProgramFolder folder;
    WatchHost host;
    host.SetTimeLimit(6000);
    bool panelHiddenAtTitle = false;
    // The two lines in their places, in the greys of the fade-in (5, 10, ..., 255) and then of the
    // fade-out (255, 230, ..., 5).
    std::vector<int> greys;
    // Gives 51 fade-in greys from 5 to 255. The second loop adds 11 more, 255 down to 5 in steps
    // of 25, so full brightness appears twice in a row and the list holds 62 values.
    for (int b = 1; b <= 51; ++b)
        greys.push_back(5 * b);
    for (int b = 0; b <= 50; b += 5)
        greys.push_back(255 - 5 * b);
    std::size_t warning = 0;
    std::vector<std::size_t> wrong;
    host.onFrame = [&](const Shot& s) {
        if (IsWarning(s)) {
            // `warning` is the index of the current warning frame. A frame past the end of the
            // list is compared with black text, which a warning frame can't match, so surplus
            // frames land in `wrong` too.
            const int g = warning < greys.size() ? greys[warning] : 0;
            const std::uint32_t grey = 0x010101u * static_cast<std::uint32_t>(g);
            const auto want = TextsAlone(10, {{71, 50, "このゲームには暴力シーンや", grey},
                                              {53, 65, "グロテスクな表現が含まれています", grey}});
            if (Differing(s.back, want, 0, 0, 300, 200) != 0) wrong.push_back(warning);
            // Advances on a mismatch as well, so one bad frame doesn't shift the comparison of
            // those after it.
            ++warning;
        }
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
    const int firstWarning = FindShot(shots, IsWarning);
    ASSERT_GE(firstWarning, 0);
    // The first black frame after the warning began marks its end, and the frames are counted up
    // to there.
    const int black = FindShot(shots, IsBlack, firstWarning);
    ASSERT_GT(black, firstWarning);
    int warnings = 0;
    for (int i = firstWarning; i < black; ++i)
        warnings += IsWarning(shots[i]);
    // 52 fade-in passes (the first draws in black, so it shows nothing) and 11 fade-out passes.
    EXPECT_EQ(warnings, 51 + 11);
    EXPECT_TRUE(wrong.empty()) << "warning frame " << wrong.front();
    // Fade-in 0.5 s, hold 2.1 s, fade-out 1.1 s, and each present waits for the vertical blank.
    const auto length = shots[black].time - shots[firstWarning].time;
    // The pauses alone add up to 3600 ms. The upper bound allows 17 ms, about one refresh at 60
    // Hz, for each of the 63 passes (52 + 11): 3600 + 1071 = 4671 ms.
    EXPECT_GE(length, 3600u);
    EXPECT_LE(length, 3600u + 63 * 17);

    // The bare picture must come before the picture with its menu; the two strict comparisons fix
    // the order black, picture, menu.
    const int picture = FindShot(shots, IsTitlePicture, black);
    ASSERT_GT(picture, black);
    const int menu = FindShot(shots, IsTitleMenu, picture);
    ASSERT_GT(menu, picture);
    EXPECT_TRUE(panelHiddenAtTitle);
}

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
    // A new folder and host for every case keep one case's damage and boxes out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        c.spoil(folder);
        WatchHost host;
        host.SetTimeLimit(20000);
        // The report waits for an answer; once it has one, the program runs to its end well inside
        // the time limit.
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
    host.SetDisplay(plat::SimHost::DisplayOf(8));
    host.SetTimeLimit(20000);
    host.AnswerMsgBox(true);
    bool everShown = false;
    // Catches a presented frame, while the log count below also catches a window that was shown
    // without presenting one.
    host.onFrame = [&](const Shot&) { everShown = true; };
    const RunResult r = RunProgramOn(host, folder);
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "このゲームはHigh Color(16ビット、約6万色)以上でご利用下さい。");
    EXPECT_EQ(host.Boxes()[0].title, "エラー");
    EXPECT_FALSE(everShown);
    EXPECT_EQ(Count(host.Log(), "window shown"), 0u);

    // High colour is enough.
    WatchHost high;
    // The boundary case: 16 bits is the lowest depth that the message allows. The same folder
    // serves again, as the refused run is not about its files.
    high.SetDisplay(plat::SimHost::DisplayOf(16));
    high.SetTimeLimit(6000);
    high.Schedule(Down(0, kX));
    RunProgramOn(high, folder);
    EXPECT_TRUE(high.Boxes().empty());
    EXPECT_EQ(Count(high.Log(), "window shown"), 1u);
    EXPECT_FALSE(high.shots.empty());
}

TEST(StartUp, XHeldSkipsTheWarning) {
    ProgramFolder folder;
    WatchHost host;
    host.SetTimeLimit(3000);
    // No release is scheduled, so X is still down whenever the start-up looks at it.
    host.Schedule(Down(0, kX));
    RunProgramOn(host, folder);
    EXPECT_EQ(FindShot(host.shots, IsWarning), -1);
    const int menu = FindShot(host.shots, IsTitleMenu);
    ASSERT_GE(menu, 0);
    EXPECT_LT(host.shots[menu].time, 1000u) << "only the 500 ms pause before it";
    EXPECT_GE(host.shots[menu].time, 500u);
}

TEST(StartUp, EscOrCloseDuringTheWarningEndsTheProgram) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Esc");
        ProgramFolder folder;
        WatchHost host;
        host.SetTimeLimit(20000);
        // At 1500 ms the warning is on screen: it follows the 500 ms pause and lasts at least 3600
        // ms.
        host.Schedule(close ? CloseAt(1500) : Tap(1500, kEsc));
        const RunResult r = RunProgramOn(host, folder);
        EXPECT_TRUE(r.ended);
        EXPECT_TRUE(host.Boxes().empty());
        EXPECT_GE(FindShot(host.shots, IsWarning), 0);
        EXPECT_EQ(FindShot(host.shots, IsTitlePicture), -1);
        // The end must come within 200 ms of the input, so neither a fade step nor the long hold
        // may delay it.
        EXPECT_LT(host.Elapsed(), 1700u);
        // The two ways out leave different records: the close is logged as "window closed", Esc as
        // "end".
        EXPECT_EQ(host.Records("end"), std::vector<std::string>{close ? "window closed" : "end"});
    }
}

TEST(StartUp, CloseAtAnyScreenEndsCleanly) {
    // The times follow the normal start-up without X held: the title is up before 5000 ms, and the
    // credits begin a little over ten seconds after it, so 16000 ms falls within them. The opening
    // text needs a Z on the title first.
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
        // In each case the last step is the close, so this gives the program half a second to end,
        // wherever it was waiting.
        EXPECT_LT(host.Elapsed(), c.steps.back().at + 500);
    }
}

TEST(StartUp, SettingsDecideWhatTheTitleUnlocks) {
    // Stored "True" is read back, each flag from its own key; missing keys are False.
    const struct {
        const char* what;
        bool cleared, command;
    } cases[] = {{"no settings", false, false}, {"cleared", true, false}, {"console allowed", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        WatchHost host;
        // SaveSetting writes to the installed host, so the host is installed just for these writes
        // and taken out again before RunProgramOn installs it for the run. The settings stay with
        // the host object.
        plat::SetHost(&host);
        if (c.cleared) plat::SaveSetting("ZorvekQR", "setting", "clearQR", "True");
        if (c.command) plat::SaveSetting("ZorvekQR", "setting", "command", "True");
        plat::SetHost(nullptr);
        host.SetTimeLimit(6000);
        // Starts at 1, which is neither True (-1) nor False (0), so a run that never reaches the
        // title fails both checks.
        std::int16_t seenCleared = 1, seenCommand = 1;
        host.onFrame = [&](const Shot& s) {
            if (IsTitleMenu(s)) {
                seenCleared = StoryCleared;
                seenCommand = CommandEnabled;
            }
        };
        RunProgramOn(host, folder);
        // The flags are 16-bit Booleans in the Visual Basic manner: True is -1, so a comparison
        // with 1 would fail.
        EXPECT_EQ(seenCleared, c.cleared ? -1 : 0);
        EXPECT_EQ(seenCommand, c.command ? -1 : 0);
    }
}

TEST(StartUp, RestartsKeepCallDepthAndMemory) {
    // A game's end deletes the regions, releases DirectX and runs the start-up again from inside its
    // loop; here a timer tick on the title plays that game's end, thirty times in a row.
    ProgramFolder folder;
    WatchHost host;
    host.SetTimeLimit(400000);
    host.keepBackBuffers = false;  // the test's own copies would hide what the program keeps
    // Space for the shots is taken in advance, so that growth of this vector isn't measured as
    // memory kept by the program.
    host.shots.reserve(20000);
    constexpr int kRestarts = 30;
    std::vector<std::uintptr_t> depth;
    std::vector<std::size_t> heap;
    int startUps = 0;
    host.onFrame = [&](const Shot& s) {
        if (!IsTitleMenu(s)) return;
        // The address of the callback's own stack frame serves as the depth. If a restart ran
        // nested inside the old loop, each title would appear further down the stack and the
        // addresses would differ.
        depth.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        heap.push_back(mallinfo2().uordblks);
        // The first title is start-up 1, so the 31st title follows the thirtieth restart and
        // closes the program; that gives the kRestarts + 1 entries checked below.
        if (++startUps > kRestarts) {
            host.Close();
            return;
        }
        frmMain.Timer2.OnTimer = [] {
            // Switched off first, so that one tick plays one restart and the timer can't fire
            // again on the new title before it is armed there.
            frmMain.Timer2.SetEnabled(false);
            // The regions and DirectX go before Form_Load, which sets them up afresh; the order is
            // that of a real game's end.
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
        // The first ten restarts are left out so that caches and buffers can settle. heap[10] to
        // heap[30] spans 20 restarts, so the average limit of 32 KiB permits less than 640 KiB in
        // total.
        const long long grown = static_cast<long long>(heap.back()) - static_cast<long long>(heap[10]);
        EXPECT_LT(grown / (kRestarts - 10), 32 * 1024) << "bytes kept per restart";
    }
}

TEST(StartUp, EachLostMiniGameRestartsAtTheTitleThroughTheWarningAtTheSameDepth) {
    // Three Survival games lost in a row, each left from its table: every restart shows the warning
    // again, puts the window back to the title's size, reads the clear back (M opens the menu again)
    // and shows the title at the depth of the first one.
    MiniGameRun run;
    run.host.SetTimeLimit(200000);
    run.host.keepBackBuffers = false;
    // One cancelled name box is queued for each of the three games.
    for (int i = 0; i < 3; ++i)
        run.host.CancelInputBox();
    // X is down for the first start-up only. It shortens that warning, and its release at 1500 ms
    // lets the warnings after the games play in full.
    run.host.Schedule(Down(0, kX));
    run.host.Schedule(Up(1500, kX));
    std::vector<std::uintptr_t> depth;
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> warningsBefore;  // warning frames seen before each title
    int warnings = 0, games = 0, gameFrames = 0;
    // The run is steered from the frames: each state waits for its own kind of frame, schedules
    // the next input and moves on. Title leads to Menu, Game, Over and back to Title, so the
    // script needs no fixed times for the later rounds.
    enum class At { Title, Menu, Game, Over } at = At::Title;
    bool titleSeen = false;
    run.host.onFrame = [&](const Shot& s) {
        if (IsWarning(s)) ++warnings;
        switch (at) {
            case At::Title:
                // After the third game the state stays at Title while the program closes;
                // titleSeen keeps further title frames from being recorded.
                if (!IsTitleMenu(s) || titleSeen) return;
                titleSeen = true;
                depth.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
                sizes.push_back({frmMain.Width(), frmMain.Height()});
                warningsBefore.push_back(warnings);
                // Restarting the count at each title makes the next value cover only the frames
                // between two titles.
                warnings = 0;
                if (games == 3) {
                    run.host.Close();
                    return;
                }
                // M must wait until X is up. A title at 600 ms gives 1500 + 150 = 1650 ms; a later
                // title at 70000 ms gives 70150 ms.
                run.At(std::max<std::uint64_t>(s.time, 1500) + 150, kM);
                at = At::Menu;
                return;
            case At::Menu:
                if (!IsMiniGameMenu(s)) return;
                run.At(s.time + 300, kZ);
                at = At::Game;
                gameFrames = 0;
                return;
            case At::Game:
                // The game is left to show five frames before it is lost, so the loss comes from a
                // running game loop.
                if (!IsGameFrame(s) || ++gameFrames < 5) return;
                // Written straight into the game's state from inside its own loop, which then has
                // to notice the death and go through its normal end.
                Player.Health = 0;
                run.At(s.time + 6000, kX);  // leaves the table
                ++games;
                at = At::Over;
                return;
            case At::Over:
                // Waits for the last game frame to pass, then rearms the title check for the next
                // round.
                if (IsGameFrame(s)) return;
                at = At::Title;
                titleSeen = false;
                return;
        }
    };
    const RunResult r = RunProgramOn(run.host, run.folder);
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(depth.size(), 4u);
    // Starts at 1 because the first title is the reference for the depth, and its warning was
    // skipped with X, so the full count of 62 frames applies only to the titles after a game.
    for (std::size_t i = 1; i < depth.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "title after game " << i);
        EXPECT_EQ(depth[i], depth[0]);
        EXPECT_EQ(sizes[i], std::make_pair(6225, 3375));
        EXPECT_EQ(warningsBefore[i], 51 + 11) << "the whole content warning again";
    }
    EXPECT_EQ(run.host.Boxes().size(), 3u) << "one name box per game, nothing else";
    EXPECT_EQ(run.host.Records("end"), std::vector<std::string>{"window closed"});
}
