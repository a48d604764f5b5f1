// The music segment player on the simulated host, with the real synthesizer: set-up and its messages,
// empty tracks, play / stop / resume / release, music time to milliseconds, the master settings and
// segment notifications through the message pump.
#include <gtest/gtest.h>

#include "support/error_of.h"

#include <unistd.h>
#include <cmath>
#include <filesystem>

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

// Plays short MIDI files, built in memory and written to a temporary folder, through the music
// segment functions and checks return codes, raised errors, positions and loudness. Playback time
// moves with the audio a test pulls, so pulling 1200 ms puts a piece 1.2 s further on. The
// functions work on two shared globals, the performance and the loader, which InitDirectMusic
// fills after DirectSound exists and ReleaseDirectMusic clears. Success is -1 and failure 0, so
// results are compared with these constants and not with C++ booleans.
constexpr std::int16_t kTrue = -1, kFalse = 0;

using zqtest::ErrorOf;

// Root mean square of the samples, a loudness that ignores sign: {3, -3} gives 3, where a plain
// mean would give 0. The sum is a double because squares of 16-bit samples soon outgrow an int. An
// empty buffer gives 0 instead of a division by zero.
double Rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// Makes DirectSound for each test but leaves InitDirectMusic to the test body, because some tests
// check that call itself, including its failure.
class MusicTest : public zqtest::SimTest {
  protected:
    void SetUp() override {
        // Must come before any sound plays: with the mix tied to the clock, positions would depend
        // on how fast the test runs.
        sim().SetAudioFollowsClock(false);
        // Process id and test name together keep test processes running side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("zq_h4_music_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
        HWND w = CreateWindowHandle(0, 0, 0, 200, 150, kFormFrame);
        ASSERT_EQ(InitDirectSound(w, DSSCL_NORMAL), kTrue);
    }
    // Undoes the set-up in reverse, music before the DirectSound it needs. It also runs after
    // tests that released the music themselves or never got it set up, so both releases have to
    // accept having nothing to do.
    void TearDown() override {
        ReleaseDirectMusic();
        ReleaseDirectSound();
        fs::remove_all(dir_);
    }
    // Returns the full path, so a load finds the file whatever search folder the loader was given.
    std::string Write(const std::string& name, const Bytes& bytes) {
        WriteFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }
    // Plays `ms` milliseconds of the mix.
    std::vector<std::int16_t> Listen(int ms) { return sim().PullAudio(44100 * ms / 1000); }

    fs::path dir_;
};

// Records callbacks and messages separately, so a test can tell one callback carrying three
// messages from three callbacks.
struct Sink : DirectXEvent {
    std::vector<std::int32_t> calls;
    std::vector<MusicNotifyMsg> messages;
    void DXCallback(std::int32_t eventId) override {
        calls.push_back(eventId);
        MusicNotifyMsg m;
        // A callback says only that something is waiting, so the queue is read until it is empty.
        // Reading a single message would leave the others behind.
        while (MusicPerformance->GetNotificationPMSG(&m))
            messages.push_back(m);
    }
};

}  // namespace

// Uses a bare simulated host and not the fixture, since the fixture would already have made
// DirectSound.
TEST(MusicSetUp, BeforeDirectSoundShowsItsMessageAndMakesNothing) {
    zqtest::ScopedSimHost sim;
    // The answer has to be queued before the call that opens the box.
    sim->AnswerMsgBox(true);
    EXPECT_EQ(InitDirectMusic(), kFalse);
    EXPECT_EQ(MusicPerformance, nullptr);
    EXPECT_EQ(MusicLoader, nullptr);
    ASSERT_EQ(sim->Boxes().size(), 1u);
    EXPECT_EQ(sim->Boxes()[0].text, "DirectSoundが初期化されていません。");
    EXPECT_EQ(sim->Boxes()[0].icon, "exclamation");
    EXPECT_EQ(sim->Boxes()[0].title, "ZorvekQR");
}

TEST(MusicSetUp, WithoutAPerformanceEverythingAnswersFalseOrZero) {
    zqtest::ScopedSimHost sim;
    SegmentTrack empty;
    // These test the track first and call nothing, so nothing can fail.
    EXPECT_EQ(PlayMusicSegment(empty, 0), kFalse);
    EXPECT_EQ(StopMusicSegment(empty), kFalse);
    EXPECT_EQ(ResumeMusicSegment(empty), kFalse);
    EXPECT_EQ(ReleaseMusicSegment(empty), kFalse);
    EXPECT_EQ(GetMusicSegmentLength(empty), 0);
    EXPECT_EQ(GetMusicSegmentPosition(empty), 0);
    EXPECT_EQ(MusicTimeToMs(768), 0);
    EXPECT_EQ(SetMusicMasterTempo(1.0f), kFalse);
    EXPECT_EQ(SetMusicMasterVolume(0), kFalse);
    // These two take no track that could be tested first. They go straight to the missing global
    // object and raise an error instead of answering false.
    EXPECT_EQ(ErrorOf([] { DisableMusicNotify(); }), err::ObjectMissing);
    EXPECT_EQ(ErrorOf([] { LoadMusicSegment("song.mid"); }), err::ObjectMissing);
}

TEST_F(MusicTest, SetUpThatFailsAfterDirectSoundShowsItsMessageAndKeepsNothing) {
    sim().AnswerMsgBox(true);
    // The search folder is the current one: a folder removed under our feet cannot be searched.
    const fs::path gone = dir_ / "gone";
    fs::create_directories(gone);
    const fs::path old = fs::current_path();
    // The working folder belongs to the whole process. The result is therefore kept in a variable
    // and the old folder restored before any check can end the test.
    fs::current_path(gone);
    fs::remove(gone);
    const std::int16_t ok = InitDirectMusic();
    fs::current_path(old);
    EXPECT_EQ(ok, kFalse);
    EXPECT_EQ(MusicPerformance, nullptr);
    EXPECT_EQ(MusicLoader, nullptr);
    ASSERT_EQ(sim().Boxes().size(), 1u);
    EXPECT_EQ(sim().Boxes()[0].text, "DirectMusicは利用できません。");
    EXPECT_EQ(sim().Boxes()[0].icon, "exclamation");
    EXPECT_EQ(sim().Boxes()[0].title, "ZorvekQR");
}

// A quarter note is 768 units of music time, so the result is time * 60000 / (768 * tempo). At 120
// that makes 768 units 500 ms; at 90 it makes 384 units 333.3 ms, rounded to 333.
TEST_F(MusicTest, MusicTimeToMsUsesTheTempoAQuarterAhead) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    EXPECT_EQ(MusicTimeToMs(768), 0) << "no tempo read yet";
    SegmentTrack at120 = LoadMusicSegment(Write("120.mid", Melody(8, 120)));
    SegmentTrack at90 = LoadMusicSegment(Write("90.mid", Melody(8, 90)));
    ASSERT_EQ(PlayMusicSegment(at120, 0), kTrue);
    EXPECT_EQ(MusicTimeToMs(768), 500);
    EXPECT_EQ(MusicTimeToMs(1536), 1000);
    EXPECT_EQ(MusicTimeToMs(96), 62) << "62.5 goes to the even number";
    EXPECT_EQ(MusicTimeToMs(288), 188) << "187.5 goes to the even number";
    ASSERT_EQ(PlayMusicSegment(at90, 0), kTrue);
    EXPECT_EQ(MusicTimeToMs(384), 333);
    // With nothing playing there is no tempo to read; the last one stays.
    StopMusicSegment(at90);
    // At 90 to the minute a quarter lasts 666.7 ms, so 667 shows that the tempo of the stopped
    // piece is still in use.
    EXPECT_EQ(MusicTimeToMs(768), 667);
    SegmentTrack at30 = LoadMusicSegment(Write("30.mid", Melody(2, 30)));
    PlayMusicSegment(at30, 0);
    // At tempo 30 a quarter lasts 2000 ms, which makes this about 5.6 thousand million ms. The
    // answer is 0, not a wrapped number.
    EXPECT_EQ(MusicTimeToMs(2147483647), 0) << "too many milliseconds for 32 bits";
    ReleaseMusicSegment(at120);
    ReleaseMusicSegment(at90);
    ReleaseMusicSegment(at30);
}

TEST_F(MusicTest, MusicTimeToMsReadsTheTempoAQuarterAheadNotTheOneNow) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    // 120 to the quarter for the first eighth note, then 60.
    TrackBuilder track;
    // Tempo is given in microseconds per quarter, so 500000 is 120 to the minute. With 96 ticks to
    // the quarter, the change at tick 48 falls half a quarter in.
    track.Tempo(0, 500000).At(0, {0xC0, 0x00}).At(0, {0x90, 60, 100});
    track.Tempo(48, 1000000).At(48, {0x80, 60, 0}).End(96);
    SegmentTrack t = LoadMusicSegment(Write("change.mid", Smf(0, 96, {track})));
    ASSERT_EQ(PlayMusicSegment(t, 0), kTrue);
    // The piece stands at 0, where the tempo is still 120 and the answer would be 500. A quarter
    // ahead is tick 96, past the change, hence 1000.
    EXPECT_EQ(MusicTimeToMs(768), 1000) << "the tempo after the change";
    ReleaseMusicSegment(t);
}

TEST_F(MusicTest, PlayStopResumeAndRelease) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    SegmentTrack t = LoadMusicSegment(Write("melody.mid", Melody(4, 120)));
    ASSERT_NE(t.Segment, nullptr);
    EXPECT_TRUE(t.Segment->IsStandardMidiFile());
    EXPECT_TRUE(t.Segment->IsDownloaded());
    EXPECT_EQ(t.State, nullptr);
    EXPECT_EQ(GetMusicSegmentLength(t), 4 * 768);
    EXPECT_EQ(GetMusicSegmentPosition(t), 0);
    EXPECT_EQ(ErrorOf([&] { ResumeMusicSegment(t); }), err::ObjectMissing) << "never played: no state";

    ASSERT_EQ(PlayMusicSegment(t, 0), kTrue);
    ASSERT_NE(t.State, nullptr);
    auto heard = Listen(1200);
    EXPECT_GT(Rms(heard), 100) << "the piano is heard";
    // 1.2 s * 2 beats * 768 units = 1843.2; the tolerance of 2 takes up the rounding.
    EXPECT_NEAR(GetMusicSegmentPosition(t), 1843, 2);  // 1.2 s at two beats a second

    ASSERT_EQ(StopMusicSegment(t), kTrue);
    std::int32_t stoppedAt = GetMusicSegmentPosition(t);
    // Pulled and thrown away, so that the fading notes don't count in the silence check that
    // follows.
    Listen(1500);  // the release dies away
    EXPECT_LT(Rms(Listen(100)), 1.0) << "silent once stopped";
    EXPECT_EQ(GetMusicSegmentPosition(t), stoppedAt);

    auto stoppedState = t.State;
    ASSERT_EQ(ResumeMusicSegment(t), kTrue);
    // Resuming gives the track a new state, so a state saved before the stop no longer belongs to
    // what is playing.
    EXPECT_NE(t.State, stoppedState);
    EXPECT_EQ(GetMusicSegmentPosition(t), stoppedAt) << "goes on from where it stopped";
    Listen(300);
    // 0.3 s * 2 beats * 768 = 460.8 units further on, still inside the 3072 units of the piece.
    EXPECT_NEAR(GetMusicSegmentPosition(t), stoppedAt + 461, 2);

    // A play after a resume starts the piece from its beginning, not from where the resume began.
    ASSERT_EQ(PlayMusicSegment(t, 0), kTrue);
    EXPECT_EQ(GetMusicSegmentPosition(t), 0);
    Listen(300);
    EXPECT_NEAR(GetMusicSegmentPosition(t), 461, 2);

    // Released while it plays: it stops and is unloaded.
    const auto segment = t.Segment;
    // Release clears the track's own members, which is why the segment was copied out first: the
    // copy is the only way left to ask whether it was unloaded.
    ASSERT_EQ(ReleaseMusicSegment(t), kTrue);
    EXPECT_FALSE(segment->IsDownloaded());
    Listen(1500);
    EXPECT_LT(Rms(Listen(100)), 1.0) << "silent once released";
    EXPECT_EQ(t.Segment, nullptr);
    EXPECT_EQ(t.State, nullptr);
    EXPECT_EQ(GetMusicSegmentLength(t), 0);
    // A released track counts as an empty one, so playing it answers false and raises nothing.
    EXPECT_EQ(PlayMusicSegment(t, 0), kFalse);
}

TEST_F(MusicTest, RepeatsAndTheMasterTempo) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    SegmentTrack t = LoadMusicSegment(Write("short.mid", Melody(2, 120)));  // one second
    // The second argument counts repeats, not passes: 1 plays the one-second piece twice. After
    // 1.5 s it is half a second into the second pass, at 768 of 1536 units.
    ASSERT_EQ(PlayMusicSegment(t, 1), kTrue);
    Listen(1500);
    EXPECT_NEAR(GetMusicSegmentPosition(t), 768, 2) << "halfway through the second time";
    Listen(600);
    EXPECT_EQ(GetMusicSegmentPosition(t), 1536) << "ended: the seek is the length";
    EXPECT_EQ(ErrorOf([&] { ResumeMusicSegment(t); }), DMUS_E_OUT_OF_RANGE) << "nothing is left to resume";

    ASSERT_EQ(SetMusicMasterTempo(2.0f), kTrue);
    ASSERT_EQ(PlayMusicSegment(t, 0), kTrue);
    Listen(250);
    // At double tempo 0.25 s covers one beat, 0.25 * 4 * 768 = 768 units.
    EXPECT_NEAR(GetMusicSegmentPosition(t), 768, 2) << "twice as fast";
    EXPECT_EQ(MusicTimeToMs(768), 500) << "the tempo read is the piece's own";
    EXPECT_EQ(ErrorOf([] { SetMusicMasterTempo(0.0f); }), err::Internal);
    ReleaseMusicSegment(t);
}

// Volume is in hundredths of a decibel, so the amplitude factor is 10^(volume / 2000): -2000 gives
// 0.1 and -600 gives 0.501.
TEST_F(MusicTest, MasterVolumeScalesWhatIsHeard) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    SegmentTrack t = LoadMusicSegment(Write("m.mid", Melody(2, 120)));
    // The same opening each time, after the reverberation of the one before has died away.
    auto opening = [&](std::int32_t volume) {
        SetMusicMasterVolume(volume);
        PlayMusicSegment(t, 0);
        double rms = Rms(Listen(300));
        StopMusicSegment(t);
        Listen(3000);
        return rms;
    };
    // The result is dropped. This run puts the next one on the same footing as the later ones,
    // each following an earlier play and its three seconds of fading.
    opening(0);
    double full = opening(0);
    EXPECT_NEAR(opening(-2000) / full, 0.1, 0.005) << "-20 dB";
    EXPECT_NEAR(opening(-600) / full, 0.501, 0.02) << "-6 dB";
    ReleaseMusicSegment(t);
}

TEST_F(MusicTest, NotificationsArriveInsideTheMessagePump) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    Sink sink;
    std::int32_t handle = EnableMusicNotify(&sink);
    EXPECT_NE(handle, 0);
    SegmentTrack t = LoadMusicSegment(Write("n.mid", Melody(2, 120)));
    PlayMusicSegment(t, 0);
    // Longer than the one-second piece, so its start, its near end and its end have all happened
    // before the pump first runs.
    Listen(1200);
    EXPECT_TRUE(sink.calls.empty()) << "nothing outside the pump";
    DoEvents();
    // Three messages were waiting but the callback ran once, with the handle that
    // EnableMusicNotify returned.
    ASSERT_EQ(sink.calls, std::vector<std::int32_t>{handle});
    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_EQ(sink.messages[0].notificationOption, DMUS_NOTIFICATION_SEGSTART);
    EXPECT_EQ(sink.messages[1].notificationOption, DMUS_NOTIFICATION_SEGALMOSTEND);
    EXPECT_EQ(sink.messages[2].notificationOption, DMUS_NOTIFICATION_SEGEND);
    for (const MusicNotifyMsg& m : sink.messages) {
        EXPECT_EQ(m.notificationType, DMUS_NOTIFY_ON_SEGMENT);
        EXPECT_EQ(m.segmentState, t.State);
    }
    DoEvents();
    EXPECT_EQ(sink.calls.size(), 1u) << "no second call without news";

    // From here the same play, wait and pump must leave the call count at 1. The sink is a local
    // variable whose address was handed over, so notification is also off before it goes out of
    // scope.
    DisableMusicNotify();
    PlayMusicSegment(t, 0);
    Listen(1200);
    DoEvents();
    EXPECT_EQ(sink.calls.size(), 1u);
    ReleaseMusicSegment(t);
}

TEST_F(MusicTest, LoadFailuresAndTheSearchFolder) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    EXPECT_EQ(ErrorOf([&] { LoadMusicSegment((dir_ / "none.mid").string()); }), err::FileNotFound);
    // Thirty zero bytes have no MIDI header: the file is found but refused, a different error from
    // a missing one.
    EXPECT_EQ(ErrorOf([&] { LoadMusicSegment(Write("bad.mid", Bytes(30, 0))); }), DMUS_E_INVALIDFILE);
    // Relative names are found in the folder that was current at set-up.
    Write("here.mid", Melody(1, 120));
    fs::path old = fs::current_path();
    fs::current_path(dir_);
    std::int16_t ok = InitDirectMusic();
    // Going back before the load proves the point: the file is not in the folder that is current
    // when LoadMusicSegment runs, so the folder must have been remembered at set-up.
    fs::current_path(old);
    ASSERT_EQ(ok, kTrue);
    SegmentTrack t = LoadMusicSegment("here.mid");
    EXPECT_EQ(GetMusicSegmentLength(t), 768);
    ReleaseMusicSegment(t);
}

TEST_F(MusicTest, InitAgainStartsOverAndReleaseLeavesTracksToTheCaller) {
    ASSERT_EQ(InitDirectMusic(), kTrue);
    auto first = MusicPerformance;
    ASSERT_EQ(InitDirectMusic(), kTrue);
    EXPECT_NE(MusicPerformance, first);
    SegmentTrack t = LoadMusicSegment(Write("r.mid", Melody(4, 120)));
    PlayMusicSegment(t, 0);
    ReleaseDirectMusic();
    EXPECT_EQ(MusicPerformance, nullptr);
    EXPECT_EQ(MusicLoader, nullptr);
    // Measured at once, with no time allowed for fading: releasing the performance cuts the tail
    // too, while a stopped segment is given 1.5 s to die away.
    EXPECT_LT(Rms(Listen(1500)), 1.0) << "all music stopped";
    EXPECT_NE(t.Segment, nullptr);
    // The track still has its segment, so the release goes on to use the performance and raises.
    // An empty track would have answered false before getting that far.
    EXPECT_EQ(ErrorOf([&] { ReleaseMusicSegment(t); }), err::ObjectMissing)
        << "a track must be released while the performance exists";
}
