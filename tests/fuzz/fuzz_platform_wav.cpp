// The WAV reader on damaged and hostile files: it must refuse or read them, never crash, and what it reads
// must play through the mixer (odd lengths, stereo, extreme rates, looping) without going out of bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "platform/dsound/Mixer.h"
#include "platform/dsound/Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::WavSound w;
    std::string why;
    if (!plat::ParseWav(std::span<const std::uint8_t>(data, size), w, why)) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (w.channels < 1 || w.channels > 2 || w.rate < 100 || w.rate > 100000) std::abort();
    if (w.Frames() == 0 || w.samples.size() != w.Frames() * static_cast<std::size_t>(w.channels))
        std::abort();
    if (w.bufferBits != 8 && w.bufferBits != 16) std::abort();

    auto d = std::make_shared<plat::SoundData>();
    d->rate = w.rate;
    d->channels = w.channels;
    d->frames = w.Frames();
    d->samples = std::move(w.samples);
    plat::Mixer mixer(44100, 2);
    plat::Voice v;
    v.data = d;
    // The last bytes of the file choose how it is played.
    std::uint8_t pick = size ? data[size - 1] : 0;
    v.rate = (pick & 1) ? 100000u : (pick & 2) ? 100u : static_cast<std::uint32_t>(d->rate);
    v.looping = (pick & 4) != 0;
    v.playing = true;
    mixer.AddVoice(&v);
    std::int16_t out[2 * 512];
    for (int i = 0; i < 4; ++i)
        mixer.Mix(out, 512);
    mixer.RemoveVoice(&v);
    return 0;
}
