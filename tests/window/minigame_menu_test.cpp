// The mini-game menu and the results menu, as whole-program runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ZorvekMdl.h"
#include "platform/host/Host.h"
#include "support/text_shot.h"
#include "window/minigame_menu_run.h"

using namespace zqtest;

namespace {

// Keeps the order LogTimes gives, so neighbouring times can be subtracted; a sound at exactly
// `from` is kept.
std::vector<std::uint64_t> MenuSounds(const plat::SimHost& host, std::uint64_t from) {
    std::vector<std::uint64_t> times;
    for (std::uint64_t t : LogTimes(host, "sound", "menu.wav"))
        if (t >= from) times.push_back(t);
    return times;
}

}  // namespace

TEST(MiniGameMenu, OnlyAClearedStoryOpensIt) {
    // Without the stored clear, M on the title does nothing.
    ProgramFolder folder;
    WatchHost host;
    // The title waits for input without end, so the time limit is what stops this run.
    host.SetTimeLimit(6000);
    // X held from the start skips the content warning, which puts the title up well before M is
    // tapped at 3000 ms. It is released at 1500 ms so that M arrives alone.
    host.Schedule(Down(0, kX));
    host.Schedule(Up(1500, kX));
    host.Schedule(Tap(3000, kM));
    bool menu = false;
    // The flag latches: one menu frame at whatever moment of the run is enough to fail the test.
    host.onFrame = [&](const Shot& s) { menu = menu || IsMiniGameMenu(s); };
    RunProgramOn(host, folder);
    EXPECT_FALSE(menu);

    // The contrast case: with MiniGameRun's set-up the menu does open, so the silence above isn't
    // just a missed key. A menuAt still at 0 means that the menu was not seen.
    MiniGameRun run;
    run.Run(8000);
    EXPECT_NE(run.menuAt, 0u);
}

TEST(MiniGameMenu, TheCursorWrapsAndAHeldKeyStepsEveryEightyMilliseconds) {
    MiniGameRun run;
    std::vector<int> cursors;
    run.atMenu = [&](std::uint64_t t) {
        // The menu's first frame goes to atMenu and not to `then`, so its cursor has to be read
        // here from the latest shot; it becomes cursors[0].
        cursors.push_back(RedItem(run.host.shots.back(), 4));
        run.At(t + 300, kUp);    // Survival -> Exit
        run.At(t + 600, kDown);  // Exit -> Survival
        // Held for 790 ms. At exactly 80 ms a step the moves fall at 0, 80, ..., 720 ms, which
        // makes ten; the bounds of 9 and 11 below leave one step of slack either way.
        run.host.Schedule(Down(t + 1000, kDown));
        run.host.Schedule(Up(t + 1000 + 790, kDown));
        run.At(t + 2500, kEsc);
    };
    run.then = [&](const Shot& s) {
        if (IsMiniGameMenu(s)) cursors.push_back(RedItem(s, 4));
    };
    const RunResult r = run.Run(20000);
    ASSERT_NE(run.menuAt, 0u);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(run.host.Boxes().empty()) << "Esc ends it without a question";

    // Stops the test here if frames are missing, since the indexing and `begin() + 3` below need
    // at least three entries.
    ASSERT_GE(cursors.size(), 4u);
    EXPECT_EQ(cursors[0], 1);
    EXPECT_EQ(cursors[1], 4);
    EXPECT_EQ(cursors[2], 1);
    // The held key: one step per pass, each with its sound, about 80 ms apart.
    const std::vector<int> held(cursors.begin() + 3, cursors.end());
    ASSERT_GE(held.size(), 9u);
    EXPECT_LE(held.size(), 11u);
    // The hold starts from item 1, so the first step lands on 2: i = 0 gives 2, i = 1 gives 3, i =
    // 2 gives 4 and i = 3 wraps to 1.
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i], static_cast<int>((i + 1) % 4) + 1) << i;
    // Starting at the moment the key goes down leaves out the sounds of the two single taps at 300
    // and 600 ms.
    const auto sounds = MenuSounds(run.host, run.menuAt + 1000);
    ASSERT_EQ(sounds.size(), held.size());
    for (std::size_t i = 1; i < sounds.size(); ++i) {
        EXPECT_GE(sounds[i] - sounds[i - 1], 80u);
        EXPECT_LE(sounds[i] - sounds[i - 1], 80u + 25) << "a pass: the sleep, a present and two pumps";
    }
}

TEST(MiniGameMenu, ResultsShowsATableAndComesBackOnSurvivalAndExitGoesBackStepByStep) {
    MiniGameRun run;
    run.Store("Absurd", "1st", "12");
    run.Store("Absurd", "1stN", "ZQ");
    std::vector<std::string> seen;  // screens in the order they appear, each once in a row
    std::vector<std::uint64_t> seenAt;
    // Repeated frames of one screen collapse into a single entry that carries the time of the
    // first. Both vectors grow together, so seenAt[i] belongs to seen[i]; a screen that returns
    // after another one gets a new entry, as "menu 1" does.
    auto note = [&](const std::string& screen, std::uint64_t t) {
        if (seen.empty() || seen.back() != screen) {
            seen.push_back(screen);
            seenAt.push_back(t);
        }
    };
    run.atMenu = [&](std::uint64_t t) {
        note("menu 1", t);
        // Two steps down take the cursor from 1 to 3, which is Results. The results menu then
        // opens on its own item 1, so one more Down reaches 2.
        run.At(t + 300, kDown);
        run.At(t + 500, kDown);
        run.At(t + 700, kZ);      // Results
        run.At(t + 1200, kDown);  // 変ゲーム
        run.At(t + 1400, kZ);
        run.At(t + 3400, kX);   // back from the table
        run.At(t + 4000, kUp);  // Exit
        run.At(t + 4200, kZ);
        run.At(t + 5400, kUp);  // Exit of the mini-game menu
        run.At(t + 5600, kZ);
    };
    // Frames that match none of these screens are skipped, so a blank or half-way picture adds
    // nothing to the sequence.
    run.then = [&](const Shot& s) {
        if (IsMiniGameMenu(s))
            note("menu " + std::to_string(RedItem(s, 4)), s.time);
        else if (IsResultsTable(s))
            note("table", s.time);
        else if (IsResultsMenu(s))
            note("results " + std::to_string(RedItem(s, 3)), s.time);
        else if (IsTitleWithCursor(s, 1))
            note("title", s.time);
    };
    run.Run(12000);
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 1", "menu 2", "menu 3", "results 1", "results 2", "table",
                                              "results 1", "results 3", "menu 1", "menu 4", "title"}));
    // Exit waits half a second before the next screen.
    ASSERT_EQ(seenAt.size(), 11u);
    // Entry 8 is the second "menu 1", reached by the Z at 4200 ms, and entry 10 is the title,
    // reached by the Z at 5600 ms. Both differences therefore run from the key press to the first
    // frame of the next screen.
    EXPECT_GE(seenAt[8] - (run.menuAt + 4200), 500u);
    EXPECT_GE(seenAt[10] - (run.menuAt + 5600), 500u);
}

TEST(MiniGameMenu, TheTablesDelDeletesTheShownGamesResultsAfterTheQuestion) {
    MiniGameRun run;
    run.Store("Survival", "1st", "7");
    run.Store("Absurd", "1st", "9");
    run.atMenu = [&](std::uint64_t t) {
        // Up from item 1 wraps to 4, and the second Up gives 3, Results.
        run.At(t + 300, kUp);
        run.At(t + 500, kUp);
        run.At(t + 700, kZ);     // Results
        run.At(t + 1200, kZ);    // Survival
        run.At(t + 3000, kDel);  // Cancel: the table stays
        run.At(t + 3500, kDel);  // OK: deleted, back to the menu
        run.At(t + 4500, kEsc);
        // The answers are used in the order they are queued: Cancel for the first question, OK for
        // the second, and the last one dismisses the notice that the results are gone.
        run.host.AnswerMsgBox(false);
        run.host.AnswerMsgBox(true);
        run.host.AnswerMsgBox(true);
    };
    const RunResult r = run.Run(12000);
    EXPECT_TRUE(r.ended);
    const auto& boxes = run.host.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "結果を全て削除してよろしいですか？");
    EXPECT_EQ(boxes[2].text, "削除しました。");
    const auto settings = run.host.Records("settings");
    // The last settings record must be the Survival deletion; if the stored Absurd result were
    // deleted after it, that record would stand here instead.
    EXPECT_EQ(settings.back(), "delete Survival");
}

TEST(MiniGameMenu, BothMenusShowTheirLabelsTheKeyBesideTheChosenOneAndItInRed) {
    MiniGameRun run;
    run.atMenu = [&](std::uint64_t t) {
        run.At(t + 300, kUp);  // Exit
        run.At(t + 600, kUp);  // Results
        run.At(t + 900, kZ);
        run.At(t + 1500, kDown);  // the results menu: 変ゲーム
        run.At(t + 1800, kUp);    // Survival
        run.At(t + 2100, kUp);    // Exit
        run.At(t + 2400, kDown);  // Survival again
        run.At(t + 2800, kEsc);
    };
    // A menu as it must stand with item `chosen`: heading and labels in white, the old card key's
    // icon beside the chosen label, which is red.
    auto want = [](const char* heading, const std::vector<std::string>& labels, int chosen) {
        // Draws the expected picture in layers: all the labels in white, the icon, then the chosen
        // label again in red on top of its white copy. With chosen = 3 the icon stands at (30,
        // 120) and the red label at (70, 120). `chosen` counts from 1 and must name an existing
        // label. The colour puts red in the low byte, so 0x0000FF is red here.
        const DirectDrawSurface7 s = BlackSurface();
        std::vector<TextAt> texts = {{0, 0, heading}};
        for (std::size_t i = 0; i < labels.size(); ++i)
            texts.push_back({70, 40 * static_cast<int>(i + 1), labels[i]});
        TextsOn(s, 20, texts);
        BltStretch(s, 30, 40 * chosen, 35, 35, ItemSheetSurface, 288, 59, 20, 20, -1);
        return TextsOn(s, 20, {{70, 40 * chosen, labels[static_cast<std::size_t>(chosen - 1)], 0x0000FF}});
    };
    std::vector<int> mini, results;
    std::vector<std::string> wrong;
    run.then = [&](const Shot& s) {
        if (IsMiniGameMenu(s)) {
            const int n = RedItem(s, 4);
            // Not filtered for repeats, unlike the results list below, so the expected {4, 3} also
            // says that each move in this menu shows exactly one frame.
            mini.push_back(n);
            if (Differing(s.back, want("THE ミニげ～む", {"Survival", "変ゲーム", "Results", "Exit"}, n), 0,
                          0, 300, 200) != 0)
                wrong.push_back("mini-game menu on " + std::to_string(n));
        } else if (IsResultsMenu(s)) {
            const int n = RedItem(s, 3);
            if (results.empty() || results.back() != n) results.push_back(n);
            if (Differing(s.back, want("RESULTS", {"Survival", "変ゲーム", "Exit"}, n), 0, 0, 300, 200) != 0)
                wrong.push_back("results menu on " + std::to_string(n));
        }
    };
    run.Run(20000);
    EXPECT_EQ(mini, (std::vector<int>{4, 3}));  // the first frame went to atMenu
    EXPECT_EQ(results, (std::vector<int>{1, 2, 1, 3, 1}));
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
}
