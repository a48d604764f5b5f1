// The program from its start to its end: the window and its event handlers, the screens from the
// start-up sequence on, and a clean shutdown however the program ends (closed window, End, an
// error report).
#include "window/Program.h"

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "sound/Dx7DSndSupport.h"
#include "window/frmMain.h"
#include "window/frmPic.h"

using namespace plat;

namespace {

// Whatever the way out, nothing of this run is left for the next (tests run the program many times).
void ShutDown() {
    frmMain.Timer1.SetEnabled(false);
    frmMain.Timer2.SetEnabled(false);
    try {
        DeleteRoomRegions();
        ReleaseDirectX();
    } catch (const VbError&) {
        // The program is ending; a release that fails has nothing left to report to.
    }
    BackgroundSurface = {};
    ItemSheetSurface = {};
    PlayerSheetSurface = {};
    EnemySheetSurface = {};
    TextSurface = {};
    frmPic.Destroy();
    frmPic2.Destroy();
    frmMain.Destroy();
    Handlers() = EventHandlers{};
}

}  // namespace

int RunProgram() {
    // A run starts from the window's design, as when the program is started.
    if (frmMain.Loaded()) frmMain.Abandon();
    frmMain.Reset();
    try {
        try {
            frmMain.Load();
            frmMain.RunScreens(Screen::StartUp);
        } catch (const VbError& e) {
            ReportError(e.Number());
        }
    } catch (const EndProgram&) {
        // End, or the window closed in a pump: the program stops where it is.
    } catch (...) {
        // A simulated run stopped from outside: still leave nothing behind.
        ShutDown();
        throw;
    }
    const bool closed = frmMain.Closed();
    ShutDown();
    TheHost().Record("end", closed ? "window closed" : "end");
    return 0;
}
