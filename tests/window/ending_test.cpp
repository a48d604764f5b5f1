// The story's ending and the clear-time ranking: the ranking's rules on their own, then whole endings
// on the simulated host, from the double's death to the title of the restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/FinalRoomAndEnding.h"
#include "game/StoryAction.h"
#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Rnd.h"
#include "platform/settings/Settings.h"
#include "support/sim_fixture.h"
#include "support/text_shot.h"
#include "window/frmMain.h"
#include "window/program_run.h"

using namespace zqtest;

namespace {

const ClearTimeRanking kDefaults{{"謎のギタリスト", "夢見る少女", "大いなる大地"}, {79200, 82800, 86400}};

TEST(ClearTimeRanking, PlacesAreTakenBelowEqualTimesAndTheLastOneDropsOut) {
    struct Case {
        std::int32_t t;
        int place;
        ClearTimeRanking after;  // the name of the place won left as it was before
    };
    const Case cases[] = {
        {725, 1, {{"謎のギタリスト", "謎のギタリスト", "夢見る少女"}, {725, 79200, 82800}}},
        {79199, 1, {{"謎のギタリスト", "謎のギタリスト", "夢見る少女"}, {79199, 79200, 82800}}},
        {79200, 2, {{"謎のギタリスト", "夢見る少女", "夢見る少女"}, {79200, 79200, 82800}}},
        {82799, 2, {{"謎のギタリスト", "夢見る少女", "夢見る少女"}, {79200, 82799, 82800}}},
        {82800, 3, {{"謎のギタリスト", "夢見る少女", "大いなる大地"}, {79200, 82800, 82800}}},
        {86399, 3, {{"謎のギタリスト", "夢見る少女", "大いなる大地"}, {79200, 82800, 86399}}},
        {86400, 0, kDefaults},
        {999999, 0, kDefaults},
    };
    for (const Case& c : cases) {
        ClearTimeRanking r = kDefaults;
        EXPECT_EQ(PlaceClearTime(r, c.t), c.place) << c.t;
        EXPECT_EQ(r.times, c.after.times) << c.t;
        EXPECT_EQ(r.names, c.after.names) << c.t;
    }
}

TEST(ClearTimeRanking, TimesShowInHoursMinutesAndSeconds) {
    EXPECT_EQ(ClearTimeText(725), "0時間12分5秒");
    EXPECT_EQ(ClearTimeText(0), "0時間0分0秒");
    EXPECT_EQ(ClearTimeText(79200), "22時間0分0秒");
    EXPECT_EQ(ClearTimeText(86399), "23時間59分59秒");
    EXPECT_EQ(ClearTimeText(2147483647), "596523時間14分7秒");
}

TEST(ClearTimeRanking, TheClearTimeIsFlooredToWholeSeconds) {
    EXPECT_EQ(ClearSeconds(1000 + 59999, 1000), 59);
    EXPECT_EQ(ClearSeconds(1000 + 60000, 1000), 60);
    EXPECT_EQ(ClearSeconds(1000 + 3600000, 1000), 3600);  // an hour minimised counts too
    // Across the wrap of the tick count.
    EXPECT_EQ(ClearSeconds(4000u, static_cast<std::int32_t>(0xFFFFF000u)), 8);
}

TEST(ClearTimeRanking, ReadsDefaultsStoredValuesAndFailsOnBadTimes) {
    ScopedSimHost sim;
    const ClearTimeRanking d = ReadClearTimeRanking();
    EXPECT_EQ(d.names, kDefaults.names);
    EXPECT_EQ(d.times, kDefaults.times);

    plat::SaveSetting("ZorvekQR", "ranking", "Num2", "Aki");
    plat::SaveSetting("ZorvekQR", "ranking", "Num2num", "800.5");  // rounds half to even
    const ClearTimeRanking r = ReadClearTimeRanking();
    EXPECT_EQ(r.names[1], "Aki");
    EXPECT_EQ(r.times[1], 800);

    struct Bad {
        const char* text;
        int error;
    };
    for (const Bad& b : {Bad{"abc", plat::err::TypeMismatch}, Bad{"", plat::err::TypeMismatch},
                         Bad{"2147483648", plat::err::Overflow}}) {
        plat::SaveSetting("ZorvekQR", "ranking", "Num3num", b.text);
        try {
            ReadClearTimeRanking();
            ADD_FAILURE() << b.text;
        } catch (const plat::VbError& e) {
            EXPECT_EQ(e.Number(), b.error) << b.text;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Whole endings

constexpr int kEsc = 0x1B;

// The secret screen: white lines at the top on black, nothing below row 100 (where the hints were).
bool IsSecretScreen(const Shot& s) {
    return CountIn(s, 10, 50, 200, 62, 0xFFFFFF) > 0 && CountIn(s, 10, 90, 200, 102, 0xFFFFFF) > 0 &&
           CountIn(s, 0, 105, 300, 200, 0) == 300 * 95;
}

class EndingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::ResetPlatformState();
        host_.SetProgramDir(folder_.Dir());
        host_.SetTimeLimit(600000);
        host_.keepBackBuffers = false;
        plat::SetHost(&host_);
        ResetModuleState();
        frmMain.Show();
        ASSERT_NE(InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8), 0);
        ASSERT_NE(InitDirectSound(frmMain.hWnd(), 1), 0);
        auto sheet = [](const std::string& name) {
            return CreateSurfaceFromBitmap(plat::LoadBuiltInPicture(name).Handle(), 0);
        };
        ItemSheetSurface = sheet("imgItem.png");
        PlayerSheetSurface = sheet("imgChr.png");
        EnemySheetSurface = sheet("imgEnemy.png");
        BackgroundSurface = CreateOffscreenSurface(300, 200, 0);
        FillSurface(BackgroundSurface, ColorToPixel(0x404040));
        GameRunning = AppAlive = -1;
        CurrentRoom = 12;
        RoomPresence.Resize(10, 16);
        RoomPresence.Fill(-1);
        Player.Health = 100;
        Player.X = 129, Player.Y = 150;
        Player.Width = 42, Player.Height = 40;
        Player.SpeedX = Player.SpeedY = 6;
        BuildPlayerRegion();
        frmMain.Timer1.SetEnabled(true);
        // The restart's title ends the run: the window closes once it shows.
        host_.onFrame = [this](const Shot& s) {
            if (restarted_ || !IsTitleWithCursor(s, 1)) return;
            restarted_ = true;
            host_.Close();
        };
    }
    void TearDown() override {
        DeleteRoomRegions();
        ReleaseDirectX();
        ResetModuleState();
        frmMain.Reset();
        plat::ResetPlatformState();
        plat::SetHost(nullptr);
    }

    // X let go as the name box opens and tapped `ms` later; counts the secret screen's frames.
    void ReleaseXAtTheNameBox(std::uint64_t ms) {
        host_.keepBackBuffers = true;
        host_.onBox = [this, ms] {
            host_.KeyUp('X');
            host_.Schedule(Tap(host_.Elapsed() + ms, 'X'));
        };
        auto restart = host_.onFrame;
        host_.onFrame = [this, restart](const Shot& s) {
            if (IsSecretScreen(s)) {
                ++secretFrames_;
                secretShown_ = s.back;
                if (secretWanted_.empty())
                    secretWanted_ = TextsAlone(10, {{0, 0, "パスワードげーっと！"},
                                                    {10, 50, "PASSWORD：wexbud"},
                                                    {10, 70, std::string("URL：") + kAuthorUrl},
                                                    {10, 90, "クリアしたあなたに極秘情報！"}});
            }
            restart(s);
        };
    }

    // A story that began `ms` ago, optionally with the sample found.
    void StartedAgo(std::uint32_t ms, bool withSample) {
        StoryStartTick = static_cast<std::int32_t>(plat::GetTickCount() - ms);
        if (withSample) frmMain.lstItem.AddItem("胚サンプル");
    }

    std::vector<std::string> Writes() const { return host_.Records("settings"); }
    std::vector<std::string> Messages() const { return host_.Records("message"); }
    std::vector<plat::SimBox> InputBoxes() const {
        std::vector<plat::SimBox> boxes;
        for (const plat::SimBox& b : host_.Boxes())
            if (b.kind == "inputbox") boxes.push_back(b);
        return boxes;
    }

    ProgramFolder folder_;
    WatchHost host_;
    bool restarted_ = false;
    bool closed_ = false;
    int secretFrames_ = 0;
    std::vector<std::uint32_t> secretShown_;  // the secret screen's last frame
    std::vector<std::uint32_t> secretWanted_;
};

// The hints and the four closing lines in white on black, as the ending leaves them for the name box.
std::vector<zqtest::TextAt> HintsAndClosingLines() {
    return {{0, 100, " ミニゲームがプレイ出来ます。"},
            {0, 112, " メニュー画面で M キーを押して下さい。"},
            {0, 130, " マグナム入手"},
            {0, 142, " ゲーム中に P ボタンを押して、"},
            {0, 154, " Magnumと入力して下さい｡ "},
            {10, 10, "You can play MiniGame.  "},
            {10, 22, "Hit M key.  "},
            {10, 34, "You've got Magnum.  "},
            {10, 46, "GMJS:Nuucxd "}};
}

// The final room's last frame: the double with little health left, the player below it with Z held, and the
// fight's first target zone known beforehand.
class FinalFrameTest : public EndingTest {
  protected:
    // Room 12 as the door leaves it, with the double first; returns the zone the loop will choose.
    std::int16_t EnterRoom(float doubleX, std::int16_t doubleHealth) {
        ActorRecord d;
        d.Kind = 3;
        d.X = doubleX;
        d.Y = 20;
        Enemies.push_back(d);
        EnemyCorners.push_back(Corners{});
        EnemyRegions.push_back(0);
        EnemyCount = 1;
        InitEnemy(Enemies[0], 0);
        Enemies[0].Health = doubleHealth;
        Enemies[0].SpriteCol = 1;  // facing up: the player faces down
        BuildEnemyRegion(0);
        Player.Attack = 10;
        Player.Ammo = 5;
        Player.FireInterval = 700;
        Player.LastShotTime = static_cast<std::int32_t>(plat::GetTickCount() - 5000);
        Player.SpriteCol = 3;
        Player.Facing = 7;
        FrameWait = 30;
        // The shot's sound: any short sound will do.
        std::ifstream menu(folder_.DataFile("menu.wav"), std::ios::binary);
        folder_.Write("gun.wav", std::string(std::istreambuf_iterator<char>(menu), {}));
        GunSound = LoadSoundSet(DataPath("gun.wav"), 7);
        GunVolume = -500;
        // The loop's first draw, seen in advance.
        const std::uint32_t state = plat::RndState();
        const std::int16_t zone = static_cast<std::int16_t>(std::floor(5.0 * plat::Rnd() + 1));
        plat::SetRndState(state);
        return zone;
    }
    // A frame of the fight was shown: the room with the double drawn in it (the ending's first
    // frames show the room without it).
    bool FightShown() const { return fightFrames_ > 0; }
    void WatchFightFrames() {
        auto restart = host_.onFrame;
        host_.keepBackBuffers = true;
        host_.onFrame = [this, restart](const Shot& s) {
            const int x = static_cast<int>(Enemies.empty() ? 0 : Enemies[0].X);
            if (CountIn(s, 0, 0, 300, 10, 0x404040) == 3000 &&
                CountIn(s, x, 20, x + 42, 60, 0x404040) < 42 * 40)
                ++fightFrames_;
            restart(s);
        };
    }
    int fightFrames_ = 0;
};

TEST_F(FinalFrameTest, TheDoublesDeathLeadsToTheEndingAndItsFrameIsNotShown) {
    // The zone centres: where the loop's own zone test agrees with the band.
    const float centre[6] = {0, 55, 95, 140, 180, 235};
    MirrorZone = 0;
    const std::int16_t zone = EnterRoom(0, 10);
    Enemies[0].X = centre[zone];
    BuildEnemyRegion(0);
    MirrorZone = zone;  // as the previous frame left it
    Player.X = 20, Player.Y = 150;
    BuildPlayerRegion();
    StartedAgo(725400, false);
    host_.KeyDown('Z');
    host_.KeyDown('X');
    host_.CancelInputBox();
    WatchFightFrames();
    // The close at the restart's title ends the program.
    EXPECT_THROW(FinalRoomLoop(), plat::EndProgram);
    EXPECT_LE(Enemies.empty() ? 0 : Enemies[0].Health, 0);
    EXPECT_TRUE(restarted_);
    EXPECT_FALSE(FightShown());
    ASSERT_FALSE(Writes().empty());
    EXPECT_EQ(Writes()[0], "write setting/clearQR=True");
}

TEST_F(FinalFrameTest, AReboundThatKillsThePlayerEndsTheGameInAFrameThatIsNotShown) {
    const std::int16_t zone = EnterRoom(150, 10);
    MirrorZone = zone;
    // Straight below it, facing up: the shot comes back.
    Player.X = 150, Player.Y = 150;
    Player.Facing = 6;
    Player.SpriteCol = 1;
    Player.Health = 10;
    BuildPlayerRegion();
    StartedAgo(1000, false);
    host_.KeyDown('Z');
    host_.KeyDown('X');  // cuts the "GAME OVER" fade short
    WatchFightFrames();
    // The close at the restart's title ends the program.
    EXPECT_THROW(FinalRoomLoop(), plat::EndProgram);
    EXPECT_EQ(Player.Health, 0);
    EXPECT_TRUE(restarted_);
    EXPECT_FALSE(FightShown());
    EXPECT_TRUE(Writes().empty());  // game over: no clear
}

TEST_F(EndingTest, AFirstClearWithTheSampleTakesFirstPlaceAndRestartsAtTheTitle) {
    StartedAgo(725400, true);
    host_.KeyDown('X');  // through every message, the typing and the secret screen
    host_.AnswerInputBox("Rin");
    ReleaseXAtTheNameBox(2000);
    // The clear is stored before the ending shows anything.
    std::string clearAtFirstFrame = "(no frame)";
    auto watch = host_.onFrame;
    host_.onFrame = [&, watch](const Shot& s) {
        if (clearAtFirstFrame == "(no frame)")
            clearAtFirstFrame = plat::GetSetting("ZorvekQR", "setting", "clearQR", "");
        watch(s);
    };
    // The close at the restart's title ends the program.
    EXPECT_THROW(StoryEnding(), plat::EndProgram);

    EXPECT_TRUE(restarted_);
    EXPECT_EQ(clearAtFirstFrame, "True");
    EXPECT_NE(StoryCleared, 0);
    const std::vector<std::string> expectedWrites = {
        "write setting/clearQR=True",    "write ranking/Num1=Rin",    "write ranking/Num2=謎のギタリスト",
        "write ranking/Num3=夢見る少女", "write ranking/Num1num=725", "write ranking/Num2num=79200",
        "write ranking/Num3num=82800"};
    EXPECT_EQ(Writes(), expectedWrites);
    const auto boxes = InputBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "名前を入力して下さい。");
    EXPECT_EQ(boxes[0].title, "1位になりました　Time: 0時間12分5秒");
    EXPECT_EQ(boxes[0].defaultText, "");
    const std::vector<std::string> expectedMessages = {"これは一体・・・", "早く脱出せねば・・・",
                                                       "任務完了だ", "だがまだここには謎が多そうだ・・・"};
    EXPECT_EQ(Messages(), expectedMessages);
    // The ranking screen reads back what was saved.
    const ClearTimeRanking r = ReadClearTimeRanking();
    EXPECT_EQ(r.names[0], "Rin");
    EXPECT_EQ(r.times[0], 725);
    // The secret screen stays until X: about two seconds of frames after its half-second pause.
    EXPECT_GT(secretFrames_, 60);
    EXPECT_EQ(Differing(secretShown_, secretWanted_, 0, 0, 300, 200), 0);
}

TEST_F(EndingTest, WithoutTheSampleACancelledNameSavesNothingButTheClear) {
    StartedAgo(80000500, false);  // 80000 s: second place against the defaults
    host_.KeyDown('X');
    host_.CancelInputBox();
    ReleaseXAtTheNameBox(2000);
    // The close at the restart's title ends the program.
    EXPECT_THROW(StoryEnding(), plat::EndProgram);

    EXPECT_TRUE(restarted_);
    EXPECT_EQ(Writes(), std::vector<std::string>{"write setting/clearQR=True"});
    const auto boxes = InputBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "2位になりました　Time: 22時間13分20秒");
    EXPECT_FALSE(boxes[0].ok);
    const std::vector<std::string> expectedMessages = {"これは一体・・・", "早く脱出せねば・・・",
                                                       "結局見つからなかったな・・・",
                                                       "サンプルはいったい何処に？"};
    EXPECT_EQ(Messages(), expectedMessages);
    EXPECT_EQ(ReadClearTimeRanking().names, kDefaults.names);
    EXPECT_EQ(secretFrames_, 0);
}

TEST_F(EndingTest, ATimeNoBetterThanThirdPlaceOpensNoNameBox) {
    StartedAgo(86400999, true);  // 86400 s, equal to third place
    host_.KeyDown('X');
    // The close at the restart's title ends the program.
    EXPECT_THROW(StoryEnding(), plat::EndProgram);
    EXPECT_TRUE(restarted_);
    EXPECT_TRUE(InputBoxes().empty());
    EXPECT_EQ(Writes(), std::vector<std::string>{"write setting/clearQR=True"});
}

TEST_F(EndingTest, TheEndingPictureIsWipedInFromBothSidesAndThePlayerWalksDownIt) {
    StartedAgo(725400, false);
    host_.KeyDown('X');
    host_.CancelInputBox();
    // From the frame after the picture changed: 151 wipe frames, then the 16 steps of the walk.
    std::vector<std::uint32_t> picture;
    int frame = -1;
    std::vector<std::string> faults;
    auto restart = host_.onFrame;
    host_.onFrame = [&, restart](const Shot& s) {
        if (frame < 0 && CountIn(Shot{0, XrgbOf(BackgroundSurface)}, 0, 0, 300, 200, 0x404040) < 300 * 200) {
            picture = XrgbOf(BackgroundSurface);
            frame = 0;
        }
        if (frame >= 0 && frame < 151 + 16) {
            auto px = [](const std::vector<std::uint32_t>& v, int x, int y) {
                return v[static_cast<std::size_t>(y) * 300 + x];
            };
            auto fault = [&](const std::string& what) {
                if (faults.size() < 5) faults.push_back("frame " + std::to_string(frame) + ": " + what);
            };
            if (frame < 151) {
                // Rows 0, 3, 6, ... from the left, rows 2, 5, 8, ... from the right, w = 2 per frame.
                const int w = 2 * frame;
                for (int y = 0; y < 200; y += 3)
                    for (int x = 0; x < w; ++x)
                        if (s.At(x, y) != px(picture, x, y))
                            return fault("left strip, row " + std::to_string(y));
                for (int y = 2; y < 200; y += 3)
                    for (int x = 300 - w; x < 300; ++x)
                        if (s.At(x, y) != px(picture, x, y))
                            return fault("right strip, row " + std::to_string(y));
            } else {
                // The picture with the player drawn over it at (130, 54), (130, 58), ...
                const int top = 50 + 4 * (frame - 150);
                int inside = 0;
                for (int y = 0; y < 200; ++y)
                    for (int x = 0; x < 300; ++x)
                        if (s.At(x, y) != px(picture, x, y)) {
                            if (x < 130 || x >= 172 || y < top || y >= top + 40)
                                return fault("drawn outside the player at " + std::to_string(x) + "," +
                                             std::to_string(y));
                            ++inside;
                        }
                if (inside == 0) fault("no player");
            }
            ++frame;
        }
        restart(s);
    };
    EXPECT_THROW(StoryEnding(), plat::EndProgram);  // closed at the restart's title
    EXPECT_TRUE(restarted_);
    EXPECT_EQ(frame, 151 + 16);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(EndingTest, WithoutXTheLinesTypeTenLettersASecondAndTheNameBoxWaitsForX) {
    StartedAgo(725400, false);
    host_.KeyDown('X');  // through the remarks; let go once the hints show
    std::uint64_t hintsAt = 0, xAt = 0, boxAt = 0;
    std::vector<std::uint64_t> letters;
    std::vector<std::uint32_t> shownAtBox, wanted;
    auto restart = host_.onFrame;
    host_.onFrame = [&, restart](const Shot& s) {
        if (hintsAt == 0) {
            // The hints' frame: black above them (the fades left nothing), white in their lower lines.
            if (CountIn(s, 0, 0, 300, 100, 0) == 300 * 100 && CountIn(s, 0, 130, 300, 166, 0xFFFFFF) > 0) {
                hintsAt = s.time;
                host_.KeyUp('X');
                xAt = hintsAt + 12000;
                host_.Schedule(Tap(xAt, 'X'));
            }
        } else if (boxAt == 0) {
            letters.push_back(s.time);
        }
        restart(s);
    };
    host_.onBox = [&] {
        boxAt = host_.Elapsed();
        shownAtBox = XrgbOf(BackBuffer);
        wanted = TextsAlone(10, HintsAndClosingLines());
    };
    host_.CancelInputBox();
    EXPECT_THROW(StoryEnding(), plat::EndProgram);  // closed at the restart's title

    EXPECT_TRUE(restarted_);
    ASSERT_NE(hintsAt, 0u);
    // 24 + 12 + 20 + 12 letters, one frame each, more than 100 ms apart, after the hints' second.
    ASSERT_EQ(letters.size(), 68u);
    EXPECT_GE(letters.front() - hintsAt, 1000u);
    EXPECT_GE(letters.back() - letters.front(), 67u * 100);
    EXPECT_GE(boxAt, xAt) << "the typed lines stay until X";
    EXPECT_EQ(Differing(shownAtBox, wanted, 0, 0, 300, 200), 0);
}

TEST_F(EndingTest, ClosingTheWindowWhileTheLinesAreTypedEndsTheProgramWithOnlyTheClearSaved) {
    StartedAgo(725400, true);
    host_.KeyDown('X');
    // The first letter of the closing lines is white at (10, 10); nothing before it draws there in
    // white (the hints lie below row 100, "THE END" lower still).
    host_.onFrame = [this](const Shot& s) {
        if (!closed_ && CountIn(s, 10, 10, 20, 24, 0xFFFFFF) > 0) {
            closed_ = true;
            host_.Close();
        }
    };
    host_.keepBackBuffers = true;
    EXPECT_THROW(StoryEnding(), plat::EndProgram);
    EXPECT_TRUE(closed_);
    // The frame that showed the letter is the last one.
    EXPECT_EQ(CountIn(host_.shots.back(), 10, 10, 20, 24, 0xFFFFFF) > 0, true);
    EXPECT_TRUE(InputBoxes().empty());
    EXPECT_EQ(Writes(), std::vector<std::string>{"write setting/clearQR=True"});
    EXPECT_EQ(GameRunning, 0);
}

TEST_F(EndingTest, EscDuringTheFirstWalkEndsTheProgramWithTheClearSaved) {
    StartedAgo(725400, true);
    host_.KeyDown('X');
    host_.KeyDown(kEsc);  // read nowhere before the walk
    EXPECT_THROW(StoryEnding(), plat::EndProgram);
    EXPECT_EQ(Writes(), std::vector<std::string>{"write setting/clearQR=True"});
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_FALSE(frmMain.Timer1.Enabled());
}

}  // namespace
