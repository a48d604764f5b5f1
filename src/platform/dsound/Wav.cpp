/*
 * Turns the bytes of a RIFF/WAVE file into interleaved 16-bit samples. LoadWavFile() reads the
 * file and passes it to ParseWav(), which finds the format and data chunks, has ReadFormat() check
 * the header and then has Decode() expand the data by its format tag. That order matters: the
 * decoders divide by the channel count and step by the block size without testing them, so a
 * Format has to pass ReadFormat() first. A failure comes back as false with the reason in `why`,
 * and LoadWavFile() puts the path before it and picks the result code.
 */
#include "platform/dsound/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dsound/Result.h"

namespace plat {
namespace {

constexpr std::uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11,
                        kExtensible = 0xFFFE;

// Built from single bytes, so neither the alignment of p nor the machine's byte order matters. The
// caller must know that two bytes are there.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::int16_t S16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(U16(p));
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int16_t Clamp16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

std::int16_t FromFloat(double v) {
    if (!(v == v)) return 0;  // NaN
    // Clamped before scaling, so the conversion to int stays in range. Both ends are symmetric:
    // 1.0 gives 32767 and -1.0 gives -32767.
    return Clamp16(static_cast<int>(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0)));
}

// G.711 expansions to 16 bits.
std::int16_t MuLaw(std::uint8_t u) {
    // The byte is stored inverted. After that the low 4 bits are the mantissa, the next 3 the
    // shift and the top one the sign; the bias 0x84 is added before the shift and taken off after
    // it. 0xFF gives 0, and 0x00 gives 132 - (252 << 7) = -32124.
    u = static_cast<std::uint8_t>(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}
std::int16_t ALaw(std::uint8_t a) {
    // Every other bit is stored inverted. Here a set top bit means positive, the reverse of mu-law
    // above: 0xD5 becomes 0x80 and gives 8, 0x2A becomes 0x7F and gives -(504 << 6) = -32256.
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    // Segment 0 lacks the leading 0x100 but has the same step of 16 as segment 1, so the doubling
    // starts at segment 2. The 8 puts the value in the middle of its step.
    if (seg == 0) {
        t += 8;
    } else {
        t += 0x108;
        if (seg > 1) t <<= seg - 1;
    }
    return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

// The header as ReadFormat() leaves it. For an extensible file, tag is that of the sub-format;
// samplesPerBlock and coefs are filled for MS ADPCM alone.
struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    int blockAlign = 0;
    int bits = 0;
    // MS ADPCM
    int samplesPerBlock = 0;
    std::vector<std::pair<int, int>> coefs;
};

bool ReadFormat(const std::uint8_t* p, std::size_t size, Format& f, std::string& why) {
    // The comma expression stores the reason and then yields false; the refusals below use the
    // same form.
    if (size < 16) return why = "format chunk too short", false;
    f.tag = U16(p);
    f.channels = U16(p + 2);
    f.rate = U32(p + 4);
    f.blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    std::size_t extra = 0;
    const std::uint8_t* ext = nullptr;
    if (size >= 18) {
        // The extension's stated length is cut to what the chunk holds, so the tests of extra
        // below bound the reads through ext. With a 16-byte chunk extra stays 0 and ext null.
        extra = std::min<std::size_t>(U16(p + 16), size - 18);
        ext = p + 18;
    }
    if (f.tag == kExtensible) {
        if (extra < 22) return why = "extensible format without its sub-format", false;
        // Replaces the tag, so the switch below and Decode() work with the real sample format and
        // never meet the extensible one.
        f.tag = U16(ext + 6);  // first field of the sub-format identifier
        if (f.tag != kPcm && f.tag != kFloat) return why = "unsupported extensible sub-format", false;
    }
    if (f.channels < 1 || f.channels > 2) return why = "only mono and stereo are supported", false;
    if (f.rate < 100 || f.rate > 100000) return why = "sample rate out of range", false;
    switch (f.tag) {
        case kPcm:
            if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
                return why = "unsupported PCM sample size", false;
            // Decode() counts frames by blockAlign but steps through the data by bits / 8, so the
            // two must agree or it would read past the data. Stereo 24-bit needs 2 * 24 / 8 = 6.
            if (f.blockAlign != f.channels * f.bits / 8) return why = "PCM block size does not match", false;
            return true;
        case kFloat:
            if (f.bits != 32 && f.bits != 64) return why = "unsupported float sample size", false;
            if (f.blockAlign != f.channels * f.bits / 8)
                return why = "float block size does not match", false;
            return true;
        case kALaw:
        case kMuLaw:
            if (f.bits != 8 || f.blockAlign != f.channels) return why = "bad G.711 layout", false;
            return true;
        case kMsAdpcm: {
            if (f.bits != 4) return why = "MS ADPCM needs 4 bits per sample", false;
            // Each channel's block header takes 7 bytes: one for the predictor number and two each
            // for the delta and two samples.
            if (f.blockAlign < 7 * f.channels) return why = "MS ADPCM block too small", false;
            if (extra < 4) return why = "MS ADPCM without coefficients", false;
            f.samplesPerBlock = U16(ext);
            int count = U16(ext + 2);
            // Each coefficient pair takes 4 bytes after the two counts, so 7 pairs need an
            // extension of at least 32 bytes.
            if (count < 1 || count > 256 || extra < 4 + 4 * static_cast<std::size_t>(count))
                return why = "bad MS ADPCM coefficient table", false;
            for (int i = 0; i < count; ++i)
                f.coefs.emplace_back(S16(ext + 4 + 4 * i), S16(ext + 6 + 4 * i));
            // Two samples per channel come from the block header and two from each byte after it.
            // A mono block of 256 bytes holds at most 249 * 2 + 2 = 500. The lower limit of 2
            // keeps samplesPerBlock - 2 from going negative in the decoder.
            int most = (f.blockAlign - 7 * f.channels) * 2 / f.channels + 2;
            if (f.samplesPerBlock < 2 || f.samplesPerBlock > most)
                return why = "bad MS ADPCM block length", false;
            return true;
        }
        case kImaAdpcm:
            if (f.bits != 4) return why = "IMA ADPCM needs 4 bits per sample", false;
            if (f.blockAlign < 4 * f.channels) return why = "IMA ADPCM block too small", false;
            return true;
        default:
            return why = "unsupported format tag " + std::to_string(f.tag), false;
    }
}

void DecodeMsAdpcm(const Format& f, const std::uint8_t* p, std::size_t size, std::vector<std::int16_t>& out) {
    // Factors in 1/256, looked up by the unsigned nibble. The small codes 0 to 3 and 13 to 15 (-3
    // to -1) shrink delta to about 0.9 of its size, while 8, which stands for -8, triples it.
    static const int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                   768, 614, 512, 409, 307, 230, 230, 230};
    const int ch = f.channels;
    const std::size_t block = static_cast<std::size_t>(f.blockAlign);
    // Goes on while a whole block header fits, so a shorter tail is ignored.
    for (std::size_t at = 0; at + 7 * static_cast<std::size_t>(ch) <= size; at += block) {
        const std::uint8_t* b = p + at;
        std::size_t len = std::min(block, size - at);
        int coef1[2], coef2[2], delta[2], s1[2], s2[2];
        bool bad = false;
        for (int c = 0; c < ch; ++c) {
            // The header is grouped by field, not by channel. In stereo the predictor numbers are
            // at bytes 0 and 1, the deltas at 2 and 4, the newer samples at 6 and 8 and the older
            // ones at 10 and 12.
            std::size_t pred = b[c];
            if (pred >= f.coefs.size())
                bad = true;
            else
                coef1[c] = f.coefs[pred].first, coef2[c] = f.coefs[pred].second;
            delta[c] = S16(b + ch + 2 * c);
            s1[c] = S16(b + 3 * ch + 2 * c);
            s2[c] = S16(b + 5 * ch + 2 * c);
        }
        if (bad) break;  // a damaged block: keep what came before it
        // s2 is the older of the two starting samples, so it goes out first.
        for (int c = 0; c < ch; ++c)
            out.push_back(static_cast<std::int16_t>(s2[c]));
        for (int c = 0; c < ch; ++c)
            out.push_back(static_cast<std::int16_t>(s1[c]));
        // Nibbles follow, high first, channels interleaved; a short last block gives fewer samples.
        std::size_t nibbles =
            std::min<std::size_t>((len - 7 * ch) * 2, static_cast<std::size_t>(f.samplesPerBlock - 2) * ch);
        for (std::size_t n = 0; n < nibbles; ++n) {
            int c = static_cast<int>(n % ch);
            std::uint8_t byte = b[7 * ch + n / 2];
            int nib = (n % 2 == 0) ? byte >> 4 : byte & 0x0F;
            int signedNib = nib >= 8 ? nib - 16 : nib;
            // The coefficients are in 1/256. With 512 and -256, s1 = 100 and s2 = 90 give (51200 -
            // 23040) / 256 = 110, carrying on the slope.
            int predicted = (s1[c] * coef1[c] + s2[c] * coef2[c]) / 256;
            int sample = std::clamp(predicted + signedNib * delta[c], -32768, 32767);
            out.push_back(static_cast<std::int16_t>(sample));
            s2[c] = s1[c];
            s1[c] = sample;
            // Held below overflow; a damaged block can make it grow without end.
            delta[c] = std::clamp((kAdapt[nib] * delta[c]) / 256, 16, 0x7FFFFFFF / 768);
        }
        if (ch == 2 && nibbles % 2) out.pop_back();  // half a frame
    }
}

void DecodeImaAdpcm(const Format& f, const std::uint8_t* p, std::size_t size,
                    std::vector<std::int16_t>& out) {
    static const int kSteps[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // Looked up by the nibble without its sign bit: codes 0 to 3 make the next step a little
    // smaller, 4 to 7 make it larger.
    static const int kIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    const int ch = f.channels;
    const std::size_t block = static_cast<std::size_t>(f.blockAlign);
    for (std::size_t at = 0; at + 4 * static_cast<std::size_t>(ch) <= size; at += block) {
        const std::uint8_t* b = p + at;
        std::size_t len = std::min(block, size - at);
        int pred[2], index[2];
        for (int c = 0; c < ch; ++c) {
            pred[c] = S16(b + 4 * c);
            // The index comes straight from the file, and kSteps has just 89 entries.
            index[c] = std::clamp<int>(b[4 * c + 2], 0, 88);
            out.push_back(static_cast<std::int16_t>(pred[c]));
        }
        // Then groups of 4 bytes (8 samples) per channel in turn, low nibble first.
        std::size_t groups = (len - 4 * ch) / (4 * static_cast<std::size_t>(ch));
        std::size_t base = out.size();
        // Sized ahead because each channel arrives in runs of 8 samples, which have to be spread
        // out to their interleaved places. The first sample of the second stereo group for channel
        // 1 goes to base + 8 * 2 + 1. An incomplete group at the end is left out.
        out.resize(base + groups * 8 * ch);
        for (std::size_t g = 0; g < groups; ++g) {
            for (int c = 0; c < ch; ++c) {
                const std::uint8_t* q = b + 4 * ch + (g * ch + c) * 4;
                for (int k = 0; k < 8; ++k) {
                    int nib = (k % 2 == 0) ? q[k / 2] & 0x0F : q[k / 2] >> 4;
                    int step = kSteps[index[c]];
                    // Shifts stand in for step * (code + 0.5) / 4, with the code taken without its
                    // sign. For step 16 and code 5 that is 2 + 4 + 16 = 22.
                    int diff = step >> 3;
                    if (nib & 1) diff += step >> 2;
                    if (nib & 2) diff += step >> 1;
                    if (nib & 4) diff += step;
                    if (nib & 8) diff = -diff;
                    pred[c] = std::clamp(pred[c] + diff, -32768, 32767);
                    index[c] = std::clamp(index[c] + kIndex[nib & 7], 0, 88);
                    out[base + (g * 8 + static_cast<std::size_t>(k)) * ch + static_cast<std::size_t>(c)] =
                        static_cast<std::int16_t>(pred[c]);
                }
            }
        }
    }
}

bool Decode(const Format& f, const std::uint8_t* p, std::size_t size, WavSound& out, std::string& why) {
    out.rate = static_cast<int>(f.rate);
    out.channels = f.channels;
    out.fileFormatTag = f.tag;
    // Only 8-bit PCM counts its positions in 8-bit samples; the decoded samples are 16-bit either
    // way.
    out.bufferBits = (f.tag == kPcm && f.bits == 8) ? 8 : 16;
    auto& s = out.samples;
    s.clear();
    const std::size_t bytesPer = static_cast<std::size_t>(f.bits / 8);
    switch (f.tag) {
        case kPcm:
        case kFloat: {
            // Divides first to keep whole frames only: 10 bytes of 16-bit stereo make 10 / 4 = 2
            // frames, or 4 samples.
            std::size_t count =
                size / static_cast<std::size_t>(f.blockAlign) * static_cast<std::size_t>(f.channels);
            s.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* q = p + i * bytesPer;
                if (f.tag == kFloat) {
                    double v;
                    if (f.bits == 32) {
                        float fv;
                        std::uint32_t u = U32(q);
                        // Copies the bit pattern; a cast would convert the integer's value
                        // instead.
                        std::memcpy(&fv, &u, 4);
                        v = fv;
                    } else {
                        std::uint64_t u = U32(q) | (static_cast<std::uint64_t>(U32(q + 4)) << 32);
                        std::memcpy(&v, &u, 8);
                    }
                    s[i] = FromFloat(v);
                } else if (f.bits == 8) {
                    // 8-bit samples are unsigned with silence at 128, so 0 gives -32768 and 255
                    // gives 32512.
                    s[i] = static_cast<std::int16_t>((q[0] - 128) * 256);
                } else {
                    // The top 16 bits of wider samples.
                    s[i] = S16(q + bytesPer - 2);
                }
            }
            break;
        }
        case kALaw:
        case kMuLaw:
            // One byte per sample; dividing and multiplying again drops an odd last byte in
            // stereo.
            s.resize(size / static_cast<std::size_t>(f.channels) * static_cast<std::size_t>(f.channels));
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] = f.tag == kALaw ? ALaw(p[i]) : MuLaw(p[i]);
            break;
        case kMsAdpcm:
            DecodeMsAdpcm(f, p, size, s);
            break;
        case kImaAdpcm:
            DecodeImaAdpcm(f, p, size, s);
            break;
    }
    if (out.Frames() == 0) return why = "no sound data", false;
    return true;
}

}  // namespace

// Walks the chunks from byte 12, after the RIFF header, and keeps the first format chunk and the
// first data chunk. Decoding waits until the walk is over, so the two may come in either order,
// and other chunks are skipped.
bool ParseWav(std::span<const std::uint8_t> bytes, WavSound& out, std::string& why) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return why = "not a RIFF WAVE file", false;
    // The RIFF size is often wrong in files from the wild; the chunks themselves are what count.
    const std::uint8_t* fmt = nullptr;
    std::size_t fmtSize = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    while (at + 8 <= n) {
        std::size_t size = U32(p + at + 4);
        std::size_t body = at + 8;
        // Can't wrap below zero, as the loop condition has made sure that the 8-byte chunk header
        // fits.
        std::size_t left = n - body;
        if (std::memcmp(p + at, "fmt ", 4) == 0 && !fmt) {
            if (size > left) return why = "format chunk runs past the end", false;
            fmt = p + body;
            fmtSize = size;
        } else if (std::memcmp(p + at, "data", 4) == 0 && !data) {
            // A data chunk cut short (or with a streaming writer's placeholder size) keeps what is there.
            data = p + body;
            dataSize = std::min(size, left);
        }
        // Stops before the next position is worked out, so an oversized length never moves `at`
        // beyond the file.
        if (size >= left) break;
        // Chunks are padded to an even length: one with its body at 20 and a size of 5 is followed
        // by the next at 26.
        at = body + size + (size & 1);
    }
    if (!fmt) return why = "no format chunk", false;
    if (!data) return why = "no data chunk", false;
    Format f;
    if (!ReadFormat(fmt, fmtSize, f, why)) return false;
    return Decode(f, data, dataSize, out, why);
}

std::int32_t LoadWavFile(const std::string& path, WavSound& out, std::string& why) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::error_code ec;
    std::ifstream in;
    // With an error code this test returns false instead of throwing, and it keeps out folders,
    // which some systems let a stream open.
    if (std::filesystem::is_regular_file(native, ec)) in.open(native, std::ios::binary);
    if (!in.is_open()) {
        why = "cannot open " + native;
        return E_FILENOTFOUND;
    }
    // The extra parentheses keep this from being read as a function declaration. These iterators
    // take raw characters, so bytes that look like white space are kept.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot read " + native;
        return E_FILENOTFOUND;
    }
    if (!ParseWav(bytes, out, why)) {
        why = native + ": " + why;
        return DSERR_BADFORMAT;
    }
    return 0;
}

}  // namespace plat
