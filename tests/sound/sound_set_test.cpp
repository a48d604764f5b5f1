// DirectSound set-up and sound sets on the simulated host: the round robin, what every play sets, release,
// loops, the wave format, failures, and the levels that come out of the mixer.
#include <gtest/gtest.h>

#include "support/error_of.h"

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/dsound/AudioDevice.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "sound/Dx7DSndSupport.h"
#include "sound_test_util.h"
#include "support/sim_fixture.h"

using namespace plat;
using namespace zqsound;
namespace fs = std::filesystem;

namespace {

// Loads flat, constant-level sounds as sets of one or more copies, plays them on a simulated host
// and reads the result back from buffer states, the play log and the mixed samples. Because the
// input level is constant, an expected output level is plain arithmetic on volume, pan and the
// number of sounds heard. The sets play through the shared DirectSound object, which must exist
// for loading but not for playing what is already loaded. Output is pulled in frames at 44100 a
// second, and nothing advances between pulls.
constexpr std::int16_t kTrue = -1, kFalse = 0;

// Starts each test with DirectSound made at the normal level and an empty folder of its own.
class SoundSetTest : public zqtest::SimTest {
  protected:
    void SetUp() override {
        sim().SetAudioFollowsClock(false);  // the test pulls the mix itself
        dir_ = fs::temp_directory_path() / ("zq_h4_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        hWnd_ = CreateWindowHandle(0, 0, 0, 200, 150, kFormFrame);
        ASSERT_EQ(InitDirectSound(hWnd_, DSSCL_NORMAL), kTrue);
    }
    // Some tests have already released DirectSound when this runs, so a second release has to do
    // no harm.
    void TearDown() override {
        ReleaseDirectSound();
        fs::remove_all(dir_);
    }

    // A flat mono sound written to the test folder.
    std::string File(const std::string& name, const Bytes& wav) {
        fs::path p = dir_ / name;
        WriteFile(p, wav);
        return p.string();
    }
    // By default one second of sound at level 10000. Samples are 16-bit mono, so buffer positions,
    // which count bytes, run from 0 to 44100.
    std::string Flat(const std::string& name, std::int16_t level = 10000, std::size_t frames = 22050,
                     std::uint32_t rate = 22050) {
        return File(name, FlatWav(level, frames, rate));
    }
    // Starts from -1, so a failed call can't pass for 0, the status of a stopped buffer.
    static std::int32_t Status(const SoundSet& s, int i) {
        std::int32_t st = -1;
        EXPECT_EQ(s.Buffers[static_cast<std::size_t>(i)]->GetStatus(&st), DS_OK);
        return st;
    }
    // The position is in bytes, not frames; -1 marks a call that set nothing.
    static std::int32_t Position(const SoundSet& s, int i) {
        std::int32_t pos = -1;
        EXPECT_EQ(s.Buffers[static_cast<std::size_t>(i)]->GetCurrentPosition(&pos), DS_OK);
        return pos;
    }
    std::vector<std::int16_t> Pull(int frames) { return sim().PullAudio(frames); }

    fs::path dir_;
    HWND hWnd_ = 0;
};

using zqtest::ErrorOf;

}  // namespace

TEST_F(SoundSetTest, InitSetsTheDefaultWaveFormat) {
    EXPECT_NE(DSound, nullptr);
    EXPECT_EQ(DSound->CooperativeLevel(), DSSCL_NORMAL);
    EXPECT_EQ(WaveFormat.formatTag, 1);
    EXPECT_EQ(WaveFormat.channels, 2);
    EXPECT_EQ(WaveFormat.samplesPerSec, 22050u);
    EXPECT_EQ(WaveFormat.bitsPerSample, 8);
    // Two channels of one byte each make a 2-byte frame, and 22050 of those a second make 44100
    // bytes.
    EXPECT_EQ(WaveFormat.blockAlign, 2);
    EXPECT_EQ(WaveFormat.avgBytesPerSec, 44100u);
    EXPECT_TRUE(sim().AudioOpen());
}

TEST_F(SoundSetTest, ThreeCopiesPlayRoundRobinFromCopyOne) {
    SoundSet s = LoadSoundSet(Flat("gun.wav"), 3);
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.Current, 0);
    // A play first steps Current to (Current + 1) % Count and then starts that copy, so a new set
    // begins with copy 1 and reaches copy 0 on the third play.
    const int expected[] = {1, 2, 0, 1, 2};
    for (int k = 0; k < 5; ++k) {
        PlaySoundSet(s);
        EXPECT_EQ(s.Current, expected[k]) << "play " << k + 1;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Status(s, i), DSBSTATUS_PLAYING) << "copy " << i;
    // The copies share the sound but each has its own position: the sixth play restarts copy 0 only.
    Pull(882);  // 441 frames of the 22050 Hz sound, two bytes each
    PlaySoundSet(s);
    // Only copy 0 went back to the start. The other two keep the 882 bytes they had played, which
    // they could not if the copies shared one position.
    EXPECT_EQ(Position(s, 0), 0);
    EXPECT_EQ(Position(s, 1), 882);
    EXPECT_EQ(Position(s, 2), 882);
    EXPECT_EQ(sim().Records("sound").size(), 6u);
    // The log holds the values passed to the play, so the sound's own rate appears as freq=0.
    EXPECT_EQ(sim().Records("sound")[0], "gun.wav vol=0 pan=0 freq=0");
}

// With one copy the round robin always lands on copy 0, so a new play has to stop and rewind a
// buffer that may still be sounding.
TEST_F(SoundSetTest, OneCopyIsCutOffAndRestartedByTheNextPlay) {
    SoundSet s = LoadSoundSet(Flat("menu.wav"), 1);
    PlaySoundSet(s);
    Pull(4410);  // 0.1 s in: 2205 frames of a 22050 Hz sound, two bytes each
    EXPECT_EQ(Position(s, 0), 4410);
    PlaySoundSet(s);
    EXPECT_EQ(Status(s, 0), DSBSTATUS_PLAYING);
    EXPECT_EQ(Position(s, 0), 0) << "restarted from the beginning";
    // A play that has run out needs no rewinding: it is back at the start and silent.
    Pull(44100 * 2);
    // Two seconds were pulled from a one-second sound, so it has ended by itself.
    EXPECT_EQ(Status(s, 0), 0);
    EXPECT_EQ(Position(s, 0), 0);
    PlaySoundSet(s);
    EXPECT_EQ(Status(s, 0), DSBSTATUS_PLAYING);
}

TEST_F(SoundSetTest, EveryPlaySetsVolumePanAndFrequencyAgain) {
    // The file's rate is 11025, unlike the 22050 asked for next, so the two can be told apart when
    // 0 is passed later.
    SoundSet s = LoadSoundSet(Flat("dm.wav", 10000, 22050, 11025), 1);
    PlaySoundSetEx(s, 0, 0, 22050);
    std::int32_t v, p, f;
    s.Buffers[0]->GetFrequency(&f);
    EXPECT_EQ(f, 22050);
    PlaySoundSetEx(s, -500, -500, 0);
    s.Buffers[0]->GetVolume(&v);
    s.Buffers[0]->GetPan(&p);
    s.Buffers[0]->GetFrequency(&f);
    EXPECT_EQ(v, -500);
    EXPECT_EQ(p, -500);
    EXPECT_EQ(f, 11025) << "0 is the sound's own rate";
    // -5 dB on both sides, and the right side 5 dB further down: a little to the left.
    auto out = Pull(441);
    // Volume and pan are hundredths of a decibel. -500 leaves a factor of 0.562, about 5623 of
    // 10000. The negative pan takes another 500 off the right side only, leaving about 3162.
    EXPECT_NEAR(Level(out, 0), 10000 * std::pow(10.0, -500 / 2000.0), 2);
    EXPECT_NEAR(Level(out, 1), 10000 * std::pow(10.0, -1000 / 2000.0), 2);
    // The plain play keeps them; the plain PlaySoundSet puts them back to full, centre, own rate.
    PlaySoundSetPlain(s);
    out = Pull(441);
    EXPECT_NEAR(Level(out, 1), 10000 * std::pow(10.0, -1000 / 2000.0), 2);
    PlaySoundSet(s);
    out = Pull(441);
    EXPECT_NEAR(Level(out, 0), 10000, 2);
    EXPECT_NEAR(Level(out, 1), 10000, 2);
    auto log = sim().Records("sound");
    // All four plays are logged, the plain one included; entry 1 is the second call.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "dm.wav vol=-500 pan=-500 freq=0");
}

TEST_F(SoundSetTest, PanToOneSideSilencesTheOther) {
    SoundSet s = LoadSoundSet(Flat("ban.wav"), 2);
    // The first play takes copy 1 and the second copy 0, so each copy keeps its own pan while both
    // sound together.
    PlaySoundSetEx(s, 0, 10000, 0);
    PlaySoundSetEx(s, 0, -10000, 0);
    // Copy 1 only on the right and copy 0 only on the left, each at full level.
    auto out = Pull(441);
    // Had either copy been heard on both sides, the levels would add up to more than 10000.
    EXPECT_NEAR(Level(out, 0), 10000, 1);
    EXPECT_NEAR(Level(out, 1), 10000, 1);
    // Stopping reaches every copy in the set and rewinds it as well.
    StopSoundSet(s);
    EXPECT_EQ(Status(s, 0), 0);
    EXPECT_EQ(Status(s, 1), 0);
    EXPECT_EQ(Position(s, 0), 0);
    EXPECT_EQ(Level(Pull(441), 0), 0);
}

TEST_F(SoundSetTest, ReleaseKeepsTheCountsAndIsHarmlessTwice) {
    SoundSet never;
    EXPECT_NO_THROW(ReleaseSoundSet(never));
    // A set that was never loaded has Count 0, and stepping the round robin divides by Count.
    EXPECT_EQ(ErrorOf([&] { PlaySoundSet(never); }), err::DivisionByZero);

    SoundSet s = LoadSoundSet(Flat("crash1.wav"), 2);
    PlaySoundSet(s);
    ReleaseSoundSet(s);
    // Count and Current survive the release. That is why playing a released set gets past the
    // division and fails on the missing buffer instead, with a different error from a set never
    // loaded.
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(s.Current, 1);
    EXPECT_EQ(s.Buffers[0], nullptr);
    EXPECT_EQ(s.Buffers[1], nullptr);
    EXPECT_NO_THROW(ReleaseSoundSet(s));
    EXPECT_EQ(ErrorOf([&] { PlaySoundSet(s); }), err::ObjectMissing);
    EXPECT_EQ(ErrorOf([&] { StopSoundSet(s); }), err::ObjectMissing);
    // A released copy is gone from the mix even if it was sounding.
    EXPECT_EQ(Level(Pull(441), 0), 0);
}

TEST_F(SoundSetTest, SetsOutliveDirectSoundUntilReleased) {
    SoundSet s = LoadSoundSet(Flat("crash2.wav"), 1);
    ReleaseDirectSound();
    EXPECT_EQ(DSound, nullptr);
    // The buffers keep the device open by themselves; clearing the global DSound stops new loads,
    // not sets already made.
    PlaySoundSet(s);
    EXPECT_NEAR(Level(Pull(441), 0), 10000, 1);
    ReleaseSoundSet(s);
    // The order matters here: the device stays open after ReleaseDirectSound and closes only when
    // the set lets go of its buffer.
    EXPECT_FALSE(sim().AudioOpen()) << "the device closes with its last buffer";
}

TEST_F(SoundSetTest, LoopOnlyForASetOfOneCopy) {
    SoundSet two = LoadSoundSet(Flat("a.wav"), 2);
    // Both loop calls do nothing for a set of two copies, and they raise no error either.
    LoopSoundSet(two);
    LoopSoundSetEx(two, -500, 0, 0);
    EXPECT_EQ(Status(two, 0), 0);
    EXPECT_EQ(Status(two, 1), 0);

    SoundSet one = LoadSoundSet(Flat("b.wav", 10000, 2205), 1);  // 0.1 s
    // Everything is set away from its default, so the loop call below has something to put back.
    PlaySoundSetEx(one, -2000, 300, 30000);
    // 0.02 s at 30000 Hz is 600 frames, well inside the 2205 of the sound, so the position is
    // neither 0 nor past the end.
    Pull(882);
    std::int32_t before = Position(one, 0);
    LoopSoundSet(one);  // neither stopped nor rewound, but back to full, centre, own rate
    EXPECT_EQ(Position(one, 0), before);
    EXPECT_EQ(Status(one, 0), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    auto out = Pull(44100);  // ten times its length
    // Still playing after ten lengths; a single play would have stopped after the first.
    EXPECT_EQ(Status(one, 0), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    EXPECT_NEAR(Level(out, 1, 44000), 10000, 1);
    LoopSoundSetEx(one, -2000, 0, 0);
    // The running loop takes the new volume: -2000 is a factor of 0.1, and 10000 becomes 1000.
    EXPECT_NEAR(Level(Pull(441), 0), 1000, 1);
    EXPECT_EQ(one.Current, 0) << "a loop does not move the round robin";
}

// A play touches just the copy whose turn it is, while these setters go through the whole set, so
// every copy is read back.
TEST_F(SoundSetTest, SetWideSettersReachEveryCopy) {
    SoundSet s = LoadSoundSet(Flat("c.wav"), 3);
    SetSoundSetVolume(s, -1000);
    SetSoundSetPan(s, 2000);
    SetSoundSetFrequency(s, 44100);
    for (int i = 0; i < 3; ++i) {
        std::int32_t v, p, f;
        s.Buffers[static_cast<std::size_t>(i)]->GetVolume(&v);
        s.Buffers[static_cast<std::size_t>(i)]->GetPan(&p);
        s.Buffers[static_cast<std::size_t>(i)]->GetFrequency(&f);
        EXPECT_EQ(v, -1000);
        EXPECT_EQ(p, 2000);
        EXPECT_EQ(f, 44100);
    }
    // Frequencies outside the platform's range fail and raise; 0 and the bounds are fine.
    struct Case {
        std::int32_t frequency;
        int error;
    };
    // 0 stands for the sound's own rate and is accepted although it lies below the lower bound of
    // 100. An expected error of 0 means that nothing was raised.
    for (Case c : {Case{0, 0}, Case{100, 0}, Case{100000, 0}, Case{99, err::Internal},
                   Case{100001, err::Internal}, Case{-1, err::Internal}}) {
        SCOPED_TRACE(c.frequency);
        EXPECT_EQ(ErrorOf([&] { SetSoundSetFrequency(s, c.frequency); }), c.error);
        // A play given a bad frequency raises the same error as the setter.
        EXPECT_EQ(ErrorOf([&] { PlaySoundSetEx(s, 0, 0, c.frequency); }), c.error);
    }
    // 0 is full volume, so any positive value is out of range. Pan may go from -10000 to 10000.
    EXPECT_EQ(ErrorOf([&] { SetSoundSetVolume(s, 1); }), err::Internal);
    EXPECT_EQ(ErrorOf([&] { SetSoundSetPan(s, -10001); }), err::Internal);
}

TEST_F(SoundSetTest, SetWaveFormatClampsEachValue) {
    struct Case {
        std::int32_t rate, bits, channels;
        std::uint32_t wantRate;
        std::uint16_t wantBits, wantChannels, wantAlign;
        std::uint32_t wantBytes;
    };
    // Rates are held to 8000..44100, bits to 8..16 and channels to 1..2. The frame size is
    // channels times whole bytes per sample: the first row gives 2 * 2 = 4 bytes, and 4 * 44100
    // bytes a second.
    const Case cases[] = {
        {96000, 24, 6, 44100, 16, 2, 4, 4 * 44100},
        {4000, 4, 0, 8000, 8, 1, 1, 8000},
        {11025, 12, 2, 11025, 12, 2, 2, 22050},  // 12 bits: one whole byte a sample
        {22050, 16, 1, 22050, 16, 1, 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bits " << c.channels << " ch");
        SetWaveFormat(c.rate, c.bits, c.channels);
        EXPECT_EQ(WaveFormat.formatTag, 1);
        EXPECT_EQ(WaveFormat.samplesPerSec, c.wantRate);
        EXPECT_EQ(WaveFormat.bitsPerSample, c.wantBits);
        EXPECT_EQ(WaveFormat.channels, c.wantChannels);
        EXPECT_EQ(WaveFormat.blockAlign, c.wantAlign);
        EXPECT_EQ(WaveFormat.avgBytesPerSec, c.wantBytes);
        EXPECT_EQ(WaveFormat.extraSize, 0);
    }
    // The format record is handed over but the file's own format is what plays.
    SoundSet s = LoadSoundSet(Flat("d.wav", 10000, 22050, 22050), 1);
    WaveFormatEx f;
    s.Buffers[0]->GetFormat(&f);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    EXPECT_EQ(f.channels, 1);
}

TEST_F(SoundSetTest, LoadFailuresRaiseForTheCaller) {
    std::string good = Flat("e.wav");
    // The RIFF and WAVE marks are right, but the data breaks off one byte into the first chunk, so
    // the file opens and then fails as a bad format.
    std::string damaged = File("damaged.wav", Bytes{'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E', 'x'});
    struct Case {
        const char* name;
        std::string file;
        std::int32_t copies;
        int error;
    };
    // The copy count has to fit a signed 16-bit number, at most 32767, so 40000 overflows. Zero or
    // fewer copies fail as a bad array bound, even though the file itself is good.
    const Case cases[] = {
        {"missing file", (dir_ / "nothere.wav").string(), 1, err::FileNotFound},
        {"damaged file", damaged, 1, DSERR_BADFORMAT},
        {"no copies", good, 0, err::Subscript},
        {"negative copies", good, -3, err::Subscript},
        {"too many for 16 bits", good, 40000, err::Overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { LoadSoundSet(c.file, c.copies); }), c.error);
    }
    // That this load raises is checked in the loop above; what counts here is that the message
    // names the file at fault.
    try {
        LoadSoundSet(damaged, 1);
    } catch (const VbError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged.wav"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ErrorOf([&] { LoadSoundSetFromResource("nosuchsound", 1, ""); }), err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { LoadSoundSetFromResource("menu", 1, "other.dll"); }), err::FileNotFound);
    // Comes last because every load after it fails, good file or not.
    ReleaseDirectSound();
    EXPECT_EQ(ErrorOf([&] { LoadSoundSet(good, 1); }), err::ObjectMissing);
}

TEST_F(SoundSetTest, WithoutTheFocusOnlyGlobalFocusSetsAreHeard) {
    SoundSet local = LoadSoundSet(Flat("f.wav", 1000), 1);
    // The setting applies to sets loaded after it. The set loaded just before keeps its local
    // focus, and turning the setting off again does not change the second set.
    SetSoundGlobalFocus(kTrue);
    SoundSet global = LoadSoundSet(Flat("g.wav", 3000), 1);
    SetSoundGlobalFocus(kFalse);
    EXPECT_EQ(local.Buffers[0]->Flags(), 0xE2u);
    // The global set differs from the local one by the single bit 0x8000.
    EXPECT_EQ(global.Buffers[0]->Flags(), 0x80E2u);
    PlaySoundSet(local);
    PlaySoundSet(global);
    EXPECT_NEAR(Level(Pull(441), 0), 4000, 1);
    // Posting only queues the event. The focus changes when DoEvents handles it, so the level must
    // not be read before that.
    sim().Post(HostEvent::Type::FocusLost);
    DoEvents();
    // The local set is muted, not stopped: it is heard again once the focus returns, without
    // another play.
    EXPECT_NEAR(Level(Pull(441), 0), 3000, 1);
    sim().Post(HostEvent::Type::FocusGained);
    DoEvents();
    EXPECT_NEAR(Level(Pull(441), 0), 4000, 1);
}

TEST_F(SoundSetTest, InitAgainReplacesDirectSound) {
    // Holding the old object keeps it alive, so the new one can't be given the same address and
    // the comparison means something. It also shows that the new object sounds while the old one
    // still exists.
    std::shared_ptr<DirectSound> first = DSound;
    ASSERT_EQ(InitDirectSound(hWnd_, DSSCL_PRIORITY), kTrue);
    EXPECT_NE(DSound, first);
    SoundSet s = LoadSoundSet(Flat("h.wav"), 1);
    PlaySoundSet(s);
    EXPECT_NEAR(Level(Pull(441), 0), 10000, 1) << "the new object has the device";
}

TEST_F(SoundSetTest, SetsMadeBeforeDirectSoundIsMadeAgainStillSound) {
    // Each way is the step taken between loading the old set and making DirectSound again. The
    // empty one makes the new object while the old is still in place.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"released and made again", [] { ReleaseDirectSound(); }},
        {"made a second time", [] {}},
    };
    for (const auto& [what, before] : ways) {
        SCOPED_TRACE(what);
        ASSERT_EQ(InitDirectSound(hWnd_, DSSCL_NORMAL), kTrue);
        SoundSet old = LoadSoundSet(Flat("old.wav", 3000), 1);
        before();
        ASSERT_EQ(InitDirectSound(hWnd_, DSSCL_NORMAL), kTrue);
        SoundSet fresh = LoadSoundSet(Flat("new.wav", 1000), 1);
        // Heard together, then each alone.
        PlaySoundSet(old);
        PlaySoundSet(fresh);
        // 3000 and 1000 add up to 4000, so both sets reach the same mix although they were made
        // under different DirectSound objects.
        EXPECT_NEAR(Level(Pull(441), 0), 4000, 1);
        StopSoundSet(fresh);
        EXPECT_NEAR(Level(Pull(441), 1), 3000, 1);
        StopSoundSet(old);
        PlaySoundSet(fresh);
        EXPECT_NEAR(Level(Pull(441), 0), 1000, 1);
        // Both sets must be released in each round, or their buffers would keep the device open
        // and the last check would fail.
        ReleaseSoundSet(old);
        ReleaseSoundSet(fresh);
    }
    ReleaseDirectSound();
    EXPECT_FALSE(sim().AudioOpen()) << "the device still closes with its last user";
}

TEST(SoundSetSetUp, NoAudioDeviceShowsItsMessageOnce) {
    zqtest::ScopedSimHost sim;
    // Has to be set before InitDirectSound, which is where the missing device is noticed.
    sim->SetAudioAvailable(false);
    sim->AnswerMsgBox(true);
    HWND w = CreateWindowHandle(0, 0, 0, 200, 150, kFormFrame);
    EXPECT_EQ(InitDirectSound(w, DSSCL_NORMAL), kFalse);
    EXPECT_EQ(DSound, nullptr);
    ASSERT_EQ(sim->Boxes().size(), 1u);
    EXPECT_EQ(sim->Boxes()[0].text, "DirectSoundは利用できません。");
    EXPECT_EQ(sim->Boxes()[0].icon, "exclamation");
    EXPECT_EQ(sim->Boxes()[0].buttons, "ok");
    EXPECT_EQ(sim->Boxes()[0].title, "ZorvekQR");
}

TEST(SoundSetSetUp, ABadWindowOrLevelFailsLikeNoDevice) {
    zqtest::ScopedSimHost sim;
    sim->AnswerMsgBox(true);
    // Two calls below fail, and each opens its own box that needs an answer.
    sim->AnswerMsgBox(true);
    HWND w = CreateWindowHandle(0, 0, 0, 200, 150, kFormFrame);
    EXPECT_EQ(InitDirectSound(0, DSSCL_NORMAL), kFalse);
    // The window is good here, so the failure comes from the level alone: 9 is none of
    // DirectSound's cooperative levels.
    EXPECT_EQ(InitDirectSound(w, 9), kFalse);
    EXPECT_EQ(DSound, nullptr);
    EXPECT_EQ(sim->Boxes().size(), 2u);
    // A failed set-up must not leave the device open behind it.
    EXPECT_FALSE(sim->AudioOpen());
}
