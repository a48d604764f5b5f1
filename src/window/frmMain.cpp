// frmMain: the window's design (controls and their properties) and its closing.
#include "window/frmMain.h"

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "window/frmMain_GameEvents.h"
#include "window/frmPic.h"

using namespace plat;

FrmMain& frmMain = *new FrmMain();

namespace {
// Between test runs the platform drops every window: the forms start again from their design.
const bool kResetHook = [] {
    OnPlatformReset([] {
        frmMain.Abandon();
        frmMain.Reset();
        frmPic.Abandon();
        frmPic2.Abandon();
    });
    return true;
}();

// The window's text colour (the health value printed on it).
constexpr COLORREF kFormText = kRed;
}  // namespace

FrmMain::FrmMain()
    : Form(6225, 3375),
      picMain(0, 0, 4560, 3060),
      lstItem(4650, 1680, 1485, 1320),
      Label3(4680, 840, 735, 165, "残り弾数"),
      lblGunLimit(4650, 1080, 1485, 255),
      Label2(4680, 1440, 495, 150, "ITEM:"),
      imgBack(5040, 3120, 1020, 960),
      imgItem(120, 3120, 4800, 2055) {
    AddControl(picMain);
    AddControl(Label3);
    AddControl(lblGunLimit);
    AddControl(Label2);
    AddControl(lstItem);
    AddControl(imgBack);
    AddControl(imgItem);
    Reset();
}

void FrmMain::Reset() {
    SetWidth(6225);
    SetHeight(3375);
    SetCaption("ZorvekQR");
    SetBackColor(kBlack);
    SetForeColor(kFormText);
    SetCurrentX(0);
    SetCurrentY(0);
    Font() = plat::kFormFont;  // "ＭＳ Ｐゴシック" 9 pt: the panel's labels and list are laid out for it

    picMain.SetBackColor(kBlack);
    picMain.SetForeColor(kWhite);
    picMain.Font() = plat::Font{};  // "ＭＳ Ｐゴシック" 9.75 pt, Shift-JIS
    picMain.SetCurrentX(0);
    picMain.SetCurrentY(0);
    picMain.SetVisible(true);

    lstItem.Clear();
    lstItem.SetFont(Font());
    lstItem.SetBackColor(kBlack);
    lstItem.SetForeColor(kWhite);
    lstItem.SetVisible(true);
    lstItem.OnDblClick = [] { lstItem_DblClick(); };

    for (Label* l : {&Label3, &lblGunLimit, &Label2}) {
        l->SetFont(Font());
        l->SetBackColor(kBlack);
        l->SetForeColor(kWhite);
        l->SetVisible(true);
    }
    lblGunLimit.SetCaption("");
    lblGunLimit.SetBorderStyle(vbFixedSingle);

    imgBack.SetVisible(false);
    imgBack.SetPicture(Picture{});
    imgItem.SetVisible(false);
    imgItem.SetPicture(Picture{});

    Timer1.SetEnabled(false);
    Timer1.SetInterval(10000);
    Timer1.OnTimer = [] { Timer1_Timer(); };
    Timer2.SetEnabled(false);
    Timer2.SetInterval(100);
    Timer2.OnTimer = [] { Timer2_Timer(); };

    RankingRunning = kFalse;
    MenuCursor = 0;
    TextLines = {};
    closed_ = false;
}

void FrmMain::Loading() {
    // The built-in item sheet and the icon come with the window.
    imgItem.SetPicture(LoadBuiltInPicture("imgItem.png"));
    SetIcon(LoadBuiltInPicture("icon.png"));
    // The window's events, as the pump delivers them.
    EventHandlers& h = Handlers();
    h.onClose = [] { frmMain.CloseRequested(); };
    h.onListDoubleClick = [](int index) { frmMain.lstItem.DoubleClickEntry(index); };
    h.onMouse = [](int type, int x, int y, int button) { frmMain.RouteMouse(type, x, y, button); };
}

void FrmMain::QueryUnload(int& cancel, int unloadMode) {
    try {
        Form_QueryUnload(cancel, unloadMode);
    } catch (const VbError& e) {
        ReportError(e.Number());
    }
    closed_ = true;
}

void FrmMain::Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {
    MenuRunning = kFalse;
    RankingRunning = kFalse;
    GameRunning = kFalse;
    AppAlive = kFalse;
    DeleteRoomRegions();
    if (DDraw) ReleaseDirectX();
    // The close goes ahead: the cancel flag is never set.
}

void FrmMain::CloseWindow() {
    if (closed_) return;
    int cancel = 0;
    QueryUnload(cancel, vbFormCode);
    Hide();
}
