// The WAV reader: every sample format it takes, the files it must refuse, and how it survives damage.
#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <iterator>

#include "platform/dsound/Result.h"
#include "platform/dsound/Wav.h"
#include "sound_test_util.h"
#include "support/paths.h"

using namespace plat;
using namespace zqsound;

namespace {

WavSound Parse(const Bytes& b) {
    WavSound w;
    std::string why;
    EXPECT_TRUE(ParseWav(b, w, why)) << why;
    return w;
}

std::string Refusal(const Bytes& b) {
    WavSound w;
    std::string why;
    EXPECT_FALSE(ParseWav(b, w, why));
    return why;
}

std::string Fixture(const std::string& name) {
    return zqtest::SourceDir() + "/tests/sound/fixtures/" + name;
}

}  // namespace

TEST(WavReader, PcmSampleSizesBecomeSixteenBit) {
    // 8-bit is unsigned around 128; wider samples keep their top 16 bits.
    struct Case {
        const char* name;
        unsigned tag, bits;
        Bytes data;
        std::vector<std::int16_t> expected;
        int bufferBits;
    };
    const Case cases[] = {
        {"8-bit", 1, 8, {0x80, 0xFF, 0x00, 0xC0}, {0, 127 * 256, -32768, 64 * 256}, 8},
        {"16-bit", 1, 16, Pcm16({0, 32767, -32768, -2}), {0, 32767, -32768, -2}, 16},
        {"24-bit", 1, 24, {0x00, 0x34, 0x12, 0x00, 0x00, 0x80}, {0x1234, -32768}, 16},
        {"32-bit", 1, 32, {0, 0, 0x34, 0x12, 0, 0, 0, 0x80}, {0x1234, -32768}, 16},
        {"float", 3, 32, {0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0x20, 0x41}, {16384, -32767, 32767}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavSound w = Parse(Wav(c.tag, 1, 11025, c.bits, c.data));
        EXPECT_EQ(w.rate, 11025);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bufferBits, c.bufferBits);
        EXPECT_EQ(w.samples, c.expected);
    }
}

TEST(WavReader, StereoFramesAndOddChunksAreWalked) {
    // An unknown chunk of odd size (with its pad byte) before the data.
    Bytes file = Wav(1, 2, 44100, 16, Pcm16({1, -1, 2, -2}));
    Bytes junk = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    auto dataAt = std::search(file.begin(), file.end(), std::begin("data"), std::end("data") - 1);
    file.insert(dataAt, junk.begin(), junk.end());
    file.push_back(7);  // stray byte after the data: ignored
    WavSound w = Parse(file);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.Frames(), 2u);
    EXPECT_EQ(w.samples, (std::vector<std::int16_t>{1, -1, 2, -2}));
}

TEST(WavReader, ExtensibleHeaderWithPcmInside) {
    Bytes extra;
    Put16(extra, 16);     // valid bits
    Put32(extra, 0x3);    // channel mask
    Put16(extra, 1);      // sub-format: PCM ...
    extra.resize(22, 0);  // ... and the rest of its identifier
    WavSound w = Parse(Wav(0xFFFE, 2, 22050, 16, Pcm16({5, 6}), 4, extra));
    EXPECT_EQ(w.samples, (std::vector<std::int16_t>{5, 6}));
}

TEST(WavReader, DataCutShortKeepsWhatIsThere) {
    // Streaming writers leave a placeholder size; a truncated download ends mid-chunk.
    Bytes b = Wav(1, 1, 8000, 16, Pcm16({1, 2, 3, 4}));
    b.pop_back();  // cuts the last sample in half
    EXPECT_EQ(Parse(b).samples, (std::vector<std::int16_t>{1, 2, 3}));
}

TEST(WavReader, RefusesWhatDirectSoundCouldNotTake) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes noFmt = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const Case cases[] = {
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"empty", Bytes{}},
        {"no chunks", noFmt},
        {"six channels", Wav(1, 6, 22050, 16, Pcm16({0, 0, 0, 0, 0, 0}))},
        {"no channels", Wav(1, 0, 22050, 16, Pcm16({0}), 2)},
        {"rate too low", Wav(1, 1, 50, 16, Pcm16({0}))},
        {"rate too high", Wav(1, 1, 200000, 16, Pcm16({0}))},
        {"12-bit PCM", Wav(1, 1, 22050, 12, Pcm16({0}), 2)},
        {"block size lies", Wav(1, 2, 22050, 16, Pcm16({0, 0}), 3)},
        {"unknown tag", Wav(0x55, 1, 22050, 16, Pcm16({0}))},
        {"no samples", Wav(1, 1, 22050, 16, {})},
        {"ADPCM without table", Wav(2, 1, 22050, 4, Bytes(64, 0), 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Refusal(c.file).empty());
    }
}

TEST(WavReader, MissingAndDamagedFilesHaveTheirOwnResults) {
    WavSound w;
    std::string why;
    EXPECT_EQ(LoadWavFile("/nonexistent/gun.wav", w, why), E_FILENOTFOUND);
    EXPECT_EQ(LoadWavFile(zqtest::SourceDir(), w, why), E_FILENOTFOUND) << "a folder is not a file";
    EXPECT_EQ(ErrorNumberOf(E_FILENOTFOUND), 53);
    // Backslashes are folder separators, as the game writes its paths.
    std::string path = Fixture("alaw.wav");
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_EQ(LoadWavFile(path, w, why), 0) << why;
    std::filesystem::path bad =
        std::filesystem::temp_directory_path() / ("zq_h4_bad_" + std::to_string(::getpid()) + ".wav");
    WriteFile(bad, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
    EXPECT_EQ(LoadWavFile(bad.string(), w, why), DSERR_BADFORMAT);
    EXPECT_NE(why.find(bad.filename().string()), std::string::npos) << why;
    std::filesystem::remove(bad);
}

// The compressed forms, against an independent decoder's output of the same files. The fixtures are 80 ms
// of a 440 Hz tone beside noise at 8000 Hz, encoded with FFmpeg (-c:a adpcm_ms, adpcm_ima_wav, pcm_alaw,
// pcm_mulaw) and decoded again by it to raw 16-bit (-f s16le) as the .s16 files.
TEST(WavReader, CompressedFormsMatchAReferenceDecoder) {
    struct Case {
        const char* name;
        int channels;
        int tolerance;  // IMA: the reference rounds its steps more finely than the classic decoder
    };
    const Case cases[] = {{"ms_adpcm_mono", 1, 0},
                          {"ms_adpcm_stereo", 2, 0},
                          {"ima_adpcm_mono", 1, 16},
                          {"ima_adpcm_stereo", 2, 16},
                          {"alaw", 1, 0},
                          {"mulaw", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavSound w;
        std::string why;
        ASSERT_EQ(LoadWavFile(Fixture(std::string(c.name) + ".wav"), w, why), 0) << why;
        std::ifstream in(Fixture(std::string(c.name) + ".s16"), std::ios::binary);
        Bytes raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(w.samples.size() * 2, raw.size());
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.rate, 8000);
        int worst = 0;
        for (std::size_t i = 0; i < w.samples.size(); ++i) {
            int ref = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
            worst = std::max(worst, std::abs(ref - w.samples[i]));
        }
        EXPECT_LE(worst, c.tolerance);
    }
}
