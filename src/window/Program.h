// The program as a whole, whatever host it runs on: main starts it on the SDL host, the headless
// runner (tools/sim) on the simulated one.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"
#include "platform/toolkit/Dialogs.h"

// The start-up sequence and everything after it, until the program ends; returns the exit status.
// The host must be installed first.
int RunProgram();

// Runs the program and ends it cleanly however it ends: End unwinds to here, and a run-time error that
// no handler took is shown the way the runtime shows one. Anything else the host throws (a simulated
// run that has to stop) goes on to the caller.
inline int RunProgramGuarded() {
    using namespace plat;
    try {
        return RunProgram();
    } catch (const EndProgram&) {
        TheHost().Record("end", "End");
        return 0;
    } catch (const VbError& e) {
        TheHost().Record("end", "run-time error " + std::to_string(e.Number()));
        try {
            MsgBox("実行時エラー '" + std::to_string(e.Number()) + "':\n\n" + e.what(), mb::Critical);
        } catch (const EndProgram&) {
        } catch (const VbError&) {
        }
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvekqr: %s\n", e.what());
        TheHost().Record("end", std::string("failure: ") + e.what());
        return 1;
    }
}
