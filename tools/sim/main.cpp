// zorvek-sim: runs the whole program on the simulated host from a script, headless, and writes what
// it showed and played as a log, one line per event (docs/SIM.md has the format).
//
//   zorvek-sim SCRIPT [--log FILE] [--frames DIR] [--max-time MS]
//
// Exit status: 0 the program ended normally, 1 it ended after an error report, 2 a box opened with no
// answer queued, 3 the time limit was reached, 64 a bad command line or script. Ended by SIGINT, SIGTERM
// or SIGHUP, it still unwinds the run (no temporary folder is left) and then dies of that signal.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/SimHost.h"
#include "platform/runtime/System.h"
#include "window/Program.h"

namespace {

enum Outcome { kEnded = 0, kErrorReport = 1, kNoAnswer = 2, kTimeLimit = 3, kUsage = 64 };

constexpr std::uint64_t kDefaultMaxTime = 3'600'000;  // an hour of virtual time for "run"

int Usage() {
    std::fputs("usage: zorvek-sim SCRIPT [--log FILE] [--frames DIR] [--max-time MS]\n", stderr);
    return kUsage;
}

volatile std::sig_atomic_t g_signal = 0;
extern "C" void OnSignal(int sig) {
    g_signal = sig;
    plat::InterruptSimRuns();
}

}  // namespace

int main(int argc, char** argv) {
    std::string scriptPath, logPath, frameDir;
    std::uint64_t maxTime = kDefaultMaxTime;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--log" || a == "--frames" || a == "--max-time") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "--log") logPath = v;
            if (a == "--frames") frameDir = v;
            if (a == "--max-time") {
                char* end = nullptr;
                maxTime = std::strtoull(v.c_str(), &end, 10);
                if (!end || *end) return Usage();
            }
        } else if (!a.empty() && a[0] != '-' && scriptPath.empty()) {
            scriptPath = a;
        } else {
            return Usage();
        }
    }
    if (scriptPath.empty()) return Usage();

    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zorvek-sim: cannot read %s\n", scriptPath.c_str());
        return kUsage;
    }
    std::stringstream text;
    text << in.rdbuf();
    plat::SimScript script;
    try {
        script = plat::ParseSimScript(text.str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvek-sim: %s:%s\n", scriptPath.c_str(), e.what());
        return kUsage;
    }

    std::FILE* log = stdout;
    if (!logPath.empty()) {
        log = std::fopen(logPath.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "zorvek-sim: cannot write %s\n", logPath.c_str());
            return kUsage;
        }
    }
    if (!frameDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(frameDir, ec);
        if (ec) {
            std::fprintf(stderr, "zorvek-sim: cannot make %s\n", frameDir.c_str());
            return kUsage;
        }
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);

    int outcome = kEnded;
    std::string result;
    {
        plat::SimHost sim;
        sim.SetLogFile(log);
        // The log goes to its file or standard output as it is made; nothing of it is kept.
        sim.SetKeepRecords(false);
        plat::SimErrorReportWatch watch;
        sim.onLine = [&watch](const std::string& line) { watch.See(line); };
        if (!frameDir.empty()) sim.SetFrameDir(frameDir);
        sim.Load(script);
        if (script.runToEnd) sim.SetTimeLimit(maxTime);
        plat::ResetPlatformState();
        plat::SetHost(&sim);

        int status = 0;
        std::optional<plat::SimStop> stop;
        try {
            status = RunProgramGuarded();
        } catch (const plat::SimStop& s) {
            stop = s;
        }
        // A stop the program caught and went on from still decides the run.
        if (!stop && sim.LastStop()) stop = sim.LastStop();

        const bool interrupted = stop && stop->reason == plat::SimStop::Reason::Interrupted;
        if (interrupted) {
            // Only the clean-up: the host's destructor takes its temporary folder away.
        } else if (stop && stop->reason == plat::SimStop::Reason::NoBoxAnswer) {
            outcome = kNoAnswer;
            result = stop->message;
        } else if (stop) {
            outcome = kTimeLimit;
            result =
                stop->message + (script.runToEnd ? " (the most a \"run\" may take; see --max-time)" : "");
        } else if (watch.EndedOnErrorReport()) {
            outcome = kErrorReport;
            result = "ended after an error report (exit " + std::to_string(status) + ")";
        } else {
            result = "ended normally (exit " + std::to_string(status) + ")";
        }
        if (!interrupted) {
            const char* what[] = {"ended", "error report", "no box answer", "time limit"};
            sim.Record("result", std::string(what[outcome]) + ": " + result);
            if (log != stdout)
                std::printf("zorvek-sim: %s: %s, %llu frames, %llu ms\n", what[outcome], result.c_str(),
                            static_cast<unsigned long long>(sim.FrameCount()),
                            static_cast<unsigned long long>(sim.Elapsed()));
        }

        plat::ResetPlatformState();
        plat::SetHost(nullptr);
    }
    if (log != stdout) std::fclose(log);
    if (g_signal != 0) {
        // Die of the signal, as the caller expects of a process it ended.
        std::signal(g_signal, SIG_DFL);
        std::raise(g_signal);
    }
    return outcome;
}
