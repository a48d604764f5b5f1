// The title menu, the idle credits and the opening text, as whole-program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "support/text_shot.h"
#include "support/wake_host.h"
#include "window/frmMain.h"
#include "window/program_run.h"

using namespace zqtest;

namespace {

constexpr std::uint32_t kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// A credits frame: the title's top ten rows, and below them only black and green, some green.
bool IsCredits(const Shot& s) {
    if (!RowsShowTitle(s, 0, 10)) return false;
    const int green = CountIn(s, 0, 10, 300, 200, kGreen);
    return green > 0 && green + CountIn(s, 0, 10, 300, 200, 0) == 300 * 190;
}
// An opening-text frame: black and white only, some white.
bool IsOpening(const Shot& s) {
    const int white = CountIn(s, 0, 0, 300, 200, kWhite);
    return white > 0 && white + CountIn(s, 0, 0, 300, 200, 0) == 300 * 200;
}
bool IsMenu(const Shot& s) {
    for (int c = 1; c <= 3; ++c)
        if (IsTitleWithCursor(s, c)) return true;
    return false;
}
int CursorOf(const Shot& s) {
    for (int c = 1; c <= 3; ++c)
        if (IsTitleWithCursor(s, c)) return c;
    return 0;
}

std::size_t MenuSounds(const plat::SimHost& host) {
    const auto sounds = host.Records("sound");
    return static_cast<std::size_t>(std::count_if(sounds.begin(), sounds.end(), [](const std::string& s) {
        return s.find("menu.wav") != std::string::npos;
    }));
}

// Runs until the title is up (X held skips the warning), then calls `atTitle` once with the time.
struct TitleRun {
    ProgramFolder folder;
    WakeHost<WatchHost> host;
    std::uint64_t titleAt = 0;
    std::function<void(std::uint64_t)> atTitle;
    std::function<void(const Shot&)> then;
    std::uintptr_t frameDepth = 0;  // the stack where the latest frame was shown
    RunResult Run(std::uint64_t limit) {
        host.SetTimeLimit(limit);
        host.Schedule(Down(0, kX));
        host.Schedule(Up(1500, kX));  // past the warning's first test
        host.onFrame = [this](const Shot& s) {
            frameDepth = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            if (titleAt == 0 && IsTitleWithCursor(s, 1)) {
                titleAt = s.time;
                if (atTitle) atTitle(titleAt);
            } else if (titleAt != 0 && then) {
                then(s);
            }
        };
        return RunProgramOn(host, folder);
    }
};

}  // namespace

TEST(Title, CreditsComeAfterTenIdleSecondsAndAgainTenSecondsAfterTheyEnd) {
    TitleRun run;
    run.Run(50000);
    const auto& shots = run.host.shots;
    ASSERT_NE(run.titleAt, 0u);
    const int c1 = FindShot(shots, IsCredits);
    ASSERT_GE(c1, 0);
    // The first poll at 10 000 ms or more, then a 300 ms pause and the first character's 100 ms.
    const auto wait1 = shots[c1].time - run.titleAt;
    EXPECT_GE(wait1, 10400u);
    EXPECT_LE(wait1, 10400u + 110);

    const int end1 = FindShot(shots, IsMenu, c1);
    ASSERT_GT(end1, c1);
    EXPECT_EQ(CursorOf(shots[end1]), 1);
    // Five lines typed: 0, 1, 4, 5 and 6; lines 2 and 3 hold nothing yet.
    const Shot& last = shots[end1 - 1];
    for (int line = 0; line <= 6; ++line) {
        const int y = 20 * line + 10;
        const bool typed = line != 2 && line != 3;
        EXPECT_EQ(CountIn(last, 0, y, 300, y + 14, kGreen) > 0, typed) << "line " << line;
    }
    // A second after the last blink the menu comes back.
    EXPECT_GE(shots[end1].time - last.time, 1000u);

    const int c2 = FindShot(shots, IsCredits, end1);
    ASSERT_GT(c2, end1);
    const auto wait2 = shots[c2].time - shots[end1].time;
    EXPECT_GE(wait2, 10400u);
    EXPECT_LE(wait2, 10400u + 110);
}

TEST(Title, TheCreditsTypeEachLineWithItsCursorWhichBlinksFourTimes) {
    TitleRun run;
    // The lines as typed (lines 2 and 3 hold nothing: no opening text was read), each character with
    // the cursor after it, then four blinks and the cursor gone.
    const std::vector<std::pair<int, std::string>> lines = {{0, "ZorvekQR"},
                                                            {1, "for Windows98/95"},
                                                            {4, std::string("Created by ") + kAuthorName},
                                                            {5, "And"},
                                                            {6, "Thank you for your playing !!"}};
    struct Step {
        std::size_t line, chars;
        bool cursor;
    };
    std::vector<Step> steps;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::size_t n = lines[l].second.size();
        for (std::size_t j = 1; j <= n; ++j)
            steps.push_back({l, j, true});
        for (int blink = 0; blink < 4; ++blink) {
            steps.push_back({l, n, false});
            steps.push_back({l, n, true});
        }
        steps.push_back({l, n, false});
    }
    std::size_t k = 0;
    bool over = false;
    std::vector<std::size_t> wrong;
    run.then = [&](const Shot& s) {
        if (over) return;
        if (!IsCredits(s)) {
            over = k > 0;
            return;
        }
        if (k < steps.size()) {
            const Step& st = steps[k];
            std::vector<TextAt> texts;
            for (std::size_t l = 0; l < st.line; ++l)
                texts.push_back({0, 20 * lines[l].first + 10, lines[l].second, kGreen});
            const std::string typed = lines[st.line].second.substr(0, st.chars);
            const int y = 20 * lines[st.line].first + 10;
            texts.push_back({0, y, typed, kGreen});
            std::vector<std::uint32_t> want = TextsAlone(10, texts);
            if (st.cursor) {
                // From the text's width to 8 pixels further, the end left out.
                const double w = frmMain.picMain.TextWidth(typed);
                for (int x = static_cast<int>(plat::RoundHalfEven(w)); x < plat::RoundHalfEven(w + 8); ++x)
                    want[static_cast<std::size_t>(y + 10) * 300 + x] = kGreen;
            }
            if (Differing(s.back, want, 0, 10, 300, 200) != 0) wrong.push_back(k);
        }
        ++k;
    };
    run.Run(30000);
    EXPECT_TRUE(over);
    EXPECT_EQ(k, steps.size());
    EXPECT_TRUE(wrong.empty()) << "credits frame " << wrong.front();
}

TEST(Title, BetweenPollsThePumpSleepsUntilTheNextPoll) {
    TitleRun run;
    run.atTitle = [&](std::uint64_t t) { run.host.Schedule(Tap(t + 3000, kEsc)); };
    run.Run(10000);
    ASSERT_NE(run.titleAt, 0u);
    // The pumps of the idle title name the poll after the one just made: 101 ms apart.
    std::vector<std::uint32_t> ticks;
    for (const auto& w : run.host.wakes)
        if (w.at > run.titleAt + 200 && w.at < run.titleAt + 2900 &&
            (ticks.empty() || ticks.back() != w.wakeAt))
            ticks.push_back(w.wakeAt);
    ASSERT_GE(ticks.size(), 20u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 101u) << i;
}

TEST(Title, UpAndDownInOnePollGiveTwoSoundsAndTheSameItem) {
    TitleRun run;
    std::size_t soundsBefore = 0;
    std::size_t from = 0;
    run.atTitle = [&](std::uint64_t t) {
        run.host.Schedule(Tap(t + 1000, kUp));
        run.host.Schedule(Tap(t + 1000, kDown));
    };
    run.then = [&](const Shot&) {};
    run.Run(8000);
    const auto& shots = run.host.shots;
    from = static_cast<std::size_t>(
        FindShot(shots, [&](const Shot& s) { return s.time >= run.titleAt + 1000; }));
    ASSERT_LT(from, shots.size());
    std::vector<int> cursors;
    for (std::size_t i = from; i < shots.size(); ++i)
        cursors.push_back(CursorOf(shots[i]));
    EXPECT_EQ(cursors, (std::vector<int>{3, 1}));
    EXPECT_EQ(MenuSounds(run.host) - soundsBefore, 2u);
}

TEST(Title, AHeldCursorKeyStepsEveryPollAndKeepsTheCreditsAway) {
    for (int key : {kDown, kUp}) {
        SCOPED_TRACE(key == kDown ? "Down" : "Up");
        TitleRun run;
        run.atTitle = [&](std::uint64_t t) {
            run.host.Schedule(Down(t + 500, key));
            run.host.Schedule(Up(t + 12500, key));
        };
        run.Run(26000);
        const auto& shots = run.host.shots;
        std::vector<int> cursors;
        for (const Shot& s : shots)
            if (s.time > run.titleAt && s.time <= run.titleAt + 12600 && IsMenu(s))
                cursors.push_back(CursorOf(s));
        // One step per poll: more than 100 ms apart, with a sound and a repaint each.
        const auto sounds = LogTimes(run.host, "sound", "menu.wav");
        ASSERT_GE(sounds.size(), 100u);
        EXPECT_LE(sounds.size(), 120u);
        for (std::size_t i = 1; i < sounds.size(); ++i) {
            EXPECT_GE(sounds[i] - sounds[i - 1], 101u);
            EXPECT_LE(sounds[i] - sounds[i - 1], 101u + 20) << "a poll's pass: two pumps and a present";
        }
        ASSERT_EQ(cursors.size(), sounds.size());
        for (std::size_t i = 0; i < cursors.size(); ++i)
            EXPECT_EQ(cursors[i],
                      key == kDown ? static_cast<int>((i + 1) % 3) + 1 : 3 - static_cast<int>(i % 3))
                << i;
        // The credits start only ten seconds after the last step.
        const int credits = FindShot(shots, IsCredits);
        ASSERT_GE(credits, 0);
        EXPECT_GE(shots[credits].time - sounds.back(), 10400u);
    }
}

TEST(Title, EscInTheCreditsLeavesThemOnScreenUntilACursorKey) {
    TitleRun run;
    bool escSent = false;
    std::uint64_t escAt = 0;
    run.then = [&](const Shot& s) {
        if (!escSent && IsCredits(s)) {
            escSent = true;
            escAt = s.time + 300;
            run.host.Schedule(Tap(escAt, kEsc));
            run.host.Schedule(Tap(escAt + 5000, kDown));
        }
    };
    const RunResult r = run.Run(22000);
    ASSERT_TRUE(r.stop) << "the program goes on";
    const auto& shots = run.host.shots;
    ASSERT_TRUE(escSent);
    // The last frame before the Down key is still the credits; Down gives the menu on Ranking.
    const int down = FindShot(shots, [&](const Shot& s) { return s.time >= escAt + 5000; });
    ASSERT_GT(down, 0);
    EXPECT_TRUE(IsCredits(shots[down - 1]));
    EXPECT_LT(shots[down - 1].time, escAt + 200);
    EXPECT_TRUE(IsTitleWithCursor(shots[down], 2));
}

TEST(Title, EscHeldThroughTheCreditsClosesTheWindowAtTheNextPoll) {
    TitleRun run;
    bool sent = false;
    run.then = [&](const Shot& s) {
        if (!sent && IsCredits(s)) {
            sent = true;
            run.host.Schedule(Down(s.time + 300, kEsc));
        }
    };
    const RunResult r = run.Run(30000);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(run.host.Boxes().empty());
    EXPECT_EQ(run.host.Records("end"), std::vector<std::string>{"window closed"});
}

TEST(Title, XInTheCreditsGivesTheMenuBackAtOnce) {
    TitleRun run;
    std::uint64_t xAt = 0;
    run.atTitle = [&](std::uint64_t t) { run.host.Schedule(Tap(t + 200, kDown)); };
    run.then = [&](const Shot& s) {
        if (xAt == 0 && IsCredits(s)) {
            xAt = s.time + 300;  // while the first line is typed
            run.host.Schedule(Tap(xAt, kX));
        }
    };
    run.Run(20000);
    ASSERT_NE(xAt, 0u);
    const auto& shots = run.host.shots;
    const int menu = FindShot(shots, [&](const Shot& s) { return s.time >= xAt && IsMenu(s); });
    ASSERT_GE(menu, 0);
    EXPECT_EQ(CursorOf(shots[menu]), 2) << "the cursor stays where it was";
    EXPECT_LE(shots[menu].time - xAt, 120u);
}

TEST(Title, OpeningTextTypesElevenLinesTheLastBelowTheScreen) {
    TitleRun run;
    run.atTitle = [&](std::uint64_t t) { run.host.Schedule(Tap(t + 1200, kZ)); };  // X is up by then
    // The folder has no room files: the story's start reports one missing once it has begun.
    bool storyBegun = false;
    run.host.onBox = [&] { storyBegun = frmMain.lstItem.Visible() && frmMain.lblGunLimit.Caption() == "50"; };
    run.host.AnswerMsgBox(true);
    // The ten visible lines, white, one under another.
    std::vector<std::uint32_t> tenLines;
    run.then = [&](const Shot& s) {
        if (!tenLines.empty() || !IsOpening(s)) return;
        std::vector<TextAt> texts;
        const char* const names[] = {"zero", "one", "two",   "three", "four",
                                     "five", "six", "seven", "eight", "nine"};
        for (int b = 0; b < 10; ++b)
            texts.push_back({0, 20 * b + 10, std::string("Line ") + names[b]});
        tenLines = TextsAlone(10, texts);
    };
    run.Run(60000);
    const auto& shots = run.host.shots;
    const int first = FindShot(shots, IsOpening);
    ASSERT_GE(first, 0);
    int last = first;
    while (last + 1 < static_cast<int>(shots.size()) && IsOpening(shots[last + 1]))
        ++last;
    // Lines 0 to 9 stand at y 10, 30, ..., 190; all were typed.
    const Shot& full = shots[last];
    EXPECT_EQ(Differing(full.back, tenLines, 0, 0, 300, 200), 0);
    // "Line ten below" (14 characters) is typed at y 210: 14 frames that change nothing, after the
    // line's 300 ms pause.
    const std::string eleventh = "Line ten below";
    int unchanged = 0;
    for (int i = last; i > first && SameBack(shots[i], shots[i - 1]); --i)
        ++unchanged;
    EXPECT_EQ(unchanged, static_cast<int>(eleventh.size()));
    const Shot& tenthDone = shots[last - unchanged];
    EXPECT_GE(shots[last - unchanged + 1].time - tenthDone.time, 300u + 150);
    EXPECT_TRUE(storyBegun) << "the story starts after the last line";
}

TEST(Title, OpeningTextFailuresAreReported) {
    struct Case {
        const char* what;
        std::function<void(const ProgramFolder&)> spoil;
        const char* message;
    } cases[] = {
        {"no file", [](const ProgramFolder& f) { f.Remove("opening.dat"); }, "ファイルが見つかりません　"},
        {"ten fields",
         [](const ProgramFolder& f) {
             f.WriteOpening({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
         },
         "予期せぬエラーが発生しました　62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TitleRun run;
        c.spoil(run.folder);
        run.atTitle = [&](std::uint64_t t) { run.host.Schedule(Tap(t + 1200, kZ)); };  // X is up by then
        run.host.AnswerMsgBox(true);
        const RunResult r = run.Run(20000);
        EXPECT_TRUE(r.ended);
        ASSERT_EQ(run.host.Boxes().size(), 1u);
        EXPECT_EQ(run.host.Boxes()[0].text, c.message);
        EXPECT_EQ(FindShot(run.host.shots, IsOpening), -1);
    }
}

TEST(Title, EscInTheOpeningTextEndsTheProgramAndXStartsTheStory) {
    for (int key : {kEsc, kX}) {
        SCOPED_TRACE(key == kEsc ? "Esc" : "X");
        TitleRun run;
        run.atTitle = [&](std::uint64_t t) {
            run.host.Schedule(Tap(t + 1200, kZ));
            run.host.Schedule(Tap(t + 3500, key));
        };
        bool story = false;
        run.host.onBox = [&] { story = frmMain.lstItem.Visible(); };
        run.host.AnswerMsgBox(true);
        const RunResult r = run.Run(12000);
        if (key == kEsc) {
            EXPECT_TRUE(r.ended);
            EXPECT_TRUE(run.host.Boxes().empty());
            EXPECT_FALSE(story);
        } else {
            EXPECT_TRUE(story);
        }
    }
}

TEST(Title, ComingBackFromAnotherScreenShowsGameStartAtTheSameDepth) {
    // A screen that ends goes back to the title as its last step; here a timer tick on the title
    // plays that screen's end, with the cursor left on Exit.
    TitleRun run;
    std::vector<std::uintptr_t> depth;
    bool handedBack = false;
    run.atTitle = [&](std::uint64_t t) {
        depth.push_back(run.frameDepth);
        run.host.Schedule(Tap(t + 1500, kUp));
    };
    run.then = [&](const Shot& s) {
        if (!handedBack && IsTitleWithCursor(s, 3)) {
            handedBack = true;
            frmMain.Timer2.OnTimer = [] {
                frmMain.Timer2.SetEnabled(false);
                frmMain.OpeningLoop();
            };
            frmMain.Timer2.SetEnabled(true);
        } else if (handedBack && IsTitleWithCursor(s, 1)) {
            depth.push_back(run.frameDepth);
            run.host.Close();
        }
    };
    const RunResult r = run.Run(8000);
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(depth.size(), 2u);
    EXPECT_EQ(depth[1], depth[0]);
}
