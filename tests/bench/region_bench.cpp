// Point-in-region tests, as the collision passes make them: four corners against every wall and
// enemy box, thousands of times a frame in the big mini-game waves.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gdi/Region.h"

using namespace plat;

namespace {
std::vector<HRGN> MakeBoxes(int count) {
    std::vector<HRGN> boxes;
    for (int i = 0; i < count; ++i) {
        int x = (i * 37) % 280, y = (i * 53) % 180;
        POINT p[4] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        boxes.push_back(CreatePolygonRgn(p, 4, WINDING));
    }
    return boxes;
}

void DeleteAll(std::vector<HRGN>& boxes) {
    for (HRGN h : boxes)
        DeleteObject(h);
}
}  // namespace

// Mostly misses, as in a wave: a corner lies in few of the other boxes.
static void BM_PtInRegion_Wave(benchmark::State& state) {
    std::vector<HRGN> boxes = MakeBoxes(static_cast<int>(state.range(0)));
    int x = 0, y = 0;
    for (auto _ : state) {
        int hits = 0;
        for (HRGN h : boxes)
            hits += PtInRegion(h, x, y);
        benchmark::DoNotOptimize(hits);
        x = (x + 7) % 300, y = (y + 3) % 200;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DeleteAll(boxes);
}
BENCHMARK(BM_PtInRegion_Wave)->Arg(4)->Arg(64)->Arg(255);

// Every point inside the bounding box: the full edge test runs each time.
static void BM_PtInRegion_InsideBox(benchmark::State& state) {
    POINT quad[4] = {{10, 20}, {60, 15}, {70, 80}, {5, 70}};
    HRGN h = CreatePolygonRgn(quad, 4, WINDING);
    int x = 10, y = 20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PtInRegion(h, x, y));
        x = x < 60 ? x + 1 : 10;
        y = y < 70 ? y + 1 : 20;
    }
    DeleteObject(h);
}
BENCHMARK(BM_PtInRegion_InsideBox);

// A moving thing's region is deleted and made again after every move.
static void BM_RemakeRegion(benchmark::State& state) {
    HRGN h = 0;
    int x = 0;
    for (auto _ : state) {
        DeleteObject(h);
        POINT p[4] = {{x, 20}, {x + 20, 20}, {x + 20, 40}, {x, 40}};
        h = CreatePolygonRgn(p, 4, WINDING);
        benchmark::DoNotOptimize(h);
        x = (x + 1) % 280;
    }
    DeleteObject(h);
}
BENCHMARK(BM_RemakeRegion);
