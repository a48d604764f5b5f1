// frmMain: the game window, its controls and its screens.
//
// The one visible window of the program: the play area picMain (DirectDraw presents into its
// 300 x 200 client area), and the side panel with the ammunition count and the inventory list.
// Layout (twips, relative to the client area; 15 twips to a pixel):
//
//   picMain      0,    0     4560 x 3060   picture box, border, client area 300 x 200
//   Label3       4680, 840   735 x 165     "残り弾数"
//   lblGunLimit  4650, 1080  1485 x 255    ammunition count, fixed single border
//   Label2       4680, 1440  495 x 150     "ITEM:"
//   lstItem      4650, 1680  1485 x 1320   the inventory
//   imgBack      5040, 3120  hidden        the current background picture
//   imgItem      120,  3120  hidden        the built-in item sheet (320 x 137)
//
// The labels and the list have the form's font, the 9-point gothic their boxes were sized for
// (Label2 is 10 pixels tall, Label3 11); picMain has its own, 9.75 pt.
//
// The window is 6225 x 3375 twips outside on the title (415 x 225 pixels, client area 409 x 200,
// which the side panel fills exactly). Its own drawing (health gauge and its value) persists.
//
// Screens hand over without nesting: calling OpeningLoop() or Form_Load() from inside a running
// screen or game abandons it and unwinds to the program's top-level loop, which then runs the
// title or the start-up sequence afresh (Screens.cpp). So the call depth stays the same however
// many games are played.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Form.h"

// The screens the top-level loop can run next.
enum class Screen {
    None,          // the window is closing: the program ends
    StartUp,       // the start-up sequence, then the title
    Title,         // the title menu
    NewGame,       // the opening text, then a story game
    WaitSetting,   // W on the title
    Ranking,       // Ranking on the title
    MiniGameMenu,  // M on the title, once the story is cleared
    ResultsMenu,   // Results on the mini-game menu
};

// Thrown to leave the running screen or game for the next one; only the top-level loop catches it.
// Not a std::exception, so no handler of the game takes it for a failure.
struct ScreenHandOver {
    Screen next;
};

class FrmMain : public plat::Form {
  public:
    FrmMain();

    // ---- controls ----
    plat::PictureBox picMain;
    plat::ListBox lstItem;
    plat::Label Label3;
    plat::Label lblGunLimit;
    plat::Label Label2;
    plat::Image imgBack;
    plat::Image imgItem;
    plat::Timer Timer1;  // 10000 ms, off: ambient noises during the story
    plat::Timer Timer2;  // 100 ms, off: hit-spark animation

    // ---- members ----
    std::int16_t RankingRunning = 0;        // flag: the ranking screen may go on
    std::uint8_t MenuCursor = 0;            // title item: 1 Game start, 2 Ranking, 3 Exit
    std::array<std::string, 11> TextLines;  // the opening text, or the credit lines in 0..6

    // ---- start-up, restart and shutdown ----
    // The start-up sequence; returns when the title loop returns (the window is closing). Called
    // from inside a game or screen (the restart after a game), it unwinds to the top-level loop,
    // which runs it again from its first step.
    void Form_Load();
    // The content warning.
    void PaintLogo();
    // The window's closing handler: clears every run flag, deletes the room's regions, releases
    // DirectX. Never cancels.
    void Form_QueryUnload(int& cancel, int unloadMode);

    // ---- title ----
    // The title menu. Called from inside another screen, it unwinds to the top-level loop, which
    // then shows the title.
    void OpeningLoop();
    void PaintMenu();
    void PaintFlowText();  // the idle credits
    void PaintText();      // the opening story from "opening.dat"

    // ---- wait setting and ranking ----
    void ChangeWait();  // W on the title: the frame wait, stored as "Settings"/"Wait"
    void Ranking();     // the three fastest clears

    // ---- mini-game and results menus ----
    // Called from inside another screen, these unwind to the top-level loop, which then shows them.
    void MiniGame();
    void ResultsMenu();
    // Draws the mini-game menu's items with `position` selected, and presents it.
    void PaintMiniGameMenu(std::uint8_t position);

    // Closes the window from the program (Unload): Form_QueryUnload, then the window goes.
    void CloseWindow();
    // The window has been closed (by the player or the program).
    bool Closed() const { return closed_; }

    // ---- the top-level loop ----
    // Runs screens from `first` until the window closes. Failures that reach it are reported
    // (ReportError), which ends the program.
    void RunScreens(Screen first);
    // Leaves whatever runs now for `next` (unwinding to RunScreens); outside RunScreens, runs it.
    void HandOver(Screen next);
    bool RunningScreens() const { return runningScreens_; }
    // Where the title loop went (None when it returned because the window closes).
    Screen ChosenScreen() const { return next_; }

    // ---- toolkit side ----
    void QueryUnload(int& cancel, int unloadMode) override;
    // Puts the form back in its design state (run-time state of an earlier run dropped).
    void Reset();

  protected:
    void Loading() override;

  private:
    void StartUp();
    void TitleLoop();
    Screen RunScreen(Screen screen);
    Screen MiniGameScreen();
    Screen ResultsScreen();

    bool closed_ = false;
    bool runningScreens_ = false;
    Screen next_ = Screen::None;
};

// The one game window. It lives for the whole process (never destroyed, so no timer or window of
// it outlives the platform at exit).
extern FrmMain& frmMain;

// The author's name in the credits.
extern const char* const kAuthorName;
// The author's web address, on the secret screen of the ending.
extern const char* const kAuthorUrl;
