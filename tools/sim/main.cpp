// zorvek-sim: runs the whole program on the simulated host from a script, headless, and writes what
// it showed and played as a log, one line per event (docs/SIM.md has the format).
//
//   zorvek-sim SCRIPT [--log FILE] [--frames DIR] [--max-time MS]
//
// Exit status: 0 the program ended normally, 1 it ended after an error report, 2 a box opened with no
// answer queued, 3 the time limit was reached, 64 a bad command line or script.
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

// An ending is an error report when the last thing the program showed was a warning or stop box
// (ReportError, the start-up's failure messages) or the runtime's report of an unhandled error.
bool EndedOnErrorReport(const plat::SimHost& sim) {
    const auto& log = sim.Log();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        std::istringstream in(*it);
        std::string time, kind;
        in >> time >> kind;
        if (kind == "end" && it->find(" end run-time error ") != std::string::npos) return true;
        if (kind == "frame" || kind == "inputbox") return false;
        if (kind == "msgbox")
            return it->find(" icon=exclamation ") != std::string::npos ||
                   it->find(" icon=critical ") != std::string::npos;
    }
    return false;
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

    int outcome = kEnded;
    std::string result;
    {
        plat::SimHost sim;
        sim.SetLogFile(log);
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

        if (stop && stop->reason == plat::SimStop::Reason::NoBoxAnswer) {
            outcome = kNoAnswer;
            result = stop->message;
        } else if (stop) {
            outcome = kTimeLimit;
            result =
                stop->message + (script.runToEnd ? " (the most a \"run\" may take; see --max-time)" : "");
        } else if (EndedOnErrorReport(sim)) {
            outcome = kErrorReport;
            result = "ended after an error report (exit " + std::to_string(status) + ")";
        } else {
            result = "ended normally (exit " + std::to_string(status) + ")";
        }
        const char* what[] = {"ended", "error report", "no box answer", "time limit"};
        sim.Record("result", std::string(what[outcome]) + ": " + result);
        if (log != stdout)
            std::printf("zorvek-sim: %s: %s, %zu frames, %llu ms\n", what[outcome], result.c_str(),
                        sim.Frames().size(), static_cast<unsigned long long>(sim.Elapsed()));

        plat::ResetPlatformState();
        plat::SetHost(nullptr);
    }
    if (log != stdout) std::fclose(log);
    return outcome;
}
