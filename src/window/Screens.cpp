// The top-level loop of screens. Each screen runs from here and, instead of calling the next one,
// names it; a game that ends calls Form_Load, which unwinds back here. So the call depth after the
// hundredth game is what it was after the first. A screen that ends by going to another one calls
// HandOver (or OpeningLoop, Form_Load) as its last step; RunScreen below says what each one runs.
#include "game/StoryAction.h"
#include "game/ZorvekMdl.h"
#include "platform/runtime/Errors.h"
#include "window/frmMain.h"

using namespace plat;

void FrmMain::Form_Load() {
    HandOver(Screen::StartUp);
}

void FrmMain::OpeningLoop() {
    HandOver(Screen::Title);
}

void FrmMain::HandOver(Screen next) {
    if (runningScreens_) throw ScreenHandOver{next};
    RunScreens(next);
}

void FrmMain::RunScreens(Screen first) {
    runningScreens_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{runningScreens_};
    Screen screen = first;
    while (screen != Screen::None) {
        try {
            screen = RunScreen(screen);
        } catch (const ScreenHandOver& h) {
            screen = h.next;
        }
    }
}

Screen FrmMain::RunScreen(Screen screen) {
    try {
        switch (screen) {
            case Screen::None:
                return Screen::None;
            case Screen::StartUp:
                StartUp();
                return Screen::Title;
            case Screen::Title:
                TitleLoop();
                return next_;
            case Screen::NewGame:
                PaintText();
                StartStoryGame();
                // A story ends the program or restarts it; should it ever come back, so does this.
                return Screen::StartUp;
            case Screen::WaitSetting:
                // Its ways out hand over to the title or end the program.
                ChangeWait();
                return Screen::Title;
            case Screen::Ranking:
                // It leaves through the title (a hand-over) or the close (the end of the program).
                Ranking();
                return Screen::None;
            case Screen::MiniGameMenu:
                return MiniGameScreen();
            case Screen::ResultsMenu:
                return ResultsScreen();
        }
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
    return Screen::None;
}
