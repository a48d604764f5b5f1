// The mixer's cost for one 10 ms block of the device (441 frames at 44100 Hz) with 16 voices sounding:
// mono and stereo sounds, all resampled from their own rates, panned and attenuated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/dsound/Mixer.h"

namespace {

void BM_MixSixteenVoices(benchmark::State& state) {
    plat::Mixer mixer(44100, 2);
    std::vector<std::shared_ptr<plat::SoundData>> sounds;
    for (int channels : {1, 2}) {
        auto d = std::make_shared<plat::SoundData>();
        d->rate = 22050;
        d->channels = channels;
        d->frames = 22050;
        d->samples.resize(d->frames * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < d->samples.size(); ++i)
            d->samples[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.05));
        sounds.push_back(d);
    }
    std::vector<plat::Voice> voices(16);
    for (int i = 0; i < 16; ++i) {
        plat::Voice& v = voices[static_cast<std::size_t>(i)];
        v.data = sounds[static_cast<std::size_t>(i % 2)];
        v.rate = 11025u + 2000u * static_cast<std::uint32_t>(i);
        plat::PanGains(-100 * i, 600 * (i - 8), v.gainLeft, v.gainRight);
        v.looping = true;  // keeps every voice sounding however long the benchmark runs
        v.playing = true;
        mixer.AddVoice(&v);
    }
    std::vector<std::int16_t> out(441 * 2);
    for (auto _ : state) {
        mixer.Mix(out.data(), 441);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 441 * 16);
}
BENCHMARK(BM_MixSixteenVoices);

}  // namespace
