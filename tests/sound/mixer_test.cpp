// The mixer on its own: levels against volume and pan, resampling, the end of a single play, looping,
// the focus rule and clipping, measured on the mixed output.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/dsound/Mixer.h"
#include "sound_test_util.h"

using namespace plat;

namespace {

// Plays short hand-made sounds through a Mixer and compares the mixed 16-bit output with
// worked-out values. Sound wraps the samples, Playing turns them into a voice with gains and a
// rate, and Mix pulls interleaved frames. The mixer works on the caller's Voice through a pointer,
// so the tests read playing and position from their own variable after mixing, and change its rate
// or looping before.
std::shared_ptr<SoundData> Sound(std::vector<std::int16_t> samples, int channels = 1, int rate = 44100) {
    auto d = std::make_shared<SoundData>();
    d->name = "test";
    d->rate = rate;
    d->channels = channels;
    // Counted before the samples are moved away on the next line. A frame is one sample per
    // channel: 4 samples in 2 channels make 2 frames.
    d->frames = samples.size() / static_cast<std::size_t>(channels);
    d->samples = std::move(samples);
    return d;
}

// The voice starts at the sound's own rate, so with a 44100 Hz sound and mixer one output frame
// uses one source frame. Volume and pan go into the gains here, once; a test that wants another
// speed overwrites rate afterwards.
Voice Playing(std::shared_ptr<SoundData> d, std::int32_t volume = 0, std::int32_t pan = 0) {
    Voice v;
    v.data = d;
    v.rate = static_cast<std::uint32_t>(d->rate);
    PanGains(volume, pan, v.gainLeft, v.gainRight);
    v.playing = true;
    return v;
}

std::vector<std::int16_t> Mix(Mixer& m, int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * m.Channels()));
    m.Mix(out.data(), frames);
    return out;
}

// Compares the signs of neighbouring left samples, which sit at even indexes; zero counts as
// positive. `stereo` must hold at least `frames` frames.
int ZeroCrossings(const std::vector<std::int16_t>& stereo, std::size_t frames) {
    int n = 0;
    for (std::size_t i = 1; i < frames; ++i)
        n += (stereo[2 * i - 2] < 0) != (stereo[2 * i] < 0);
    return n;
}

}  // namespace

TEST(Mixer, LevelsFollowVolumeAndPan) {
    // Hundredths of a decibel of attenuation; pan attenuates only the opposite channel.
    struct Case {
        std::int32_t volume, pan;
        double left, right;
    };
    // A level is 10000 * 10^(hundredths / 2000): -600 gives 5012. Volume and pan add up, so -500
    // with pan -500 leaves 5623 on the left and, at -1000 in all, 3162 on the right.
    const Case cases[] = {
        {0, 0, 10000, 10000},  {-600, 0, 5012, 5012},    {0, -500, 10000, 5623},
        {0, 500, 5623, 10000}, {-500, -500, 5623, 3162}, {0, 10000, 0, 10000},
        {0, -10000, 10000, 0}, {-10000, 0, 0, 0},        {-2000, 0, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        Mixer m(44100, 2);
        Voice v = Playing(Sound(std::vector<std::int16_t>(4410, 10000)), c.volume, c.pan);
        m.AddVoice(&v);
        auto out = Mix(m, 441);
        EXPECT_NEAR(zqsound::Level(out, 0), c.left, 1.0);
        EXPECT_NEAR(zqsound::Level(out, 1), c.right, 1.0);
    }
}

TEST(Mixer, FrequencySetsLengthAndPitch) {
    // A 441 Hz tone of 0.1 s recorded at 44100 Hz, played back at other rates.
    std::vector<std::int16_t> tone(4410);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(
            std::lround(8000 * std::sin(2 * std::numbers::pi * 441.0 * i / 44100.0)));
    struct Case {
        std::uint32_t rate;
        std::size_t frames;  // output frames until it stops
    };
    // The length is 4410 * 44100 / rate: at 100 Hz that is 4410 * 441 = 1944810 frames. The 44100
    // case must stay first, because the later ones compare their crossings with its count.
    const Case cases[] = {{44100, 4410}, {22050, 8820}, {88200, 2205}, {100, 1944810}};
    int crossingsAtOwnRate = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Mixer m(44100, 2);
        Voice v = Playing(Sound(tone));
        v.rate = c.rate;
        m.AddVoice(&v);
        // Stopping one frame short and then mixing two more pins the end to within a frame. The
        // shortest output, 2204 frames at 88200 Hz, still covers the 2200 counted below.
        auto out = Mix(m, static_cast<int>(c.frames - 1));
        EXPECT_TRUE(v.playing) << "ended early";
        Mix(m, 2);
        EXPECT_FALSE(v.playing) << "still playing after its length";
        EXPECT_EQ(v.position, 0u) << "a finished single play is back at the start";
        // Over the first 50 ms: 44 zero crossings at the tone's own rate, half at half the rate, twice at
        // twice.
        int crossings = ZeroCrossings(out, 2200);
        if (c.rate == 44100) crossingsAtOwnRate = crossings;
        if (c.rate == 22050) {
            EXPECT_NEAR(crossings, crossingsAtOwnRate / 2, 1);
        }
        if (c.rate == 88200) {
            EXPECT_NEAR(crossings, crossingsAtOwnRate * 2, 2);
        }
    }
}

TEST(Mixer, ResamplesBetweenFramesAndHoldsTheLastOne) {
    Mixer m(44100, 2);
    Voice v = Playing(Sound({0, 1000, -1000}, 1, 22050));
    m.AddVoice(&v);
    auto out = Mix(m, 8);
    // Each output frame advances half a source frame, so 500 lies midway between 0 and 1000. The
    // last source frame has no successor to blend with, so -1000 is held for its second half
    // before silence.
    const std::int16_t left[] = {0, 500, 1000, 0, -1000, -1000, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], left[i]) << "frame " << i;
}

TEST(Mixer, LoopingWrapsToTheStart) {
    Mixer m(44100, 2);
    Voice v = Playing(Sound({100, 200, 300}));
    v.looping = true;
    m.AddVoice(&v);
    auto out = Mix(m, 7);
    const std::int16_t left[] = {100, 200, 300, 100, 200, 300, 100};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], left[i]) << "frame " << i;
    EXPECT_TRUE(v.playing);
    // The upper 32 bits of position are the source frame: 7 frames over a loop of 3 leave it at
    // frame 1.
    EXPECT_EQ(v.position >> 32, 1u);
}

TEST(Mixer, StereoSoundsKeepTheirSidesAndMonoOutputAveragesThem) {
    Mixer stereo(44100, 2);
    Voice v = Playing(Sound({3000, -1000, 3000, -1000}, 2));
    stereo.AddVoice(&v);
    auto out = Mix(stereo, 2);
    EXPECT_EQ(out, (std::vector<std::int16_t>{3000, -1000, 3000, -1000}));

    Mixer mono(44100, 1);
    Voice w = Playing(Sound({3000, -1000, 3000, -1000}, 2));
    mono.AddVoice(&w);
    // One sample per frame comes out here: (3000 - 1000) / 2 = 1000.
    EXPECT_EQ(Mix(mono, 2), (std::vector<std::int16_t>{1000, 1000}));
}

TEST(Mixer, WithoutFocusOnlyGlobalFocusVoicesSound) {
    Mixer m(44100, 2);
    Voice normal = Playing(Sound(std::vector<std::int16_t>(100, 1000)));
    Voice global = Playing(Sound(std::vector<std::int16_t>(100, 2000)));
    global.globalFocus = true;
    m.AddVoice(&normal);
    m.AddVoice(&global);
    m.SetFocused(false);
    auto out = Mix(m, 10);
    EXPECT_EQ(out[0], 2000);
    // The silenced one plays on unheard, as the platform's muted buffers did.
    EXPECT_EQ(normal.position >> 32, 10u);
    m.SetFocused(true);
    EXPECT_EQ(Mix(m, 1)[0], 3000);
}

TEST(Mixer, LoudSumsClipInsteadOfWrapping) {
    Mixer m(44100, 2);
    std::vector<Voice> voices;
    voices.reserve(4);
    for (std::int16_t level : {30000, 30000, -30000, -30000})
        voices.push_back(Playing(Sound(std::vector<std::int16_t>(8, level))));
    // The addresses are taken only after the vector is filled, since growing it could move the
    // voices away from the mixer's pointers.
    m.AddVoice(&voices[0]);
    m.AddVoice(&voices[1]);
    EXPECT_EQ(Mix(m, 1)[0], 32767);
    // These two still have 7 frames left. If they stayed, the four levels would cancel to 0 and
    // the lower limit would not be reached.
    m.RemoveVoice(&voices[0]);
    m.RemoveVoice(&voices[1]);
    m.AddVoice(&voices[2]);
    m.AddVoice(&voices[3]);
    EXPECT_EQ(Mix(m, 1)[0], -32768);
}

TEST(Mixer, StreamsAreAddedToTheVoices) {
    struct Constant : MixerStream {
        // A stream adds to what the buffers hold, in 16-bit sample units: 1000 + 100 on the left,
        // 1000 - 100 on the right. Assigning instead would wipe out the voice.
        void Render(float* l, float* r, int frames, int) override {
            for (int i = 0; i < frames; ++i)
                l[i] += 100, r[i] -= 100;
        }
    } stream;
    Mixer m(44100, 2);
    Voice v = Playing(Sound(std::vector<std::int16_t>(8, 1000)));
    m.AddVoice(&v);
    m.AddStream(&stream);
    auto out = Mix(m, 2);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1100, 900, 1100, 900}));
}
