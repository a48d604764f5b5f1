// The runner's script format: what each line becomes, and the lines it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/SimHost.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

using K = SimStep::Kind;

// Turns script text into timed steps and run settings, then loads such scripts to see them drive
// the platform. The parser keeps a running time that wait lines advance, and each step carries the
// time reached and its source line. Set-up lines such as display, audio and setting change the run
// itself and add no step. A loaded script only takes effect as the clock is pumped: keys are
// pressed and box answers queued when their time comes, while stored settings are there at once.
TEST(SimScript, LinesBecomeTimedSteps) {
    SimScript s = ParseSimScript(
        "# the title, then a new game\n"
        "\n"
        "  wait 3000\n"
        "tap Z\r\n"
        "down left\n"
        "wait 250\n"
        "up LEFT\n"
        "type  コマンド  \n"
        "type \"  two spaces  \"\n"
        "type\n"
        "inputbox ok\n"
        "inputbox cancel\n"
        "msgbox OK\n"
        "msgbox cancel\n"
        "dblclick 1\n"
        "minimise\n"
        "restore\n"
        "close\n"
        "save shot.png\n"
        "run\n"
        "display 16-555\n"
        "audio none\n");
    // Comments, blank lines, waits, run, display and audio leave no step behind, which leaves 15.
    ASSERT_EQ(s.steps.size(), 15u);
    struct Expect {
        K kind;
        std::uint64_t at;
        int key;
    };
    // The waits add up: 3000 for the first two steps, then 3000 + 250 = 3250 for all that follow.
    // A zero in the key column means that no key is checked.
    const Expect e[] = {
        {K::KeyTap, 3000, 'Z'},       {K::KeyDown, 3000, vk::Left}, {K::KeyUp, 3250, vk::Left},
        {K::InputBoxAnswer, 3250, 0}, {K::InputBoxAnswer, 3250, 0}, {K::InputBoxAnswer, 3250, 0},
        {K::InputBoxAnswer, 3250, 0}, {K::InputBoxAnswer, 3250, 0}, {K::MsgBoxAnswer, 3250, 0},
        {K::MsgBoxAnswer, 3250, 0},   {K::Event, 3250, 0},          {K::Event, 3250, 0},
        {K::Event, 3250, 0},          {K::Event, 3250, 0},          {K::SaveWindow, 3250, 0}};
    for (std::size_t i = 0; i < std::size(e); ++i) {
        EXPECT_EQ(s.steps[i].kind, e[i].kind) << i;
        EXPECT_EQ(s.steps[i].at, e[i].at) << i;
        if (e[i].key) {
            EXPECT_EQ(s.steps[i].key, e[i].key) << i;
        }
    }
    EXPECT_EQ(s.steps[0].line, 4);
    // Spaces around unquoted text are dropped, while the quoted text in the next step keeps its
    // own.
    EXPECT_EQ(s.steps[3].text, "コマンド");
    EXPECT_EQ(s.steps[4].text, "  two spaces  ");
    EXPECT_EQ(s.steps[5].text, "");
    // A type line with nothing after it answers with an empty text. An inputbox ok line accepts
    // the box's default instead, so the two need separate flags.
    EXPECT_FALSE(s.steps[5].useDefault);
    EXPECT_TRUE(s.steps[6].useDefault);
    EXPECT_FALSE(s.steps[7].ok);
    EXPECT_TRUE(s.steps[8].ok);
    EXPECT_FALSE(s.steps[9].ok);
    EXPECT_EQ(s.steps[10].event.type, HostEvent::Type::ListDoubleClick);
    EXPECT_EQ(s.steps[10].event.index, 1);
    EXPECT_EQ(s.steps[11].event.type, HostEvent::Type::Minimize);
    EXPECT_EQ(s.steps[12].event.type, HostEvent::Type::Restore);
    EXPECT_EQ(s.steps[13].event.type, HostEvent::Type::Close);
    EXPECT_EQ(s.steps[14].text, "shot.png");
    EXPECT_TRUE(s.runToEnd);
    ASSERT_TRUE(s.display);
    // Green has five bits in the 555 layout. The 565 layout would give 0x07E0.
    EXPECT_EQ(s.display->greenMask, 0x03E0u);
    EXPECT_FALSE(s.audio);
}

TEST(SimScript, CloseAnswersAndStoredSettings) {
    SimScript s = ParseSimScript(
        "msgbox close\n"
        "inputbox Close\n"
        "setting Settings Wait abc\n"
        "run\n"
        "setting setting clearQR \"  True \"\n"
        "setting ranking Num1 two words\n"
        "setting ranking Num2\n");
    // Only the two close answers are steps. The setting lines go to their own list, and they are
    // still accepted after run because they are set-up.
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].kind, K::MsgBoxAnswer);
    EXPECT_EQ(s.steps[1].kind, K::InputBoxAnswer);
    EXPECT_TRUE(s.steps[0].close && s.steps[1].close);
    ASSERT_EQ(s.settings.size(), 4u);
    // The value is the rest of the line, so unquoted words stay together. Quotes keep outer
    // spaces, and a missing value is stored as an empty string.
    const std::string expect[4][3] = {{"Settings", "Wait", "abc"},
                                      {"setting", "clearQR", "  True "},
                                      {"ranking", "Num1", "two words"},
                                      {"ranking", "Num2", ""}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.settings[i].section, expect[i][0]);
        EXPECT_EQ(s.settings[i].key, expect[i][1]);
        EXPECT_EQ(s.settings[i].value, expect[i][2]);
    }
}

TEST(SimScript, TheRunEndsWhereTheScriptSays) {
    // The closing wait counts: 10 + 5 = 15, five milliseconds after the last step.
    EXPECT_EQ(ParseSimScript("wait 10\ntap X\nwait 5\n").until, 15u);  // the last line's time
    SimScript s = ParseSimScript("wait 10\nrun until 60000\n");
    EXPECT_FALSE(s.runToEnd);
    // The time is absolute. The wait before it is not added, which would give 60010.
    EXPECT_EQ(s.until, 60000u);
    // A plain run sets no end time.
    EXPECT_FALSE(ParseSimScript("run\n").until);
}

TEST(SimScript, KeyNames) {
    struct Case {
        const char* name;
        int key;
    };
    // Upper and lower case are the same, letters and digits give their character codes, and an
    // unknown or empty name gives -1.
    const Case cases[] = {{"Left", vk::Left},
                          {"right", vk::Right},
                          {"UP", vk::Up},
                          {"Down", vk::Down},
                          {"Num2", vk::Numpad2},
                          {"num4", vk::Numpad4},
                          {"Num6", vk::Numpad6},
                          {"Num8", vk::Numpad8},
                          {"z", 'Z'},
                          {"X", 'X'},
                          {"F", 'F'},
                          {"P", 'P'},
                          {"M", 'M'},
                          {"W", 'W'},
                          {"N", 'N'},
                          {"Del", vk::Delete},
                          {"Esc", vk::Escape},
                          {"Enter", vk::Return},
                          {"F1", 0x70},
                          {"7", '7'},
                          {"Nope", -1},
                          {"F13", -1},
                          {"", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(SimKeyByName(c.name), c.key) << c.name;
        if (c.key > 0) {
            // The name made from a key must parse back to the same key, though it need not be the
            // spelling used in the table.
            EXPECT_EQ(SimKeyByName(SimKeyName(c.key)), c.key) << c.name;
        }
    }
}

TEST(SimScript, BadLinesSayWhereAndWhy) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"wait\n", "line 1: expected milliseconds"},
        {"wait 10ms\n", "line 1: expected milliseconds, got \"10ms\""},
        {"tap\n", "line 1: unknown key \"\""},
        {"\n# fine\ntap Shft\n", "line 3: unknown key \"Shft\""},
        {"msgbox yes\n", "line 1: msgbox takes ok, cancel or close"},
        {"dblclick first\n", "line 1: expected a list entry, got \"first\""},
        {"close now\n", "line 1: close takes nothing"},
        {"save\n", "line 1: save needs a file name"},
        {"run forever\n", "line 1: run takes nothing or \"until MS\""},
        {"wait 100\nrun until 50\n", "line 2: run until 50 is before this line's time 100"},
        {"run\ntap Z\n", "line 2: nothing but set-up may follow \"run\""},
        {"display 15\n", "line 1: display takes 8, 16, 16-565, 16-555, 24 or 32"},
        {"setting Settings\n", "line 1: setting takes SECTION KEY VALUE"},
        {"jump\n", "line 1: unknown command \"jump\""},
        {"wait 99999999999999999999999\n", "line 1: milliseconds too large"},
    };
    for (const Case& c : cases) {
        try {
            ParseSimScript(c.script);
            // Records the failure without leaving the loop, so the remaining scripts are still
            // tried.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.script;
        }
    }
}

// A loaded script drives the platform: keys at their times, answers queued when reached, the end.
class ScriptRunTest : public zqtest::SimTest {};

TEST_F(ScriptRunTest, ALoadedScriptDrivesThePlatform) {
    HWND form = CreateWindowHandle(0, 0, 0, 415, 225, kFormFrame);
    SetWindowVisible(form, true);
    int closes = 0;
    Handlers().onClose = [&] { ++closes; };
    // The key and the text are due at 100 ms, the close at 200 and the end at 210.
    sim().Load(ParseSimScript("wait 100\ntap Z\ntype hello\nwait 100\nclose\nwait 10\n"));
    std::uint32_t t0 = GetTickCount();
    // Stops just short of 100 ms, so that neither the key nor the answer has arrived.
    while (GetTickCount() - t0 < 99)
        DoEvents();
    EXPECT_FALSE(KeyHit('Z'));
    EXPECT_THROW(InputBox("p"), SimStop);  // its answer is not there yet
    // This pump reaches 100 ms, and both steps due then are carried out.
    DoEvents();
    EXPECT_TRUE(KeyHit('Z'));
    EXPECT_EQ(InputBox("p"), "hello");
    auto pumpTo200 = [&] {
        while (GetTickCount() - t0 < 200)
            DoEvents();
    };
    // The close arrives inside the pump, which calls the handler and then leaves by exception.
    EXPECT_THROW(pumpTo200(), EndProgram);  // the close
    EXPECT_EQ(closes, 1);
    try {
        // Has no condition because the time limit is what ends it, by throwing from the pump.
        for (;;)
            DoEvents();
    } catch (const SimStop& s) {
        EXPECT_EQ(s.reason, SimStop::Reason::TimeLimit);
    }
    // The limit of 210 ms may itself be reached. The pump step beyond it makes 211 and stops the
    // run.
    EXPECT_EQ(sim().Elapsed(), 211u);
}

// The script's settings are in the store before the program reads it, and are not its writes.
TEST_F(ScriptRunTest, SettingLinesAreStoredBeforeTheProgramStarts) {
    sim().Load(ParseSimScript("setting Settings Wait abc\nsetting setting clearQR True\n"));
    // No pump has run yet, so the values must have been stored by the load itself.
    EXPECT_EQ(GetSetting(kSimSettingsApp, "Settings", "Wait"), "abc");
    EXPECT_EQ(GetSetting(kSimSettingsApp, "setting", "clearQR"), "True");
    EXPECT_TRUE(sim().Records("settings").empty());
}

// A close answer opens the box for real and clicks the window's close box while it is up.
TEST_F(ScriptRunTest, ACloseAnswerClosesTheWindowUnderTheBox) {
    HWND form = CreateWindowHandle(0, 0, 0, 415, 225, kFormFrame);
    SetWindowVisible(form, true);
    int closes = 0;
    Handlers().onClose = [&] { ++closes; };
    sim().Load(ParseSimScript("inputbox close\nmsgbox close\nrun\n"));
    // Answers are queued when their step is reached, even at time 0. One pump is needed before the
    // box can find them.
    DoEvents();
    EXPECT_THROW(InputBox("コマンドを入力して下さい。"), EndProgram);
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(sim().Boxes().size(), 1u);
    EXPECT_TRUE(sim().Boxes()[0].closed);
    // The text and the outcome must be in the same log line, so both are looked for in one string.
    EXPECT_NE(sim().Log().end(),
              std::find_if(sim().Log().begin(), sim().Log().end(), [](const std::string& l) {
                  return l.find(" inputbox \"コマンドを入力して下さい。\"") != std::string::npos &&
                         l.find("-> close") != std::string::npos;
              }));
    // The first close hid the form. It is shown again so that the second box also lies over a
    // visible window.
    SetWindowVisible(form, true);
    EXPECT_THROW(MsgBox("m"), EndProgram);
    EXPECT_EQ(closes, 2);
}

}  // namespace
