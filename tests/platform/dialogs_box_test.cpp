// Message and input boxes: scripted answers on the simulated host, and the toolkit's own boxes
// driven by scripted keys, text and clicks.
#include <gtest/gtest.h>

#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/win/Window.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

// Opens message and input boxes and checks what they return, record and leave behind. The first
// fixture queues answers on the simulated host before each call, and the host hands them out in
// order per kind of box. The second turns on interactive boxes, so the toolkit draws the box
// itself and runs its own loop until a scheduled step answers it. Because that call blocks, keys,
// text, clicks and timers must be set up before it. The later tests check that the form's pixels,
// size and handlers return afterwards.
class ScriptedBoxTest : public zqtest::SimTest {};

TEST_F(ScriptedBoxTest, MessageBoxesTakeQueuedAnswersAndAreRecorded) {
    // Queued answers are used in order: true goes to the first box and gives IDOK, false to the
    // second and gives IDCANCEL.
    sim().AnswerMsgBox(true);
    sim().AnswerMsgBox(false);
    EXPECT_EQ(
        MsgBox("このゲームはHigh Color(16ビット、約6万色)以上でご利用下さい。", mb::Exclamation, "エラー"),
        IDOK);
    EXPECT_EQ(MsgBox("結果を全て削除してよろしいですか？", mb::OKCancel, "削除"), IDCANCEL);
    EXPECT_EQ(sim().PendingMsgBoxAnswers(), 0u);
    const auto& b = sim().Boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].kind, "msgbox");
    EXPECT_EQ(b[0].text, "このゲームはHigh Color(16ビット、約6万色)以上でご利用下さい。");
    EXPECT_EQ(b[0].title, "エラー");
    EXPECT_EQ(b[0].icon, "exclamation");
    EXPECT_EQ(b[0].buttons, "ok");
    EXPECT_TRUE(b[0].ok);
    // The second call passed no icon flag, which is recorded as the word none and not as an empty
    // string.
    EXPECT_EQ(b[1].icon, "none");
    EXPECT_EQ(b[1].buttons, "okcancel");
    EXPECT_FALSE(b[1].ok);
}

TEST_F(ScriptedBoxTest, IconsAndTheDefaultTitle) {
    struct Case {
        int flags;
        const char* icon;
    };
    // Question is combined with OKCancel to show that the icon is still recognised when button
    // bits are set in the same flags.
    const Case cases[] = {{mb::OKOnly, "none"},
                          {mb::Critical, "critical"},
                          {mb::Question | mb::OKCancel, "question"},
                          {mb::Exclamation, "exclamation"},
                          {mb::Information, "information"}};
    for (const Case& c : cases) {
        sim().AnswerMsgBox(true);
        MsgBox("DirectXの初期化に失敗しました。", c.flags);
        EXPECT_EQ(sim().Boxes().back().icon, c.icon) << c.flags;
        // No title is passed in this loop, so the program's own name is recorded.
        EXPECT_EQ(sim().Boxes().back().title, "ZorvekQR");
    }
}

TEST_F(ScriptedBoxTest, InputBoxesGiveTheTextTheDefaultOrNothing) {
    // The three answers meet the three calls below in turn: a text, a cancel that gives an empty
    // string, and an OK that gives back the default NoName.
    sim().AnswerInputBox("give-ammo");
    sim().CancelInputBox();
    sim().AcceptInputBox();
    EXPECT_EQ(InputBox("コマンドを入力して下さい。", "コマンド入力"), "give-ammo");
    EXPECT_EQ(InputBox("IDを入力せよ"), "");
    EXPECT_EQ(InputBox("名前", "", "NoName"), "NoName");
    const auto& b = sim().Boxes();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].title, "コマンド入力");
    EXPECT_EQ(b[1].title, "ZorvekQR");  // no title: the program's
    EXPECT_FALSE(b[1].ok);
    EXPECT_EQ(b[2].defaultText, "NoName");
}

TEST_F(ScriptedBoxTest, AnswersOfOneKindAreNotTakenByTheOther) {
    sim().AnswerInputBox("x");
    // The message box finds its own queue empty and stops the run, although an input answer is
    // waiting.
    EXPECT_THROW(MsgBox("m"), SimStop);
    // The failed box must leave the other queue as it was.
    EXPECT_EQ(sim().PendingInputBoxAnswers(), 1u);
}

TEST_F(ScriptedBoxTest, ABoxWithNoAnswerEndsTheRunSayingWhichBox) {
    try {
        MsgBox("ファイルが見つかりません　", mb::Exclamation, "Error");
        // Reached only if the box returned, which would mean the missing answer went unnoticed.
        FAIL();
    } catch (const SimStop& s) {
        EXPECT_EQ(s.reason, SimStop::Reason::NoBoxAnswer);
        EXPECT_NE(s.message.find("msgbox \"ファイルが見つかりません　\" title=\"Error\""), std::string::npos)
            << s.message;
    }
}

// ---- the toolkit's own boxes ----

class InteractiveBoxTest : public zqtest::SimTest {
  protected:
    void SetUp() override {
        // Without this the host would look for a queued answer and stop the run. It has to be set
        // before any box opens.
        sim().SetInteractiveBoxes(true);
        form = CreateWindowHandle(0, 0, 0, 415, 225, kFormFrame);
        Canvas& c = CanvasOf(form);
        // The multiplier scatters the values so that neighbouring pixels differ, and a box that is
        // not fully cleared away shows up in a comparison. The mask keeps the top byte zero.
        for (std::size_t i = 0; i < c.pixels.size(); ++i)
            c.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        SetWindowVisible(form, true);
        DoEvents();
    }
    // Steps of the player, `ms` apart.
    void At(std::uint64_t ms, SimStep s) {
        // Times count from the moment of scheduling, not from the previous step. Two calls with 10
        // and 20 made in a row fire 10 ms apart.
        s.at = sim().Elapsed() + ms;
        sim().Schedule(s);
    }
    void KeyAt(std::uint64_t ms, int key) {
        SimStep s;
        s.kind = SimStep::Kind::KeyTap;
        s.key = key;
        At(ms, s);
    }
    void EventAt(std::uint64_t ms, HostEvent e) {
        SimStep s;
        s.kind = SimStep::Kind::Event;
        s.event = e;
        At(ms, s);
    }
    void TextAt(std::uint64_t ms, const std::string& t) {
        EventAt(ms, HostEvent{HostEvent::Type::TextInput, t, 0, 0, 1, -1});
    }
    HWND form = 0;
};

TEST_F(InteractiveBoxTest, TypingJapaneseWithBackspaceAndEnter) {
    std::vector<std::uint32_t> before = CanvasOf(form).pixels;
    bool inputOnWhileOpen = false;
    // InputBox does not return until it is answered, so only a timer running inside the box's loop
    // can see the state while it is open.
    Timer probe(5);
    probe.OnTimer = [&] { inputOnWhileOpen = inputOnWhileOpen || sim().TextInputActive(); };
    probe.SetEnabled(true);
    // The typed text is added to the default abc. Backspace takes away one whole character, not
    // one byte of its UTF-8 form, and the next step types that character again.
    TextAt(10, "ゾルベク");
    KeyAt(20, vk::Back);
    TextAt(30, "ク");
    KeyAt(40, vk::Return);
    EXPECT_EQ(InputBox("名前を入力して下さい", "", "abc"), "abcゾルベク");
    EXPECT_TRUE(inputOnWhileOpen);
    EXPECT_FALSE(sim().TextInputActive());
    ASSERT_EQ(sim().Boxes().size(), 1u);
    EXPECT_FALSE(sim().Boxes()[0].scripted);
    EXPECT_EQ(sim().Boxes()[0].answerText, "abcゾルベク");
    // The box was shown over the form, and what it covered is back.
    bool differed = false;
    // At least one frame must differ from the first. Otherwise the equal pixels below would also
    // pass for a box that was never drawn.
    for (const SimFrame& f : sim().Frames())
        differed = differed || f.hash != sim().Frames().front().hash;
    EXPECT_TRUE(differed);
    EXPECT_EQ(CanvasOf(form).pixels, before);
    EXPECT_EQ(sim().WindowPixels(), before);
}

TEST_F(InteractiveBoxTest, EscapeCancelsWhateverWasTyped) {
    TextAt(10, "reset");
    KeyAt(20, vk::Escape);
    EXPECT_EQ(InputBox("コマンドを入力して下さい。", "コマンド入力"), "");
    // An empty result can also be an accepted empty text, so the record is what tells a cancel
    // apart.
    EXPECT_FALSE(sim().Boxes().back().ok);
}

TEST_F(InteractiveBoxTest, MessageBoxKeys) {
    struct Case {
        const char* what;
        int flags;
        std::vector<int> keys;
        int expected;
    };
    // OK has the focus when the box opens. Tab and Right move it to Cancel, and Enter or Space
    // presses the focused button. Escape answers Cancel where there is one and OK where OK is
    // alone.
    const Case cases[] = {
        {"Enter on OK", mb::OKCancel, {vk::Return}, IDOK},
        {"Esc is Cancel", mb::OKCancel, {vk::Escape}, IDCANCEL},
        {"Tab to Cancel, Enter", mb::OKCancel, {vk::Tab, vk::Return}, IDCANCEL},
        {"Right to Cancel, Space", mb::OKCancel, {vk::Right, vk::Space}, IDCANCEL},
        {"Esc with OK alone is OK", mb::OKOnly | mb::Exclamation, {vk::Escape}, IDOK},
        {"other keys do nothing", mb::OKCancel, {'Z', vk::Down, vk::Return}, IDOK},
    };
    for (const Case& c : cases) {
        // The first key comes at 10 ms and the second at 20 ms, counted from the start of each
        // case.
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            KeyAt(10 * (i + 1), c.keys[i]);
        EXPECT_EQ(MsgBox("結果を全て削除してよろしいですか？", c.flags, "削除"), c.expected) << c.what;
    }
}

// Finds the focused (default) button by its black rim: a 75 x 23 outline.
bool FindDefaultButton(const SimHost& sim, int& bx, int& by) {
    const int w = sim.WindowWidth(), h = sim.WindowHeight();
    auto black = [&](int x, int y) { return (sim.PixelAt(x, y) & 0xFFFFFF) == 0; };
    // The limits keep the whole outline inside the window: a button at y has its last row at y +
    // 22, and one at x its last column at x + 74.
    for (int y = 0; y + 22 < h; ++y)
        for (int x = 0; x + 74 < w; ++x) {
            bool rim = true;
            for (int i = 0; i < 75 && rim; ++i)
                rim = black(x + i, y) && black(x + i, y + 22);
            for (int i = 0; i < 23 && rim; ++i)
                rim = black(x, y + i) && black(x + 74, y + i);
            // The first match from the top left wins. The output arguments are left alone when
            // nothing matches.
            if (rim) {
                bx = x;
                by = y;
                return true;
            }
        }
    return false;
}

TEST_F(InteractiveBoxTest, ClickingTheButtonsWhereTheyAreDrawn) {
    // Find OK from the picture while the box is open, then click Cancel beside it.
    Timer finder(15);
    bool found = false;
    finder.OnTimer = [&] {
        // Switched off first so that the search and click happen once per box.
        finder.SetEnabled(false);
        int x = 0, y = 0;
        found = FindDefaultButton(sim(), x, y);
        // Steps over the 75 pixel OK button and the 6 pixel gap, then 30 pixels into Cancel. With
        // OK at x = 100, Cancel starts at 181 and the click lands at 211.
        sim().Click(x + 75 + 6 + 30, y + 10);
    };
    finder.SetEnabled(true);
    EXPECT_EQ(MsgBox("結果を全て削除してよろしいですか？", mb::OKCancel, "削除"), IDCANCEL);
    EXPECT_TRUE(found);

    // A press on OK released outside it does nothing; a click on OK answers OK.
    finder.OnTimer = [&] {
        finder.SetEnabled(false);
        int x = 0, y = 0;
        found = FindDefaultButton(sim(), x, y);
        // The events are handled in the order posted: the press inside, the release 40 pixels left
        // and up of the corner, then the full click.
        sim().Post(HostEvent{HostEvent::Type::MouseDown, {}, x + 30, y + 10, 1, -1});
        sim().Post(HostEvent{HostEvent::Type::MouseUp, {}, x - 40, y - 40, 1, -1});
        sim().Click(x + 30, y + 10);
    };
    finder.SetEnabled(true);
    EXPECT_EQ(MsgBox("削除しました。", mb::OKOnly, "削除完了"), IDOK);
    EXPECT_TRUE(found);
}

TEST_F(InteractiveBoxTest, TheWindowClosedUnderABoxEndsTheProgramWithTheFormPutBack) {
    int closes = 0;
    Handlers().onClose = [&] { ++closes; };
    TextAt(10, "abc");
    EventAt(20, HostEvent{HostEvent::Type::Close, {}, 0, 0, 1, -1});
    // A close over a visible form is not a cancel: the exception leaves InputBox and the typed
    // text is dropped.
    EXPECT_THROW(InputBox("コマンドを入力して下さい。"), EndProgram);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(IsWindowVisible(form));
    EXPECT_TRUE(static_cast<bool>(Handlers().onClose));  // the form's handlers are back
    EXPECT_FALSE(sim().TextInputActive());

    // The close hid the form. It must be visible again, since a box without a form treats a close
    // as a cancel.
    SetWindowVisible(form, true);
    EventAt(10, HostEvent{HostEvent::Type::Close, {}, 0, 0, 1, -1});
    EXPECT_THROW(MsgBox("m", mb::OKOnly), EndProgram);
    EXPECT_EQ(closes, 2);
}

TEST_F(InteractiveBoxTest, TimersRunAndTheFormTakesNoClicksWhileABoxIsOpen) {
    // The timer also draws under the box (the middle of the form); that is not lost when it goes.
    Timer t(100);
    int ticks = 0;
    t.OnTimer = [&] {
        ++ticks;
        // Column 204 of 409 and row 100 of 200 lie under the box. Putting back a copy taken when
        // the box opened would lose this pixel.
        CanvasOf(form).Row(100)[204] = 0x00ABCDEF;
        CanvasOf(form).dirty = true;
    };
    t.SetEnabled(true);
    int dbl = 0;
    Handlers().onListDoubleClick = [&](int) { ++dbl; };
    EventAt(10, HostEvent{HostEvent::Type::ListDoubleClick, {}, 0, 0, 1, 0});
    // The timer fires at 100, 200 and so on up to 1000 ms, so the tick due together with the key
    // still counts and makes ten.
    KeyAt(1000, vk::Return);
    MsgBox("m");
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(dbl, 0);
    EXPECT_EQ(sim().PixelAt(204, 100), 0x00ABCDEFu);
}

TEST_F(InteractiveBoxTest, WithNoFormShownTheBoxHasTheWindowToItself) {
    SetWindowVisible(form, false);
    bool shownWhileOpen = false;
    int widthWhileOpen = 0;
    Timer probe(5);
    probe.OnTimer = [&] {
        shownWhileOpen = sim().WindowVisible();
        widthWhileOpen = sim().ClientWidth();
    };
    probe.SetEnabled(true);
    KeyAt(20, vk::Return);
    EXPECT_EQ(
        MsgBox("このゲームはHigh Color(16ビット、約6万色)以上でご利用下さい。", mb::Exclamation, "エラー"),
        IDOK);
    EXPECT_TRUE(shownWhileOpen);
    EXPECT_GT(widthWhileOpen, 0);
    // The form's client area is 409 wide, so a different width shows that the window was sized for
    // the box.
    EXPECT_NE(widthWhileOpen, 409);
    EXPECT_FALSE(sim().WindowVisible());
    EXPECT_EQ(sim().ClientWidth(), 409);  // the form's size is back for when it shows
    EXPECT_EQ(sim().ClientHeight(), 200);

    // Its own close box cancels it.
    EventAt(10, HostEvent{HostEvent::Type::Close, {}, 0, 0, 1, -1});
    EXPECT_EQ(MsgBox("m", mb::OKCancel), IDCANCEL);
}

TEST_F(InteractiveBoxTest, LongTextWrapsInsideTheForm) {
    std::string longText;
    // Fourteen characters forty times over make 560 without a single space, so the wrapping has to
    // break between characters.
    for (int i = 0; i < 40; ++i)
        longText += "予期せぬエラーが発生しました";
    KeyAt(10, vk::Return);
    EXPECT_EQ(MsgBox(longText, mb::Exclamation, "Error"), IDOK);
    EXPECT_EQ(sim().WindowWidth(), 409);  // drawn over the form, not around it
}

}  // namespace
