// The lock's movie: decoding one picture and scaling it to the play area, and putting a picture on
// the window's canvas. The game sleeps 3500 ms while the movie plays; both must stay far below the
// 50 ms a picture of a 20-per-second movie may take.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/mci/Mci.h"
#include "platform/mci/MovieDecoder.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "support/paths.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {
std::string Movie() {
    return zqtest::SourceDir() + "/data/zrvm01.avi";
}
}  // namespace

// Every picture of the movie decoded and scaled to 300 x 200; the time is per picture.
static void BM_MovieDecodePerPicture(benchmark::State& state) {
    MCIERROR error = 0;
    auto movie = mci::MovieDecoder::Open(Movie(), error);
    if (!movie) {
        state.SkipWithError("the movie does not open");
        return;
    }
    std::int64_t pictures = 0;
    for (auto _ : state) {
        movie->Start(0, 300, 200, nullptr);
        // Asked for at each picture's own time, every picture is handed out.
        for (std::int64_t t = 0; !movie->Drained(); t += 10) {
            std::int64_t next = 0;
            if (movie->TakeDue(t, next, 5000)) ++pictures;
        }
        movie->Stop();
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_MovieDecodePerPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole play as the lock terminal runs it on the simulated host: open, place, play, the 3500 ms
// sleep with every picture put on the canvas and shown, stop and close.
static void BM_MoviePlayedDuringTheSleep(benchmark::State& state) {
    zqtest::ScopedSimHost sim;
    const HWND form = CreateWindowHandle(0, 0, 0, 417, 228, kFormFrame);
    const HWND pic = CreateWindowHandle(form, 0, 0, 304, 204, Frame{2, 2, 2, 2});
    SetWindowVisible(form, true);
    const std::string open =
        "open \"" + Movie() + "\" alias avi01 parent " + std::to_string(pic) + " style child wait";
    for (auto _ : state) {
        mciSendString(open, nullptr, 0, 0);
        mciSendString("put avi01 window at 0 0 300 200 wait", nullptr, 0, 0);
        mciSendString("play avi01", nullptr, 0, 0);
        Sleep(3500);
        mciSendString("stop avi01 wait", nullptr, 0, 0);
        mciSendString("close avi01 wait", nullptr, 0, 0);
    }
}
BENCHMARK(BM_MoviePlayedDuringTheSleep)->Unit(benchmark::kMillisecond)->UseRealTime();
