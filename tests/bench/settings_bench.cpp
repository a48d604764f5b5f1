// Reading a setting from a large settings file (50 MB: the game's sections and a million keys of
// another program beside them), once it has been read, and just after another program changed it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/settings/Settings.h"

namespace {

namespace fs = std::filesystem;

// Builds the file on the first call and returns the same path afterwards, so both benchmarks share
// one copy, in a directory named after the process ID.
const std::string& LargeFile() {
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / ("zq-settings-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Static because the atexit handler cannot capture; being constructed before the handler
        // is registered, it is still alive when the handler runs.
        static const fs::path removeAtExit = dir;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removeAtExit, ec);
        });
        const std::string p = (dir / "settings.ini").string();
        std::ofstream out(p, std::ios::binary);
        out << "[zorvekqr/setting]\nclearqr=True\n\n[zorvekqr/settings]\nwait=30\n\n[other/big]\n";
        const std::string value(40, 'v');
        // The last line, key999999, takes 9 + 1 + 40 + 1 = 51 bytes, so a million lines come to
        // about 50.9 MB.
        for (int i = 0; i < 1000000; ++i)
            out << "key" << i << '=' << value << '\n';
        return p;
    }();
    return path;
}

void BM_SettingsReadUnchangedLargeFile(benchmark::State& state) {
    plat::SettingsStore store(LargeFile());
    // This first Get runs outside the timed loop, which keeps the initial load out of the result.
    benchmark::DoNotOptimize(store.Get("ZorvekQR", "Settings", "Wait", "30"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Get("ZorvekQR", "Settings", "Wait", "30"));
    state.counters["bytes"] = static_cast<double>(fs::file_size(LargeFile()));
}
BENCHMARK(BM_SettingsReadUnchangedLargeFile);

void BM_SettingsReadChangedLargeFile(benchmark::State& state) {
    plat::SettingsStore store(LargeFile());
    for (auto _ : state) {
        state.PauseTiming();
        // Only the timestamp moves, taken afresh from the clock on each pass; the contents stay
        // the same.
        fs::last_write_time(LargeFile(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.Get("ZorvekQR", "Settings", "Wait", "30"));
    }
}
BENCHMARK(BM_SettingsReadChangedLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
