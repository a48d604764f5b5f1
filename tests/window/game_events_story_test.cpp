// Whole story games on the simulated host: from the title into room 1, walking into a wall, dying,
// the fading "GAME OVER" (to its end, cut short by X, or ended by Esc) and the way back to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/StoryAction.h"
#include "platform/host/Host.h"
#include "window/frmMain.h"
#include "window/program_run.h"

using namespace zqtest;

namespace {

// Room 1's picture: a pattern of its own, unlike the title's and never black.
std::uint32_t RoomPixel(int x, int y) {
    return (static_cast<std::uint32_t>(90 + x % 100) << 16) |
           (static_cast<std::uint32_t>(150 + y % 50) << 8) | 30;
}

std::string Wav() {
    std::string w = "RIFF";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    const std::uint32_t samples = 400;
    u32(36 + samples);
    w += "WAVEfmt ";
    u32(16);
    u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    w += "data";
    u32(samples);
    w.append(samples, static_cast<char>(0x80));
    return w;
}

// A story frame: the top rows show room 1's picture (nothing of the room is drawn up there).
bool IsStory(const Shot& s) {
    if (s.back.empty()) return false;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 300; ++x)
            if (s.At(x, y) != RoomPixel(x, y)) return false;
    return true;
}

// A pass of the fade: black with, at most, red text. Returns the brightest red, or -1 for another
// kind of frame.
int FadeRed(const Shot& s) {
    if (s.back.empty()) return -1;
    int brightest = 0;
    for (std::uint32_t p : s.back) {
        if ((p & 0x00FFFF) != 0) return -1;
        brightest = std::max(brightest, static_cast<int>(p >> 16));
    }
    return brightest;
}
int RedIn(const Shot& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += (s.At(x, y) >> 16) > 0;
    return n;
}

struct StoryRun {
    ProgramFolder folder;
    WatchHost host;
    std::uint64_t titleAt = 0, storyAt = 0;
    bool titleAgain = false;  // the title came back after the story
    // Called for every frame of the story with its index among the story frames, and for every other
    // frame once the story has begun (the fade, the screens after it) but the title.
    std::function<void(const Shot&, int)> inStory;
    std::function<void(const Shot&)> afterStory;
    int storyFrames = 0;

    explicit StoryRun(const std::string& room1) {
        folder.Write("map1.std", room1);
        std::vector<std::uint32_t> picture(300 * 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                picture[static_cast<std::size_t>(y) * 300 + x] = RoomPixel(x, y);
        if (!plat::WritePng(folder.DataFile("map01.jpg"), picture.data(), 300, 200, 300)) ADD_FAILURE();
        for (const char* name : {"ban.wav", "gun.wav", "dm.wav", "crash1.wav", "crash2.wav"})
            folder.Write(name, Wav());
    }

    // X skips the first content warning; on the title, Z starts a game and X skips the opening text.
    RunResult Run(std::uint64_t limit) {
        host.SetTimeLimit(limit);
        host.Schedule(Down(0, kX));
        host.Schedule(Up(300, kX));
        host.onFrame = [this](const Shot& s) {
            if (IsTitleWithCursor(s, 1)) {
                if (titleAt == 0) {
                    titleAt = s.time;
                    host.Schedule(Tap(s.time + 200, kZ));
                    host.Schedule(Tap(s.time + 1500, kX));
                } else if (storyAt != 0) {
                    titleAgain = true;
                }
            } else if (IsStory(s)) {
                if (storyAt == 0) storyAt = s.time;
                if (inStory) inStory(s, storyFrames);
                ++storyFrames;
            } else if (storyAt != 0 && afterStory) {
                afterStory(s);
            }
        };
        return RunProgramOn(host, folder);
    }

    std::size_t Sounds(const std::string& file, std::uint64_t after = 0) const {
        std::size_t n = 0;
        for (const std::string& line : host.Log())
            if (line.find(file) != std::string::npos && line.find(" sound ") != std::string::npos &&
                std::stoull(line) >= after)
                ++n;
        return n;
    }
};

plat::SimStep EventAt(std::uint64_t at, plat::HostEvent::Type type) {
    plat::SimStep step;
    step.kind = plat::SimStep::Kind::Event;
    step.at = at;
    step.event = plat::HostEvent{type, {}, 0, 0, 1, -1};
    return step;
}

// Room 1 without enemies, one wall from x = 200 across the whole height.
const char* const kWallRoom = "0,0,0,0,0,1\r\n200,0,230,0,230,200,200,200\r\n";
// Room 1 with an accelerating chaser close to the player's start, and a wall far off.
const char* const kEnemyRoom = "0,0,1,0,0,1\r\n2,70,150\r\n250,0,290,0,290,100,250,100\r\n";

TEST(StoryGame, ANewGameFromTheTitleStartsInRoomOneAtTheFramePace) {
    StoryRun run(kWallRoom);
    std::vector<std::uint64_t> times;
    bool checkedStart = false;
    run.inStory = [&](const Shot& s, int index) {
        times.push_back(s.time);
        if (index == 0) {
            checkedStart = true;
            EXPECT_NE(GameRunning, 0);
            EXPECT_EQ(FrameWait, 30);
            EXPECT_EQ(Player.Health, 100);
            EXPECT_EQ(Player.Ammo, 50);
            EXPECT_EQ(Player.X, 18);
            EXPECT_EQ(Player.Y, 156);
            EXPECT_EQ(Player.SpeedX, 6);
            // The game start keeps the idle clock of the program's start: the first frame without a
            // direction key ends standing, facing down.
            EXPECT_EQ(Player.Facing, 7);
            EXPECT_EQ(Player.SpriteRow, 1);
            EXPECT_TRUE(frmMain.lstItem.Visible());
            EXPECT_EQ(frmMain.lstItem.ListCount(), 0);
            EXPECT_TRUE(frmMain.lblGunLimit.Visible());
            EXPECT_EQ(frmMain.lblGunLimit.Caption(), "50");
            EXPECT_TRUE(frmMain.Timer1.Enabled());
            EXPECT_EQ(CurrentRoom, 1);
        }
    };
    run.Run(10000);
    ASSERT_TRUE(checkedStart);
    ASSERT_GT(times.size(), 50u);
    // Frames start more than 30 ms apart and are shown at the next vertical blank, so the time between
    // two presents varies by up to one 60 Hz period, and on average it is the frame period.
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 31u - 17u) << i;
        EXPECT_LE(times[i] - times[i - 1], 31u + 17u + 2u) << i;
    }
    const double mean =
        static_cast<double>(times.back() - times.front()) / static_cast<double>(times.size() - 1);
    EXPECT_GT(mean, 30.0);
    EXPECT_LT(mean, 35.0);
    const auto& log = run.host.Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("window size 411x203") != std::string::npos;
    }));
}

TEST(StoryGame, WalkingRightStopsAtTheWall) {
    StoryRun run(kWallRoom);
    float lastX = 0;
    run.inStory = [&](const Shot& s, int index) {
        if (index == 0) {
            run.host.Schedule(Down(s.time + 10, plat::vk::Right));
            run.host.Schedule(Up(s.time + 3000, plat::vk::Right));
        }
        lastX = Player.X;
    };
    run.Run(9000);
    ASSERT_GT(run.storyFrames, 0);
    // The feet box's right edge (X + 30) ends one pixel short of the wall at 200.
    EXPECT_EQ(lastX, 169);
    EXPECT_EQ(Player.Facing, 5);
}

TEST(StoryGame, MinimisingPausesTheStoryAndRestoringResumesIt) {
    StoryRun run(kWallRoom);
    std::uint64_t minimisedAt = 0, restoredAt = 0;
    std::vector<std::uint64_t> times;
    bool timerBackOn = false;
    run.inStory = [&](const Shot& s, int index) {
        times.push_back(s.time);
        if (index == 10) {
            minimisedAt = s.time + 5;
            restoredAt = s.time + 15000;
            run.host.Schedule(EventAt(minimisedAt, plat::HostEvent::Type::Minimize));
            run.host.Schedule(EventAt(restoredAt, plat::HostEvent::Type::Restore));
        }
        if (restoredAt != 0 && s.time > restoredAt) timerBackOn = frmMain.Timer1.Enabled();
    };
    run.Run(25000);
    ASSERT_NE(restoredAt, 0u);
    int during = 0, after = 0;
    for (std::uint64_t t : times) {
        during += t > minimisedAt + 100 && t < restoredAt;
        after += t > restoredAt;
    }
    EXPECT_EQ(during, 0) << "no frame while minimised";
    EXPECT_GT(after, 10) << "the frames resume";
    EXPECT_TRUE(timerBackOn) << "the ambient noises come back with the window";
    EXPECT_EQ(run.Sounds("ban.wav", minimisedAt) - run.Sounds("ban.wav", restoredAt) +
                  run.Sounds("crash1.wav", minimisedAt) - run.Sounds("crash1.wav", restoredAt) +
                  run.Sounds("crash2.wav", minimisedAt) - run.Sounds("crash2.wav", restoredAt),
              0u)
        << "no ambient noise while minimised";
}

struct DeathRun : StoryRun {
    std::uint64_t lastStoryAt = 0;
    DeathRun() : StoryRun(kEnemyRoom) {
        inStory = [this](const Shot& s, int index) {
            // One touch of the chaser (10 damage) is the end.
            if (index == 0) Player.Health = 10;
            lastStoryAt = s.time;
            onStory(s, index);
        };
    }
    std::function<void(const Shot&, int)> onStory = [](const Shot&, int) {};
    // The fade's passes after the story: black frames whose red text goes 255, 250, 245...
    std::vector<Shot> Fade() const {
        std::vector<Shot> fade;
        for (const Shot& s : host.shots) {
            if (s.time <= lastStoryAt) continue;
            if (FadeRed(s) != 255 - 5 * static_cast<int>(fade.size())) break;
            fade.push_back(s);
        }
        return fade;
    }
};

TEST(StoryGame, DyingFadesGameOverAndReturnsToTheTitle) {
    DeathRun run;
    int fadeFramesWithTimer1 = 0;
    run.afterStory = [&](const Shot& s) {
        if (FadeRed(s) > 0 && frmMain.Timer1.Enabled()) ++fadeFramesWithTimer1;
    };
    run.Run(60000);
    ASSERT_GT(run.storyFrames, 0);
    ASSERT_LE(Player.Health, 0);
    const std::vector<Shot> fade = run.Fade();
    ASSERT_EQ(fade.size(), 52u);
    for (std::size_t k = 1; k < fade.size(); ++k)
        EXPECT_GE(fade[k].time - fade[k - 1].time, 80u) << "pass " << k << " comes 80 ms after the last";
    // The frame of the death is never shown: 80 ms after the last story frame the screen is black with
    // a bright red "GAME OVER".
    EXPECT_GE(fade[0].time - run.lastStoryAt, 80u);
    EXPECT_LE(fade[0].time - run.lastStoryAt, 80u + 31u + 17u);
    EXPECT_GT(RedIn(fade[0], 70, 45, 240, 95), 100);
    EXPECT_EQ(RedIn(fade[0], 0, 0, 300, 45) + RedIn(fade[0], 0, 95, 300, 200), 0);
    // "GAME OVER" from (75, 50) in the 20-point font: its red ends where that text's width says.
    frmMain.picMain.SetFontSize(20);
    const int width = static_cast<int>(frmMain.picMain.TextWidth("GAME OVER"));
    int left = 300, right = -1, top = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if ((fade[0].At(x, y) >> 16) > 0)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y);
    EXPECT_GE(left, 75);
    EXPECT_LT(left, 80);
    EXPECT_LE(right, 75 + width);
    EXPECT_GT(right, 75 + width - 8);
    EXPECT_GE(top, 50);
    EXPECT_LT(top, 58);

    EXPECT_EQ(fadeFramesWithTimer1, 0) << "no ambient noise during the fade";
    EXPECT_TRUE(run.titleAgain) << "then the start-up sequence again, and the title";
    EXPECT_EQ(GameRunning, 0);
    EXPECT_FALSE(frmMain.Timer1.Enabled());
    EXPECT_EQ(run.Sounds("ban.wav", fade.back().time) + run.Sounds("crash1.wav", fade.back().time) +
                  run.Sounds("crash2.wav", fade.back().time),
              0u)
        << "no ambient noise on the title";
}

TEST(StoryGame, XDuringTheFadeCutsItShort) {
    DeathRun run;
    bool tapped = false;
    run.afterStory = [&](const Shot& s) {
        if (!tapped && FadeRed(s) == 255) {
            tapped = true;
            run.host.Schedule(Tap(s.time + 400, kX));
        }
    };
    run.Run(60000);
    ASSERT_TRUE(tapped);
    const std::vector<Shot> fade = run.Fade();
    // About five passes of 80 ms, then the restart: the title comes again.
    EXPECT_GE(fade.size(), 4u);
    EXPECT_LE(fade.size(), 7u);
    EXPECT_TRUE(run.titleAgain);
}

TEST(StoryGame, XHeldAtTheDeathSkipsTheFade) {
    DeathRun run;
    run.onStory = [&](const Shot& s, int index) {
        if (index == 0) run.host.Schedule(Down(s.time + 5, kX));
    };
    run.Run(60000);
    ASSERT_GT(run.storyFrames, 0);
    EXPECT_TRUE(run.Fade().empty()) << "GAME OVER is never shown";
    EXPECT_TRUE(run.titleAgain) << "the title follows";
}

TEST(StoryGame, AnXPressedBeforeTheDeathIsForgotten) {
    DeathRun run;
    run.onStory = [&](const Shot& s, int index) {
        if (index == 0) run.host.Schedule(Tap(s.time + 5, kX));
    };
    run.Run(60000);
    ASSERT_LE(Player.Health, 0);
    EXPECT_EQ(run.Fade().size(), 52u) << "the whole fade";
}

TEST(StoryGame, EscDuringTheFadeEndsTheProgram) {
    DeathRun run;
    bool pressed = false;
    run.afterStory = [&](const Shot& s) {
        if (!pressed && FadeRed(s) == 255) {
            pressed = true;
            run.host.Schedule(Down(s.time + 400, kEsc));
        }
    };
    const RunResult r = run.Run(60000);
    EXPECT_TRUE(r.ended);
    ASSERT_TRUE(pressed);
    const std::vector<Shot> fade = run.Fade();
    EXPECT_GE(fade.size(), 4u);
    EXPECT_LE(fade.size(), 7u);
    EXPECT_FALSE(run.titleAgain) << "no restart";
    EXPECT_EQ(run.host.shots.back().time, fade.back().time) << "nothing is shown after the fade";
}

}  // namespace
