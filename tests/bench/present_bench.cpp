// The real host's showing of the window's canvas (SdlHost::Present and PresentPart on SDL's dummy
// video driver, so only this process's work is timed, not the X server's), against a plain copy of
// the canvas's bytes.
//
// The canvas is the story's window, 411 x 203. Between two presents the argument's part of it
// changes: 0 nothing, 1 one 42 x 40 sprite, 2 the whole 300 x 200 play area, 3 every pixel.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/SdlHost.h"

using namespace plat;

namespace {

constexpr int kW = 411, kH = 203;

struct ChangeRect {
    int x, y, w, h;
};
const ChangeRect kChanges[] = {{0, 0, 0, 0}, {120, 80, 42, 40}, {2, 2, 300, 200}, {0, 0, kW, kH}};

// A shown window with a canvas of fixed noise, and the change of the benchmark's argument.
struct Scene {
    explicit Scene(benchmark::State& state) : change(kChanges[state.range(0)]) {
        host.SetWindowClientSize(kW, kH);
        host.ShowWindow(true);
        for (std::size_t i = 0; i < canvas.size(); ++i)
            canvas[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        host.Present(canvas.data(), kW, kH, kW);
    }
    void Change() {
        ++shade;
        for (int y = change.y; y < change.y + change.h; ++y)
            for (int x = change.x; x < change.x + change.w; ++x)
                canvas[static_cast<std::size_t>(y) * kW + x] ^= 0x010101u * (shade & 1 ? 1 : 2);
    }
    struct DummyVideo {
        DummyVideo() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    } video;  // before the host starts SDL
    SdlHost host;
    std::vector<std::uint32_t> canvas = std::vector<std::uint32_t>(static_cast<std::size_t>(kW) * kH);
    const ChangeRect change;
    std::uint32_t shade = 0;
};

void BM_SdlHostPresent(benchmark::State& state) {
    Scene scene(state);
    for (auto _ : state) {
        scene.Change();
        scene.host.Present(scene.canvas.data(), kW, kH, kW);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SdlHostPresent)->DenseRange(0, 3);

// The same, told which part changed, as a frame shown 1:1 tells it: only that part is copied.
void BM_SdlHostPresentPart(benchmark::State& state) {
    Scene scene(state);
    const ChangeRect& c = scene.change;
    for (auto _ : state) {
        scene.Change();
        scene.host.PresentPart(scene.canvas.data(), kW, kH, kW, c.x, c.y, c.w, c.h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SdlHostPresentPart)->DenseRange(0, 3);

// The same change drawn, then the whole canvas copied once with memcpy: what showing it should cost.
void BM_CanvasChangeAndMemcpy(benchmark::State& state) {
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(kW) * kH, 1), copy(canvas.size());
    const ChangeRect c = kChanges[state.range(0)];
    std::uint32_t shade = 0;
    for (auto _ : state) {
        ++shade;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
                canvas[static_cast<std::size_t>(y) * kW + x] ^= 0x010101u * (shade & 1 ? 1 : 2);
        std::memcpy(copy.data(), canvas.data(), canvas.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CanvasChangeAndMemcpy)->DenseRange(0, 3);

}  // namespace
