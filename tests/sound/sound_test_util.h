// Small helpers for the sound tests: WAV and MIDI files built in memory, and level measures of mixed output.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zqsound {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A RIFF/WAVE file of one format chunk and one data chunk.
inline Bytes Wav(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, const Bytes& data,
                 unsigned blockAlign = 0, const Bytes& extra = {}) {
    if (!blockAlign) blockAlign = channels * bits / 8;
    Bytes fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, bits);
    if (!extra.empty()) {
        Put16(fmt, static_cast<unsigned>(extra.size()));
        fmt.insert(fmt.end(), extra.begin(), extra.end());
    }
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, static_cast<std::uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

// 16-bit PCM from samples (interleaved).
inline Bytes Pcm16(const std::vector<std::int16_t>& samples) {
    Bytes d;
    for (std::int16_t s : samples)
        Put16(d, static_cast<std::uint16_t>(s));
    return d;
}

// A constant mono 16-bit sound of `frames` frames at `rate`: a flat level is easy to measure after mixing.
inline Bytes FlatWav(std::int16_t level, std::size_t frames, std::uint32_t rate = 22050) {
    return Wav(1, 1, rate, 16, Pcm16(std::vector<std::int16_t>(frames, level)));
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Mean absolute level of one channel (0 left, 1 right) of interleaved stereo.
inline double Level(const std::vector<std::int16_t>& stereo, int channel, std::size_t from = 0,
                    std::size_t to = SIZE_MAX) {
    std::size_t frames = stereo.size() / 2;
    to = std::min(to, frames);
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += std::abs(stereo[2 * i + static_cast<std::size_t>(channel)]);
    return sum / static_cast<double>(to - from);
}

// ---- standard MIDI files ----

inline void PutBe32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void PutVar(Bytes& b, std::uint32_t v) {
    std::uint8_t tmp[4];
    int n = 0;
    do {
        tmp[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--)
        b.push_back(static_cast<std::uint8_t>(tmp[n] | (n ? 0x80 : 0)));
}

// One track's events: delta time then the raw bytes of the event.
struct TrackBuilder {
    Bytes bytes;
    TrackBuilder& At(std::uint32_t delta, std::initializer_list<std::uint8_t> event) {
        PutVar(bytes, delta);
        bytes.insert(bytes.end(), event);
        return *this;
    }
    TrackBuilder& Tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
        return At(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsPerQuarter >> 16),
                          static_cast<std::uint8_t>(microsPerQuarter >> 8),
                          static_cast<std::uint8_t>(microsPerQuarter)});
    }
    TrackBuilder& End(std::uint32_t delta) { return At(delta, {0xFF, 0x2F, 0x00}); }
};

inline Bytes Smf(int format, int division, const std::vector<TrackBuilder>& tracks) {
    Bytes b;
    PutTag(b, "MThd");
    PutBe32(b, 6);
    b.push_back(0), b.push_back(static_cast<std::uint8_t>(format));
    b.push_back(0), b.push_back(static_cast<std::uint8_t>(tracks.size()));
    b.push_back(static_cast<std::uint8_t>(division >> 8)), b.push_back(static_cast<std::uint8_t>(division));
    for (const TrackBuilder& t : tracks) {
        PutTag(b, "MTrk");
        PutBe32(b, static_cast<std::uint32_t>(t.bytes.size()));
        b.insert(b.end(), t.bytes.begin(), t.bytes.end());
    }
    return b;
}

// One quarter-note middle C per beat for `beats` beats at `bpm` (division 96), on a piano.
inline Bytes Melody(int beats, double bpm) {
    TrackBuilder t;
    t.Tempo(0, static_cast<std::uint32_t>(std::lround(60000000.0 / bpm)));
    t.At(0, {0xC0, 0x00});
    for (int i = 0; i < beats; ++i) {
        t.At(0, {0x90, 60, 100});
        t.At(96, {0x80, 60, 0});
    }
    t.End(0);
    return Smf(0, 96, {t});
}

}  // namespace zqsound
