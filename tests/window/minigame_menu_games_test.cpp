// The two mini-games started from their menu, as whole-program runs: the introduction, the pace of
// the frames, the window's sizes, and the game over with its ranking entry and the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/ZorvekMdl.h"
#include "support/text_shot.h"
#include "window/frmMain.h"
#include "window/minigame_menu_run.h"

using namespace zqtest;

namespace {

// Runs one mini-game from the menu: `item` 1 Survival, 2 the Absurd game. After `frames` game
// frames the player falls (at the level given, if any).
struct GameRun : MiniGameRun {
    explicit GameRun(const std::string& wait = "30") : MiniGameRun(wait) {}
    int item = 1;
    int frames = 30;
    int levelAtDeath = 0;
    std::uint64_t zAt = 0;
    std::vector<Shot> beforeGame;  // times only
    std::vector<std::uint64_t> gameFrames;
    std::uint64_t deathAt = 0;
    int widthInGame = 0, heightInGame = 0;
    std::string ammoInGame;
    bool listInGame = false;
    bool titleAgain = false;
    std::function<void()> atDeath;
    std::function<void(const Shot&)> afterDeath;   // each frame from the game over on
    std::function<void(const Shot&)> beforeFirst;  // each frame between Z and the game's first
    bool xHeldAtZ = false;
    std::function<void()> onMenu;  // as the menu first shows
    std::function<void()> inGame;  // at the game's first frame

    RunResult Go(std::uint64_t limit) {
        atMenu = [this](std::uint64_t t) {
            // After the X that skipped the warning is up: held, it would skip the introduction.
            zAt = std::max<std::uint64_t>(t + 300, 2000);
            if (item == 2) At(t + 150, kDown);
            At(zAt, kZ);
            if (xHeldAtZ) host.Schedule(Down(zAt - 20, kX));
            if (onMenu) onMenu();
        };
        then = [this](const Shot& s) {
            if (deathAt != 0) {
                titleAgain = titleAgain || IsTitleWithCursor(s, 1);
                if (afterDeath) afterDeath(s);
                return;
            }
            if (s.time <= zAt) return;
            if (gameFrames.empty() && !IsGameFrame(s)) {
                if (beforeFirst) beforeFirst(s);
                beforeGame.push_back(Shot{s.time, {}});
                return;
            }
            gameFrames.push_back(s.time);
            if (gameFrames.size() == 1 && inGame) inGame();
            if (gameFrames.size() == 2) {
                widthInGame = frmMain.Width();
                heightInGame = frmMain.Height();
                ammoInGame = frmMain.lblGunLimit.Caption();
                listInGame = frmMain.lstItem.Visible();
            }
            if (static_cast<int>(gameFrames.size()) == frames) {
                if (levelAtDeath) MiniGameLevel = static_cast<std::uint8_t>(levelAtDeath);
                Player.Health = 0;
                deathAt = s.time;
                if (atDeath) atDeath();
            }
        };
        return Run(limit);
    }
    std::vector<std::uint64_t> Gaps() const {
        std::vector<std::uint64_t> g;
        for (std::size_t i = 1; i < gameFrames.size(); ++i)
            g.push_back(gameFrames[i] - gameFrames[i - 1]);
        return g;
    }
};

// For "Absurd" this keeps the lines that begin with "write Absurd/"; the slash shuts out longer
// section names with the same beginning. Values a test stored on this host before the run are
// counted too.
std::vector<std::string> WritesTo(const plat::SimHost& host, const std::string& section) {
    std::vector<std::string> w;
    for (const std::string& line : host.Records("settings"))
        if (line.rfind("write " + section + "/", 0) == 0) w.push_back(line);
    return w;
}

}  // namespace

// Nothing is stored for Survival here, so a fall at level 1 is enough for first place.
TEST(MiniGameGames, SurvivalFromTheIntroductionToAFirstPlaceAndBackToTheTitle) {
    GameRun run("50");
    run.host.AnswerInputBox("ZQ");
    int boxWidth = 0, boxHeight = 0;
    run.host.onBox = [&] {
        boxWidth = frmMain.Width();
        boxHeight = frmMain.Height();
    };
    run.atDeath = [&] { run.At(run.deathAt + 6000, kX); };  // leaves the table
    run.Go(60000);

    // The introduction: 18 fade steps of seven lines, one white frame, then five seconds' hold.
    EXPECT_EQ(run.beforeGame.size(), 127u);
    ASSERT_FALSE(run.gameFrames.empty());
    ASSERT_FALSE(run.beforeGame.empty());
    // 101 waits of 50 ms are 5050 ms, measured from the introduction's last frame to the game's
    // first.
    EXPECT_GE(run.gameFrames[0] - run.beforeGame.back().time, 101u * 50);

    // The title's window with the side panel; 200 rounds.
    EXPECT_EQ(run.widthInGame, 6225);
    EXPECT_EQ(run.heightInGame, 3375);
    EXPECT_EQ(run.ammoInGame, "200");
    EXPECT_TRUE(run.listInGame);

    // Survival's own pace: a frame at every vertical blank, although the wait is 50 ms.
    const auto gaps = run.Gaps();
    // Without this floor the loop below would pass on an empty list.
    ASSERT_GE(gaps.size(), 20u);
    // 17 ms is far below the stored wait of 50, so a game loop that slept for the wait would fail
    // here.
    for (std::uint64_t g : gaps)
        EXPECT_LE(g, 17u);

    // The game over: the play area alone, then the name for place 1.
    EXPECT_EQ(boxWidth, 4575);
    EXPECT_EQ(boxHeight, 3360);
    ASSERT_EQ(run.host.Boxes().size(), 1u);
    EXPECT_EQ(run.host.Boxes()[0].text, "名前を入力して下さい。");
    EXPECT_EQ(run.host.Boxes()[0].title, "１位になりました　LEVEL1");
    EXPECT_EQ(WritesTo(run.host, "Survival"),
              (std::vector<std::string>{"write Survival/1st=1", "write Survival/2nd=1",
                                        "write Survival/3rd=1", "write Survival/1stN=ZQ",
                                        "write Survival/2ndN=???", "write Survival/3rdN=???"}));
    EXPECT_TRUE(run.titleAgain) << "the start-up sequence ran again";
}

TEST(MiniGameGames, TheIntroductionsLinesBrightenOneAfterAnotherInTheirPlacesOrShowWhiteWithX) {
    for (bool xHeld : {false, true}) {
        SCOPED_TRACE(xHeld ? "X held" : "no key");
        GameRun run;
        run.xHeldAtZ = xHeld;
        // Seven fields: a quoted comma stays, an unquoted one splits its line, and the eighth is not read.
        // The file is in Shift-JIS ("六行目").
        run.folder.Write("survival.dat",
                         "Welcome\r\n\"Two, quoted\"\r\nLeft,Right\r\nFour\r\nFive\r\n"
                         "\x98\x5A\x8D\x73\x96\xDA\r\nSeven\r\n");
        const std::vector<std::string> lines = {"Welcome", "Two, quoted", "Left",  "Right",
                                                "Four",    "Five",        "六行目"};
        // With X held the fade and the hold are skipped: one frame in white. Without, frame k of the fade has
        // drawn line k % 7 in the grey of step k / 7 (15 a step); the lines below it still have the grey of
        // the step before. Then one frame all in white.
        std::vector<std::string> faults;
        std::size_t frame = 0;
        run.beforeFirst = [&](const Shot& s) {
            const std::size_t step = frame / 7, line = frame % 7;
            std::vector<TextAt> want;
            auto grey = [](std::size_t n) { return static_cast<std::uint32_t>(0x010101 * 15 * n); };
            if (!xHeld && frame < 126) {
                if (step > 0)
                    for (std::size_t i = line + 1; i < 7; ++i)
                        want.push_back({0, 15 * static_cast<int>(i), lines[i], grey(step - 1)});
                for (std::size_t i = 0; i <= line; ++i)
                    want.push_back({0, 15 * static_cast<int>(i), lines[i], grey(step)});
            } else {
                for (std::size_t i = 0; i < 7; ++i)
                    want.push_back({0, 15 * static_cast<int>(i), lines[i], 0xFFFFFF});
            }
            if (Differing(s.back, TextsAlone(10, want), 0, 0, 300, 200) != 0 && faults.size() < 3)
                faults.push_back("frame " + std::to_string(frame));
            ++frame;
        };
        run.frames = 2;
        run.atDeath = [&] { run.At(run.deathAt + 5000, kX); };
        run.host.CancelInputBox();
        run.Go(60000);
        EXPECT_EQ(frame, xHeld ? 1u : 127u);
        EXPECT_TRUE(faults.empty()) << faults.front();
        if (xHeld && !run.gameFrames.empty()) {
            EXPECT_LT(run.gameFrames[0] - run.beforeGame.back().time, 100u) << "no hold";
        }
    }
}

TEST(MiniGameGames, EachStartSetsThePlayerTheFieldAndTheSoundsAfresh) {
    for (int item : {1, 2}) {
        const bool absurd = item == 2;
        SCOPED_TRACE(absurd ? "the Absurd game" : "Survival");
        GameRun run("20");
        run.item = item;
        run.frames = 1;
        // What another game could have left.
        run.onMenu = [&] {
            frmMain.lstItem.AddItem("救急パック");
            frmMain.lstItem.AddItem("マスターキー");
            Player.Health = 3, Player.Attack = 99, Player.Width = Player.Height = 1;
            Player.SpeedX = Player.SpeedY = 1, Player.Ammo = 7, Player.FireInterval = 1, Player.Facing = 5;
            Player.SpriteCol = Player.SpriteRow = 2;
            StickmanMode = absurd ? 0 : -1;
            HomingMode = -1;
            GunVolume = 0;
            MiniGameLevel = 40;
            CurrentRoom = 7;
        };
        struct Seen {
            int health, attack, width, height, ammo, interval;
            float x, y, speedX, speedY;
            int stickman, homing, volume, level, enemies, room, walls, gunCopies, damageCopies, listed, wait;
        } seen{};
        run.inGame = [&] {
            // (The facing and the pose are the first frame's: an idle player turns to the front.)
            seen = {Player.Health, Player.Attack,       Player.Width,      Player.Height,
                    Player.Ammo,   Player.FireInterval, Player.X,          Player.Y,
                    Player.SpeedX, Player.SpeedY,       StickmanMode,      HomingMode,
                    GunVolume,     MiniGameLevel,       EnemyCount,        CurrentRoom,
                    WallCount,     GunSound.Count,      DamageSound.Count, frmMain.lstItem.ListCount(),
                    FrameWait};
        };
        run.host.CancelInputBox();
        run.atDeath = [&] { run.At(run.deathAt + 5000, kX); };
        run.Go(60000);
        ASSERT_FALSE(run.gameFrames.empty());
        EXPECT_EQ(seen.health, 100);
        EXPECT_EQ(seen.attack, 10);
        EXPECT_EQ(seen.width, absurd ? 32 : 42);
        EXPECT_EQ(seen.height, absurd ? 32 : 40);
        EXPECT_EQ(seen.ammo, 200);
        EXPECT_EQ(seen.interval, 700);
        // Nothing is pressed: the first frame leaves the player where the start put it.
        EXPECT_EQ(seen.x, 18.0f);
        EXPECT_EQ(seen.y, 156.0f);
        EXPECT_EQ(seen.speedX, 5.0f) << "per frame, whatever the wait";
        EXPECT_EQ(seen.speedY, 5.0f);
        EXPECT_EQ(seen.stickman, absurd ? -1 : 0);
        EXPECT_EQ(seen.homing, 0);
        EXPECT_EQ(seen.volume, -500);
        EXPECT_EQ(seen.level, 1);
        EXPECT_EQ(seen.enemies, 1);
        EXPECT_EQ(seen.room, 1);
        EXPECT_EQ(seen.walls, 0);
        EXPECT_EQ(seen.gunCopies, 10);
        EXPECT_EQ(seen.damageCopies, 2);
        EXPECT_EQ(seen.listed, 0);
        EXPECT_EQ(seen.wait, 20);
    }
}

TEST(MiniGameGames, TheAbsurdGameKeepsTheFrameWaitAndCancelInTheNameBoxSavesNothing) {
    GameRun run("50");
    run.item = 2;
    run.frames = 12;
    run.levelAtDeath = 5;
    run.Store("Absurd", "1st", "10");
    run.Store("Absurd", "2nd", "5");
    run.Store("Absurd", "3rd", "3");
    run.Store("Absurd", "2ndN", "Bea");
    run.Store("Absurd", "3rdN", "Cy");
    run.host.CancelInputBox();
    run.atDeath = [&] { run.At(run.deathAt + 6000, kX); };
    // The table shows the stored places 2 and 3, not the ranking with the unnamed level 5 put in.
    int tableFaults = -1;
    run.afterDeath = [&](const Shot& s) {
        if (!IsResultsTable(s)) return;
        const auto stored = TextsAlone(10, {{0, 85, "第２位"},
                                            {0, 98, "Bea"},
                                            {0, 111, "LEVEL5"},
                                            {0, 137, "第３位"},
                                            {0, 150, "Cy"},
                                            {0, 163, "LEVEL3"}});
        tableFaults = Differing(s.back, stored, 0, 85, 150, 178);
    };
    run.Go(60000);
    EXPECT_EQ(tableFaults, 0);

    const auto gaps = run.Gaps();
    ASSERT_GE(gaps.size(), 10u);
    for (std::uint64_t g : gaps)
        EXPECT_GE(g, 50u) << "presents fall on the vertical blank after the wait";
    ASSERT_EQ(run.host.Boxes().size(), 1u);
    EXPECT_EQ(run.host.Boxes()[0].title, "２位になりました　LEVEL5");
    EXPECT_EQ(WritesTo(run.host, "Absurd").size(), 5u) << "only the five stored by the test";
    EXPECT_TRUE(run.titleAgain);
}

TEST(MiniGameGames, ATieWithThirdPlaceTakesItAndALevelBelowOpensNoBox) {
    for (int level : {7, 6}) {
        SCOPED_TRACE(level);
        GameRun run;
        run.Store("Survival", "1st", "9");
        run.Store("Survival", "2nd", "8");
        run.Store("Survival", "3rd", "7");
        run.levelAtDeath = level;
        run.host.CancelInputBox();
        run.atDeath = [&] { run.At(run.deathAt + 5000, kX); };
        run.Go(60000);
        if (level == 7) {
            ASSERT_EQ(run.host.Boxes().size(), 1u);
            EXPECT_EQ(run.host.Boxes()[0].title, "３位になりました　LEVEL7");
        } else {
            EXPECT_TRUE(run.host.Boxes().empty());
        }
        EXPECT_TRUE(run.titleAgain);
    }
}

TEST(MiniGameGames, GameOverFadesRedToBlackOnTheWindowAndXStopsItAtItsLastRed) {
    for (bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "X tapped" : "no key");
        GameRun run;
        run.host.CancelInputBox();  // first place against the empty ranking
        run.atDeath = [&] {
            if (tap) run.At(run.deathAt + 500, kX);
            run.At(run.deathAt + 8000, kX);  // leaves the table
        };
        // What the play area shows around "GAME OVER" as the name box opens: the text in one red, on black.
        std::uint64_t boxAt = 0;
        std::set<std::uint32_t> colours;
        int left = 300, top = 200;
        run.host.onBox = [&] {
            boxAt = run.host.Elapsed();
            const plat::PixelView v = frmMain.picMain.ClientView();
            for (int y = 30; y < 100; ++y)
                for (int x = 50; x < 250; ++x)
                    if (const std::uint32_t c = v.ColorOf(v.Raw(x, y)) & 0xFFFFFF) {
                        colours.insert(c);
                        left = std::min(left, x), top = std::min(top, y);
                    }
        };
        run.Go(60000);
        ASSERT_NE(boxAt, 0u);
        if (!tap) {
            EXPECT_GE(boxAt - run.deathAt, 52u * 50);
            EXPECT_TRUE(colours.empty()) << "the last step prints it in black";
        } else {
            EXPECT_LT(boxAt - run.deathAt, 700u);
            ASSERT_EQ(colours.size(), 1u);
            const std::uint32_t red = *colours.begin();  // COLORREF
            EXPECT_EQ(red & 0xFFFF00, 0u);
            const std::uint32_t darker = 255 - (red & 0xFF);
            EXPECT_EQ(darker % 5, 0u);
            EXPECT_GE(darker, 5u * 8);
            EXPECT_LE(darker, 5u * 11);
            EXPECT_GE(left, 75);
            EXPECT_LE(left, 80);
            EXPECT_GE(top, 50);
            EXPECT_LE(top, 60);
        }
    }
}

// The close comes 800 ms after the fall, before the name box, and the program has to be gone
// within 200 ms of it.
TEST(MiniGameGames, ClosingTheWindowDuringTheGameOverFadeEndsAtOnceWithoutSaving) {
    GameRun run;
    run.atDeath = [&] { run.host.Schedule(CloseAt(run.deathAt + 800)); };
    const RunResult r = run.Go(60000);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(run.host.Boxes().empty());
    EXPECT_TRUE(WritesTo(run.host, "Survival").empty());
    EXPECT_FALSE(run.titleAgain);
    EXPECT_LT(run.host.Elapsed(), run.deathAt + 1000);
}

// Calls Run and not Go, so nothing in the test makes the player fall and the close is what ends
// the game.
TEST(MiniGameGames, ClosingTheWindowDuringPlayReturnsWithoutAGameOver) {
    GameRun run;
    run.frames = 1000000;  // never falls
    run.then = nullptr;
    bool played = false;
    run.atMenu = [&](std::uint64_t t) {
        run.At(t + 300, kZ);
        run.host.Schedule(CloseAt(t + 9000));
    };
    run.then = [&](const Shot& s) { played = played || IsGameFrame(s); };
    const RunResult r = run.Run(30000);
    EXPECT_TRUE(r.ended);
    // Shows that the game had begun; otherwise the close might have met the introduction.
    EXPECT_TRUE(played);
    EXPECT_TRUE(run.host.Boxes().empty());
    EXPECT_EQ(run.host.Records("end"), std::vector<std::string>{"window closed"});
}

// Each case spoils one thing and expects the error box, then a normal end with no game frame. The
// two wait cases keep a file of seven fields, as in the working runs, so that the wait is what
// fails.
TEST(MiniGameGames, AStartThatCannotReadItsFilesOrTheWaitIsReported) {
    const struct {
        const char* what;
        const char* wait;
        const char* survivalDat;  // nullptr: no file
        const char* message;
    } cases[] = {
        {"no introduction", "30", nullptr, "ファイルが見つかりません　"},
        {"three fields", "30", "a\r\nb\r\nc\r\n", "予期せぬエラーが発生しました　62"},
        {"a wait that is no number", "fast", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n",
         "予期せぬエラーが発生しました　13"},
        {"a wait of 0", "0", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n",
         "予期せぬエラーが発生しました　11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameRun run(c.wait);
        // The constructor has already written a good survival.dat, so a case either overwrites it
        // or takes it away.
        if (c.survivalDat)
            run.folder.Write("survival.dat", c.survivalDat);
        else
            run.folder.Remove("survival.dat");
        run.host.AnswerMsgBox(true);
        const RunResult r = run.Go(20000);
        EXPECT_TRUE(r.ended);
        ASSERT_EQ(run.host.Boxes().size(), 1u);
        EXPECT_EQ(run.host.Boxes()[0].text, c.message);
        EXPECT_EQ(run.host.Boxes()[0].title, "Error");
        EXPECT_TRUE(run.gameFrames.empty());
    }
}
