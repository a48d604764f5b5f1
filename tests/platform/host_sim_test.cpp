// The simulated host: its clock, display, audio pull, frame capture, box answers and time limit.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/host/BoxDescription.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

// Checks the simulated host that the other platform tests stand on. Its clock moves through
// sleeps, pumps, waits for the vertical blank and repeated tick reads, so times can be compared
// exactly. Audio is pulled as that clock moves, and frames, boxes and log lines are kept with what
// happened for later inspection. Box answers must be queued before a box asks for one, or the run
// stops with an exception.
class SimHostTest : public zqtest::SimTest {};

TEST_F(SimHostTest, SleepAndPumpAdvanceTheClockAndNothingElseDoes) {
    std::uint32_t t0 = GetTickCount();
    Sleep(250);
    EXPECT_EQ(GetTickCount() - t0, 250u);
    DoEvents();
    EXPECT_EQ(GetTickCount() - t0, 251u);  // one pump step
    for (int i = 0; i < 10; ++i)
        (void)GetAsyncKeyState('Z');
    EXPECT_EQ(GetTickCount() - t0, 251u);  // key polls take no time
}

TEST_F(SimHostTest, BusyWaitsEndEvenWithoutAPump) {
    std::uint32_t t0 = GetTickCount();
    // The body is empty, so the tick reads themselves must move the clock in the end or this would
    // never finish.
    while (GetTickCount() - t0 < 5) {
    }
    EXPECT_GE(GetTickCount() - t0, 5u);
}

TEST_F(SimHostTest, VerticalBlankWaitsForTheNext60HzBoundary) {
    // Boundaries fall at ceil(k * 1000 / 60) ms: 0, 17, 34, 50, 67, 84, 100 ...
    sim().SetClock(1000);
    std::vector<std::uint64_t> at;
    // The clock starts on a boundary, and a wait from there goes on to the next one instead of
    // returning at once.
    for (int i = 0; i < 7; ++i) {
        TheHost().WaitForVerticalBlank();
        at.push_back(sim().Now());
    }
    // The first is ceil(61 * 1000 / 60) = ceil(1016.67) = 1017. Rounding each boundary from its
    // own number keeps the error from adding up, so the third is exactly 1050.
    EXPECT_EQ(at, (std::vector<std::uint64_t>{1017, 1034, 1050, 1067, 1084, 1100, 1117}));
    sim().SetClock(1001);
    TheHost().WaitForVerticalBlank();
    EXPECT_EQ(sim().Now(), 1017u);
}

TEST_F(SimHostTest, TickCountWrapsAt32Bits) {
    sim().SetClock(0xFFFFFFFEull);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
    // The host's clock has 64 bits and goes on to 0x100000001. Only the low 32 bits are returned,
    // which is 1.
    Sleep(3);
    EXPECT_EQ(GetTickCount(), 1u);
}

TEST_F(SimHostTest, DisplayPresets) {
    struct Case {
        int bpp;
        bool rgb555;
        std::uint32_t r, g, b;
    };
    // Eight bits a pixel use a palette and have no colour masks. The 16 bit modes differ in green
    // and in where red lies.
    const Case cases[] = {{8, false, 0, 0, 0},
                          {16, false, 0xF800, 0x07E0, 0x001F},
                          {16, true, 0x7C00, 0x03E0, 0x001F},
                          {24, false, 0xFF0000, 0xFF00, 0xFF},
                          {32, false, 0xFF0000, 0xFF00, 0xFF}};
    for (const Case& c : cases) {
        sim().SetDisplay(SimHost::DisplayOf(c.bpp, c.rgb555));
        DisplayInfo d = TheHost().Display();
        EXPECT_EQ(d.bitsPerPixel, c.bpp);
        EXPECT_EQ(d.redMask, c.r) << c.bpp;
        EXPECT_EQ(d.greenMask, c.g) << c.bpp;
        EXPECT_EQ(d.blueMask, c.b) << c.bpp;
        EXPECT_EQ(d.screenWidth, 1920);
        EXPECT_EQ(d.screenHeight, 1080);
        EXPECT_EQ(d.dpi, 96);
    }
}

TEST_F(SimHostTest, DefaultFoldersAreUsable) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_directory(fs::path(TheHost().ProgramDir()) / "data"));
    std::string settings = TheHost().SettingsDir();
    EXPECT_FALSE(settings.empty());
    EXPECT_FALSE(fs::exists(settings));  // made by the first write
    {
        // The inner scope destroys this second host before the last check.
        SimHost other;
        EXPECT_NE(other.SettingsDir(), settings);  // each host has its own
        fs::create_directories(other.SettingsDir());
        std::ofstream(other.SettingsDir() + "/x") << "x";
        // The name is kept outside the scope, since the host cannot be asked for it once it is
        // gone.
        settings = other.SettingsDir();
    }
    EXPECT_FALSE(fs::exists(settings));  // and takes it away
}

TEST_F(SimHostTest, AudioPullCallsTheCallbackAndFollowsTheClock) {
    std::uint64_t pulled = 0;
    int calls = 0;
    ASSERT_TRUE(TheHost().OpenAudio(AudioSpec{22050, 2}, [&](std::int16_t* s, int frames) {
        // The samples are numbered through the buffer, so a lost or swapped one shows in the
        // comparison.
        for (int i = 0; i < frames * 2; ++i)
            s[i] = static_cast<std::int16_t>(i);
        pulled += static_cast<std::uint64_t>(frames);
        ++calls;
    }));
    std::vector<std::int16_t> samples = sim().PullAudio(4);
    // Four stereo frames are eight samples.
    EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    pulled = 0;
    Sleep(1000);
    EXPECT_EQ(pulled, 22050u);
    for (int i = 0; i < 3; ++i)
        Sleep(1);  // 22.05 frames a millisecond: the remainder carries over
    // Three single milliseconds make 66.15 frames, so 66 are due. Rounding down each time happens
    // to give 66 too, but only the carried remainder keeps long runs in step.
    EXPECT_EQ(pulled, 22050u + 66u);
    TheHost().CloseAudio();
    EXPECT_TRUE(sim().PullAudio(4).empty());
    calls = 0;
    // The clock still moves after the close, but no callback may come from it.
    Sleep(100);
    EXPECT_EQ(calls, 0);
}

TEST_F(SimHostTest, NoAudioDevice) {
    sim().SetAudioAvailable(false);
    EXPECT_FALSE(TheHost().OpenAudio(AudioSpec{}, [](std::int16_t*, int) {}));
    EXPECT_FALSE(sim().AudioOpen());
    EXPECT_TRUE(sim().PullAudio(16).empty());
}

TEST_F(SimHostTest, FramesAreCountedTimedAndHashed) {
    std::vector<std::uint32_t> a(4 * 3, 0x00FF0000), b = a;
    // Index 5 in a picture 4 wide is column 1 of row 1.
    b[5] = 0x0000FF00;
    sim().Present(a.data(), 4, 3, 4);
    Sleep(10);
    sim().Present(b.data(), 4, 3, 4);
    // The unused top byte does not count.
    for (auto& p : a)
        p |= 0xFF000000;
    sim().Present(a.data(), 4, 3, 4);
    const auto& f = sim().Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].index, 1u);
    EXPECT_EQ(f[1].time - f[0].time, 10u);
    EXPECT_NE(f[0].hash, f[1].hash);
    EXPECT_EQ(f[0].hash, f[2].hash);
    // The pixel comes from the latest frame and keeps its top byte, although the hash leaves that
    // byte out.
    EXPECT_EQ(sim().PixelAt(1, 1), 0xFFFF0000u);
    // A pitch wider than the picture takes only the picture.
    std::vector<std::uint32_t> wide(6 * 3, 0x00FF0000);
    sim().Present(wide.data(), 4, 3, 6);
    EXPECT_EQ(sim().Frames().back().hash, f[0].hash);
}

TEST_F(SimHostTest, SavesTheWindowAsPng) {
    namespace fs = std::filesystem;
    std::vector<std::uint32_t> px(8 * 2, 0x00102030);
    // The process id keeps test runs going on at the same time from writing to the same file.
    std::string path =
        (fs::temp_directory_path() / ("zq-h2-save-test-" + std::to_string(::getpid()) + ".png")).string();
    EXPECT_FALSE(sim().SaveWindowPng(path));  // nothing shown yet
    sim().Present(px.data(), 8, 2, 8);
    ASSERT_TRUE(sim().SaveWindowPng(path));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file starts with one byte that is not text, followed by these three letters.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    fs::remove(path);
}

TEST_F(SimHostTest, BoxAnswersAreConsumedInOrderPerKind) {
    BoxDescription msg{"m", "T", "none", "okcancel", "", "", ""};
    BoxDescription in{"p", "T", "", "okcancel", "def", "", ""};
    // The two kinds are queued in mixed order. Message boxes get false and then true, input boxes
    // get abc, the default and a cancel, whatever the order between the kinds.
    sim().AnswerMsgBox(false);
    sim().AnswerInputBox("abc");
    sim().AcceptInputBox();
    sim().CancelInputBox();
    sim().AnswerMsgBox(true);
    auto a = TheHost().ScriptedBoxAnswer("msgbox", EncodeBox(msg));
    auto b = TheHost().ScriptedBoxAnswer("inputbox", EncodeBox(in));
    auto c = TheHost().ScriptedBoxAnswer("inputbox", EncodeBox(in));
    auto d = TheHost().ScriptedBoxAnswer("inputbox", EncodeBox(in));
    auto e = TheHost().ScriptedBoxAnswer("msgbox", EncodeBox(msg));
    // Stops the test here if an answer is missing, because the lines below read through all five.
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_FALSE(a->ok);
    EXPECT_TRUE(b->ok);
    EXPECT_EQ(b->text, "abc");
    EXPECT_EQ(c->text, "def");  // OK on the default text
    EXPECT_FALSE(d->ok);
    EXPECT_EQ(d->text, "");
    EXPECT_TRUE(e->ok);
    ASSERT_EQ(sim().Boxes().size(), 5u);
    // Boxes are recorded in the order they were asked, so entry 1 is the first input box.
    EXPECT_EQ(sim().Boxes()[1].answerText, "abc");
    EXPECT_EQ(sim().Boxes()[1].defaultText, "def");
}

TEST_F(SimHostTest, ABoxWithNoAnswerQueuedStopsTheRun) {
    BoxDescription msg{"ファイルが見つかりません　", "Error", "exclamation", "ok", "", "", ""};
    try {
        TheHost().ScriptedBoxAnswer("msgbox", EncodeBox(msg));
        FAIL() << "no stop";
    } catch (const SimStop& s) {
        EXPECT_EQ(s.reason, SimStop::Reason::NoBoxAnswer);
        EXPECT_NE(s.message.find("ファイルが見つかりません"), std::string::npos);
    }
    // The reason stays with the host after the exception has been caught.
    ASSERT_TRUE(sim().LastStop());
    EXPECT_NE(sim().Log().back().find("no answer queued"), std::string::npos);
    // With interactive boxes an empty queue is no longer an error: the host returns nothing
    // instead of throwing.
    sim().SetInteractiveBoxes(true);
    EXPECT_FALSE(TheHost().ScriptedBoxAnswer("msgbox", EncodeBox(msg)));  // the toolkit takes it
}

TEST_F(SimHostTest, TimeLimitStopsTheClockCalls) {
    sim().SetTimeLimit(100);
    Sleep(100);  // up to the limit is allowed
    // A pump takes one millisecond, which would make 101 and pass the limit.
    EXPECT_THROW(DoEvents(), SimStop);
    EXPECT_THROW(Sleep(1), SimStop);  // and it stays stopped
    ASSERT_TRUE(sim().LastStop());
    EXPECT_EQ(sim().LastStop()->reason, SimStop::Reason::TimeLimit);
}

TEST_F(SimHostTest, LogHasOneLinePerEventWithItsTime) {
    Sleep(5);
    TheHost().Record("settings", "ZorvekQR/Settings/Wait = \"30\"\nsecond line");
    sim().TapKey('Z');
    (void)GetAsyncKeyState('Z');
    const auto& log = sim().Log();
    ASSERT_GE(log.size(), 2u);
    // The line break in the recorded text is written as a backslash and an n, so the event stays
    // on one line. The 5 in front is the time after the sleep.
    EXPECT_EQ(log[log.size() - 2], "5 settings ZorvekQR/Settings/Wait = \"30\"\\nsecond line");
    EXPECT_EQ(log.back(), "5 key tap Z");
    // Two lines of text are still one record.
    EXPECT_EQ(sim().Records("settings").size(), 1u);
}

}  // namespace
