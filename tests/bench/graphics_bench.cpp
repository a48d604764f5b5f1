// One typical frame of the game's drawing, against plain memory copies of the same bytes.
//
// A frame: the 300 x 200 background copied into BackBuffer, 20 keyed 20 x 20 sprites, 5 keyed
// stretches of a 20 x 20 cell to 35 x 35 and one line of text; then (Present variants) the copy into
// the picture box on the window's canvas and the host's showing of the canvas. The display depth is
// the benchmark's argument.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Font.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

struct Scene {
    explicit Scene(int bits) {
        sim->SetDisplay(SimHost::DisplayOf(bits));
        form = CreateWindowHandle(0, 100, 80, 421, 250, kFormFrame);
        SetWindowVisible(form, true);
        pic = CreateWindowHandle(form, 0, 0, 304, 204, Frame{2, 2, 2, 2});
        InitDirectDraw(pic, 300, 200, 0, 8);
        background = CreateOffscreenSurface(300, 200, 0);
        sheet = CreateOffscreenSurface(320, 137, 0);
        const PixelView bg = background.View(), sh = sheet.View();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                bg.SetRaw(x, y, bg.RawOf(RGB(x, y, x ^ y)));
        for (int y = 0; y < 137; ++y)
            for (int x = 0; x < 320; ++x)  // a transparent ring around each 20 x 20 cell
                sh.SetRaw(x, y, (x % 20 < 3 || y % 20 < 3) ? 0 : sh.RawOf(RGB(200, x, y)));
        SetSourceColorKey(sheet, 0);
        font.sizePt = 10;
        BackBuffer.SetFont(font);
        BackBuffer.SetForeColor(0xFFFFFF);
    }
    ~Scene() {
        TerminateDirectDraw();
        WindowClipper = nullptr;
    }

    void Draw() {
        BltFastClipped(BackBuffer, 0, 0, 300, 200, 300, 200, background, 0, 0, 0, 0, 0);
        for (int i = 0; i < 20; ++i)
            BltFastRect(BackBuffer, (i * 37) % 270, (i * 53) % 170, 20, 20, sheet, 20 * (i % 16),
                        20 * (i % 6), -1);
        for (int i = 0; i < 5; ++i)
            BltStretch(BackBuffer, 30 + 50 * i, 40, 35, 35, sheet, 20 * i, 20, 20, 20, -1);
        BackBuffer.DrawText(0, 0, "LEVEL 12  残り弾数 30", 0);
    }

    zqtest::ScopedSimHost sim;
    HWND form = 0, pic = 0;
    DirectDrawSurface7 background, sheet;
    Font font;
};

void BM_FrameDrawing(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameDrawing)->Arg(32)->Arg(16);

void BM_FrameDrawingAndPresent(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.Draw();
        PresentSurface(BackBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameDrawingAndPresent)->Arg(32)->Arg(16);

// The host's part of a present: SimHost copies and hashes the whole 415 x 225 canvas. Taken away
// from the present variants it leaves the copy of the frame into the canvas.
void BM_HostShowsTheCanvas(benchmark::State& state) {
    Scene scene(32);
    for (auto _ : state) {
        CanvasOf(scene.form).dirty = true;
        FlushCanvas();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HostShowsTheCanvas);

// The bytes the frame's drawing writes, copied with memcpy: the background, the sprites, the
// stretched cells (32-bit pixels).
void BM_MemcpyOfTheFramesBytes(benchmark::State& state) {
    const std::size_t bytes = (300 * 200 + 20 * 20 * 20 + 5 * 35 * 35) * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOfTheFramesBytes);

void BM_MemcpyOfOneFrame(benchmark::State& state) {
    const std::size_t bytes = 300 * 200 * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfOneFrame);

}  // namespace
