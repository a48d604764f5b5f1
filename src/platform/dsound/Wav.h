// The WAV reader behind the sound buffers. It reads a RIFF/WAVE file into 16-bit samples, mono or stereo,
// at the file's own rate. Read: PCM 8-bit unsigned, 16, 24 and 32-bit signed, 32 and 64-bit float,
// A-law, mu-law, Microsoft ADPCM and IMA ADPCM, plain or in the extensible header.
// Anything else, or a damaged file, is refused with a reason; the reader never trusts a size field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

struct WavSound {
    int rate = 0;      // samples per second, 100..100000
    int channels = 0;  // 1 or 2
    // Bits of the buffer the sound lands in: 8 for 8-bit PCM files, else 16 (what the position
    // in bytes is counted in).
    int bufferBits = 16;
    std::uint16_t fileFormatTag = 0;    // the format tag of the file (1 PCM, 2 MS ADPCM, ...)
    std::vector<std::int16_t> samples;  // interleaved, channels per frame
    std::size_t Frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    int BlockAlign() const { return channels * bufferBits / 8; }
};

// Parses a whole WAV file. False (with `why` set) for anything it cannot read; `out` is then unspecified.
bool ParseWav(std::span<const std::uint8_t> bytes, WavSound& out, std::string& why);

// Reads the file at `path` (backslashes are taken as folder separators). Returns E_FILENOTFOUND when the
// file is missing or cannot be opened, DSERR_BADFORMAT when it is not a WAV we read, else 0.
std::int32_t LoadWavFile(const std::string& path, WavSound& out, std::string& why);

}  // namespace plat
