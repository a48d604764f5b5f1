/*
 * Adds up all playing voices and streams in two float buffers, left and right, and turns the sums
 * into clipped 16-bit output. Mix() holds the lock for the whole pass: it clears the buffers, has
 * MixVoice() resample each playing voice into them, lets the streams add theirs, and rounds last.
 * A voice's position and playing flag are written back after each pass, so the next one continues
 * from there. The lists hold plain pointers that the mixer doesn't own, and adding or removing
 * takes no lock here, so the caller must hold it.
 */
#include "platform/dsound/Mixer.h"

#include <algorithm>
#include <cmath>

namespace plat {

float AttenuationToGain(std::int32_t hundredthsOfDb) {
    // -10000 is DirectSound's silence, not merely -100 dB.
    if (hundredthsOfDb <= -10000) return 0.0f;
    if (hundredthsOfDb >= 0) return 1.0f;
    // Hundredths of a decibel, 20 dB to a factor of ten: -2000 gives 0.1, -600 about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

void PanGains(std::int32_t volume, std::int32_t pan, float& left, float& right) {
    float g = AttenuationToGain(volume);
    // A positive pan is negated because attenuations are negative: volume 0 with pan 1000 leaves
    // right at 1 and takes left to about 0.316.
    left = g * (pan > 0 ? AttenuationToGain(-pan) : 1.0f);
    right = g * (pan < 0 ? AttenuationToGain(pan) : 1.0f);
}

Mixer::Mixer(int rate, int channels) : rate_(rate), channels_(channels) {}

void Mixer::AddVoice(Voice* v) {
    voices_.push_back(v);
}
void Mixer::RemoveVoice(Voice* v) {
    std::erase(voices_, v);
}
void Mixer::AddStream(MixerStream* s) {
    streams_.push_back(s);
}
void Mixer::RemoveStream(MixerStream* s) {
    std::erase(streams_, s);
}

void Mixer::MixVoice(Voice& v, int frames, bool audible) {
    const SoundData& d = *v.data;
    const std::uint64_t end = static_cast<std::uint64_t>(d.frames) << 32;
    if (end == 0 || v.rate == 0) {
        // Must come before the division below, since a rate of 0 would make step 0.
        v.playing = false;
        return;
    }
    // Sound frames per output frame in 32.32 fixed point: 22050 into 44100 gives 0x80000000, half
    // a frame.
    const std::uint64_t step = (static_cast<std::uint64_t>(v.rate) << 32) / static_cast<std::uint64_t>(rate_);
    const std::int16_t* s = d.samples.data();
    const std::size_t last = d.frames - 1;
    const float gl = v.gainLeft, gr = v.gainRight;
    audible = audible && (gl > 0.0f || gr > 0.0f);
    std::uint64_t pos = v.position;
    int i = 0;
    while (i < frames) {
        // Frames until the sound runs out from here; no end test inside the run.
        const std::uint64_t toEnd = (end - pos + step - 1) / step;
        // toEnd is rounded up: 2.5 frames left at a step of 1 still fill 3 output frames. The
        // subtraction is unsigned, so pos must not lie beyond end.
        const int run =
            static_cast<int>(std::min<std::uint64_t>(toEnd, static_cast<std::uint64_t>(frames - i)));
        if (audible) {
            float* L = left_.data() + i;
            float* R = right_.data() + i;
            std::uint64_t p = pos;
            for (int k = 0; k < run; ++k, p += step) {
                std::size_t a = static_cast<std::size_t>(p >> 32);
                // Between the last frame and the first when looping; a single play holds its last frame.
                std::size_t b = a < last ? a + 1 : (v.looping ? 0 : a);
                // The top 24 bits of the fraction: all a float holds, and a cheap signed conversion.
                float t =
                    static_cast<float>(static_cast<std::int32_t>((p >> 8) & 0xFFFFFF)) * (1.0f / 16777216.0f);
                if (d.channels == 2) {
                    float l0 = s[2 * a], r0 = s[2 * a + 1];
                    L[k] += (l0 + (s[2 * b] - l0) * t) * gl;
                    R[k] += (r0 + (s[2 * b + 1] - r0) * t) * gr;
                } else {
                    float m0 = s[a];
                    float m = m0 + (s[b] - m0) * t;
                    L[k] += m * gl;
                    R[k] += m * gr;
                }
            }
        }
        // Moves on for silent voices too, so a sound that regains the focus is heard where it
        // would have been by then.
        pos += step * static_cast<std::uint64_t>(run);
        i += run;
        if (pos >= end) {
            if (v.looping) {
                // The remainder keeps the overshoot, so the loop's timing doesn't drift, even when
                // one step is longer than the sound.
                pos %= end;
            } else {
                // A single play that has ended stops with its position back at the start.
                v.playing = false;
                pos = 0;
                break;
            }
        }
    }
    v.position = pos;
}

void Mixer::Mix(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    // The buffers only grow, so memory is allocated only for a request larger than any before.
    if (left_.size() < static_cast<std::size_t>(frames)) {
        left_.resize(static_cast<std::size_t>(frames));
        right_.resize(static_cast<std::size_t>(frames));
    }
    std::fill_n(left_.begin(), frames, 0.0f);
    std::fill_n(right_.begin(), frames, 0.0f);
    const bool focused = Focused();
    for (Voice* v : voices_)
        if (v->playing && v->data) MixVoice(*v, frames, focused || v->globalFocus);
    for (MixerStream* s : streams_)
        s->Render(left_.data(), right_.data(), frames, rate_);
    auto clip = [](float x) {
        x = std::clamp(x, -32768.0f, 32767.0f);
        // The cast cuts toward zero, so adding half first rounds: 2.5 becomes 3 and -2.5 becomes
        // -3.
        return static_cast<std::int16_t>(x < 0 ? x - 0.5f : x + 0.5f);
    };
    if (channels_ == 2) {
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = clip(left_[i]);
            out[2 * i + 1] = clip(right_[i]);
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            // Averaged, so equal full-scale sides don't clip; every output channel gets the same
            // value.
            float m = (left_[i] + right_[i]) * 0.5f;
            for (int c = 0; c < channels_; ++c)
                out[i * channels_ + c] = clip(m);
        }
    }
}

}  // namespace plat
