// The MIDI file reader and the music engine on a recording synthesizer: event timing against tempo and
// master tempo, start points, repeats, stop and resume, notifications, and the tempo the performance reports.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/dmusic/MusicEngine.h"
#include "platform/dmusic/Smf.h"
#include "sound_test_util.h"

using namespace plat;
using namespace zqsound;

namespace {

// Builds MIDI files in memory and checks what the reader makes of them, then plays such songs
// through a MusicEngine whose synthesizer only records. Run pulls audio in blocks, the engine
// sends events to RecordingSynth between stretches of rendering, and each event lands in the
// shared Log with the frame count reached so far. The tests then compare those frames, the queued
// notifications and the playing's position with values worked out from the tempo. Music time runs
// at 768 ticks a quarter note whatever the file's own division.
MidiSong ParseOk(const Bytes& b) {
    MidiSong s;
    std::string why;
    EXPECT_TRUE(ParseSmf(b, s, why)) << why;
    return s;
}

// Logs what the engine sends, with the output frame it was sent at; renders a constant level.
struct Log {
    std::vector<std::pair<long, std::string>> lines;
    long frame = 0;
};
class RecordingSynth : public Synth {
  public:
    explicit RecordingSynth(Log& log) : log_(log) {}
    void Send(const MidiEvent& e, const MidiSong&) override {
        char text[32];
        // The status is written as two hex digits and the data as decimals, as in "90 62 100".
        // Tests search by that prefix, so the format and the searches have to change together; a
        // note-on of velocity 0 would also match "90".
        std::snprintf(text, sizeof text, "%02X %d %d", e.status, e.data1, e.data2);
        log_.lines.emplace_back(log_.frame, text);
    }
    void AllNotesOff() override { log_.lines.emplace_back(log_.frame, "notes off"); }
    void Reset() override { log_.lines.emplace_back(log_.frame, "reset"); }
    void Render(float* l, float* r, int frames) override {
        for (int i = 0; i < frames; ++i)
            l[i] = r[i] = 0.25f;
        // Only rendering moves the clock. A beat at frame 29400 falls inside a 441-frame block, so
        // it is logged correctly only if the engine renders up to the event, sends it and then
        // renders the rest.
        log_.frame += frames;
    }

  private:
    Log& log_;
};

struct EngineTest : ::testing::Test {
    // Declared before the engine, whose synthesizer keeps a reference to it: members are built in
    // this order and destroyed in reverse.
    Log log;
    MusicEngine engine{std::make_unique<RecordingSynth>(log)};
    std::vector<float> left, right;

    // Renders `ms` milliseconds in 10 ms blocks, as the device pulls them.
    void Run(int ms) {
        // 441 frames are 10 ms at 44100 Hz; a remainder below 10 ms is dropped. The buffers are
        // cleared for each block, so afterwards left and right hold just the last block.
        for (int i = 0; i < ms / 10; ++i) {
            left.assign(441, 0.0f);
            right.assign(441, 0.0f);
            engine.Render(left.data(), right.data(), 441, 44100);
        }
    }
    std::vector<long> FramesOf(const std::string& prefix) const {
        std::vector<long> v;
        for (const auto& [frame, text] : log.lines)
            if (text.rfind(prefix, 0) == 0) v.push_back(frame);
        return v;
    }
    // Empties the queue, so a second call returns only what has arrived since.
    std::vector<std::int32_t> Notices() {
        std::vector<std::int32_t> v;
        MusicNotification n;
        while (engine.PopNotification(n))
            v.push_back(n.option);
        return v;
    }
    static std::shared_ptr<const MidiSong> Song(const Bytes& b) {
        return std::make_shared<MidiSong>(ParseOk(b));
    }
};

void ExpectFramesNear(const std::vector<long>& got, const std::vector<long>& want) {
    // A failed assertion leaves only this helper, not the calling test, but it keeps the loop from
    // reading past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1) << "event " << i;
}

}  // namespace

// ---- the file reader ----

TEST(SmfReader, TracksMergeIntoMusicTimeWithTheTempoMap) {
    // Format 1 at 480 ticks a quarter: a tempo track (120, then 90 from beat 2) and a note track with
    // running status and a note-on of velocity 0 as its note-off.
    TrackBuilder tempo;
    // Times are deltas from the event before. 500000 microseconds a quarter are 120 beats a
    // minute, 666667 are 90, and 960 ticks at 480 a quarter put the change on beat 2.
    tempo.Tempo(0, 500000).Tempo(960, 666667).End(0);
    TrackBuilder notes;
    // The bare {62, 90} and {60, 0} reuse the 0x90 before them. The events fall on file ticks 0,
    // 240, 480 and 960; times 768 / 480 that gives 0, 384, 768 and 1536.
    notes.At(0, {0xC0, 5}).At(240, {0x90, 60, 100}).At(240, {62, 90}).At(480, {60, 0}).End(0);
    MidiSong s = ParseOk(Smf(1, 480, {tempo, notes}));
    EXPECT_EQ(s.format, 1);
    EXPECT_EQ(s.tracks, 2);
    EXPECT_EQ(s.length, 1536u);  // 960 file ticks
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].tick, 0u);
    EXPECT_EQ(s.events[1].tick, 384u);
    EXPECT_EQ(s.events[2].status, 0x90);  // running status
    EXPECT_EQ(s.events[2].data1, 62);
    EXPECT_EQ(s.events[3].tick, 1536u);
    EXPECT_EQ(s.TempoAt(0), 120.0);
    EXPECT_EQ(s.TempoAt(1535), 120.0);
    // A tempo counts from its own tick on: 1535 still has the old one, 1536 the new.
    EXPECT_NEAR(s.TempoAt(1536), 90.0, 1e-3);
    EXPECT_EQ(s.NextTempoChange(0), 1536u);
}

TEST(SmfReader, SysexSmpteAndTheRiffWrapper) {
    TrackBuilder t;
    t.At(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).At(0, {0x90, 60, 100}).End(25);
    Bytes smpte = Smf(0, (0xE7 << 8) | 40, {t});  // -25 frames a second, 40 ticks a frame: ms ticks
    MidiSong s = ParseOk(smpte);
    ASSERT_EQ(s.sysex.size(), 1u);
    // The five bytes after the length, closing 0xF7 included; the 0xF0 and the length byte are not
    // stored. The message also has its place in the event list, which is why two events are
    // expected below.
    EXPECT_EQ(s.sysex[0].size(), 5u);
    EXPECT_EQ(s.events[0].status, 0xF0);
    EXPECT_EQ(s.length, 38u);  // 25 ms at the default tempo: 1536 ticks a second
    Bytes riff;
    PutTag(riff, "RIFF");
    // The outer size counts everything after itself: the file plus 4 bytes each for "RMID", "data"
    // and the inner size.
    Put32(riff, static_cast<std::uint32_t>(smpte.size() + 12));
    PutTag(riff, "RMID");
    PutTag(riff, "data");
    Put32(riff, static_cast<std::uint32_t>(smpte.size()));
    riff.insert(riff.end(), smpte.begin(), smpte.end());
    EXPECT_EQ(ParseOk(riff).events.size(), 2u);
}

TEST(SmfReader, RefusesDamagedFiles) {
    TrackBuilder ok;
    ok.At(0, {0x90, 60, 100}).End(96);
    Bytes good = Smf(0, 96, {ok});
    TrackBuilder orphan;
    orphan.At(0, {60, 100});
    TrackBuilder longVar;
    // Replaces everything the builder wrote. Four bytes with the top bit set and a fifth to end
    // the number exceed the four bytes a MIDI variable-length number may have.
    longVar.At(0, {}).bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100};
    Bytes cut = good;
    cut.resize(cut.size() - 4);
    Bytes zeroDivision = Smf(0, 0, {ok});
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {{"not MIDI", Bytes(20, 'x')},
                          {"track runs past the end", cut},
                          {"data without status", Smf(0, 96, {orphan})},
                          {"five-byte number", Smf(0, 96, {longVar})},
                          {"zero division", zeroDivision},
                          {"no tracks", Smf(0, 96, {})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiSong s;
        std::string why;
        EXPECT_FALSE(ParseSmf(c.file, s, why));
        EXPECT_FALSE(why.empty());
    }
}

// ---- the engine ----

TEST_F(EngineTest, NotesFollowTheTempoAndTheMasterTempo) {
    struct Case {
        double bpm;
        float master;
        long spacing;  // frames between beats
    };
    // Spacing is 44100 * 60 / bpm / master: 90 beats a minute give 29400 frames, and a master
    // tempo of 2 halves 22050 to 11025.
    const Case cases[] = {{120, 1.0f, 22050}, {90, 1.0f, 29400}, {120, 2.0f, 11025}, {120, 0.5f, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm x" << c.master);
        // Assigns into the same object, so the synthesizer's reference stays good while the frame
        // count restarts at 0.
        log = Log{};
        engine.SetMasterTempo(c.master);
        engine.Play(Song(Melody(3, c.bpm)), 0, 0, 0);
        Run(static_cast<int>(3 * c.spacing / 44.1) + 50);
        ExpectFramesNear(FramesOf("90"), {0, c.spacing, 2 * c.spacing});
        EXPECT_FALSE(engine.IsPlaying(nullptr)) << "ended after three beats";
    }
}

TEST_F(EngineTest, StartPointSendsEarlierSettingsButNoEarlierNotes) {
    TrackBuilder t;
    t.At(0, {0xC0, 40}).At(0, {0xB0, 7, 90});
    for (int i = 0; i < 4; ++i)
        t.At(0, {0x90, static_cast<std::uint8_t>(60 + i), 100})
            .At(96, {0x80, static_cast<std::uint8_t>(60 + i), 0});
    t.End(0);
    // 1536 is two quarters in, where note 62 begins. The program change and controller from before
    // that point must still be sent, or the remaining notes would sound with the wrong settings.
    auto p = engine.Play(Song(Smf(0, 96, {t})), 0, 1536, 0);
    EXPECT_EQ(p->position, 1536.0);
    Run(1200);
    std::vector<std::string> sent, noteOns;
    for (const auto& [frame, text] : log.lines) {
        sent.push_back(text);
        if (text.rfind("90", 0) == 0) noteOns.push_back(text);
    }
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "reset");
    EXPECT_EQ(sent[1], "C0 40 0");
    EXPECT_EQ(sent[2], "B0 7 90");
    EXPECT_EQ(noteOns, (std::vector<std::string>{"90 62 100", "90 63 100"})) << "from the third beat on";
    // Frames count from the start of playing, so the third beat sounds at 0.
    ExpectFramesNear(FramesOf("90"), {0, 22050});
}

TEST_F(EngineTest, RepeatsPlayAgainFromTheStart) {
    engine.SetSegmentNotifications(true);
    // The count is of extra passes: 2 repeats of a two-beat song give three passes and six notes.
    // Each repeat queues one loop notice, while the almost-end and end notices come once, after
    // the last pass.
    engine.Play(Song(Melody(2, 120)), 2, 0, 0);
    Run(3100);
    ExpectFramesNear(FramesOf("90"), {0, 22050, 44100, 66150, 88200, 110250});
    EXPECT_EQ(Notices(), (std::vector<std::int32_t>{DMUS_NOTIFICATION_SEGSTART, DMUS_NOTIFICATION_SEGLOOP,
                                                    DMUS_NOTIFICATION_SEGLOOP, DMUS_NOTIFICATION_SEGALMOSTEND,
                                                    DMUS_NOTIFICATION_SEGEND}));
    EXPECT_TRUE(engine.TakeSignal());
    EXPECT_FALSE(engine.TakeSignal()) << "one signal for everything queued since the last look";
}

TEST_F(EngineTest, StopKeepsThePositionAndAPlayFromThereGoesOn) {
    engine.SetSegmentNotifications(true);
    auto song = Song(Melody(4, 120));
    auto first = engine.Play(song, 0, 0, 0);
    Run(1200);  // past the third beat's start
    engine.Stop(first.get());
    EXPECT_FALSE(engine.IsPlaying(first.get()));
    double stoppedAt = first->position;
    EXPECT_NEAR(stoppedAt, 1.2 * 1536, 2);
    Run(500);
    EXPECT_EQ(first->position, stoppedAt) << "a stopped playing stays where it was";
    EXPECT_EQ(FramesOf("90").size(), 3u);
    // The cast drops the fraction, giving about tick 1843. That is past the third beat at 1536,
    // whose note is not sent again, and before the fourth at 2304.
    auto second = engine.Play(song, 0, static_cast<std::uint32_t>(stoppedAt), 0);
    Run(1000);
    EXPECT_EQ(FramesOf("90").size(), 4u) << "only the fourth beat was left";
    // A stopped playing reports an abort and no end; the resumed one is a new playing with its own
    // start.
    EXPECT_EQ(Notices(),
              (std::vector<std::int32_t>{DMUS_NOTIFICATION_SEGSTART, DMUS_NOTIFICATION_SEGABORT,
                                         DMUS_NOTIFICATION_SEGSTART, DMUS_NOTIFICATION_SEGALMOSTEND,
                                         DMUS_NOTIFICATION_SEGEND}));
    EXPECT_EQ(second->position, 3072.0) << "the seek of a finished playing is the length";
}

TEST_F(EngineTest, ANewSegmentAbortsThePlayingOne) {
    engine.SetSegmentNotifications(true);
    auto a = engine.Play(Song(Melody(4, 120)), 0, 0, 0);
    Run(100);
    // The old playing is aborted before the new one starts, and the notices keep that order.
    auto b = engine.Play(Song(Melody(1, 120)), 0, 0, 0);
    EXPECT_FALSE(a->active);
    EXPECT_TRUE(engine.IsPlaying(b.get()));
    EXPECT_EQ(Notices(), (std::vector<std::int32_t>{DMUS_NOTIFICATION_SEGSTART, DMUS_NOTIFICATION_SEGABORT,
                                                    DMUS_NOTIFICATION_SEGSTART}));
}

TEST_F(EngineTest, NothingIsQueuedWhileNotificationsAreOff) {
    engine.Play(Song(Melody(1, 120)), 0, 0, 0);
    Run(700);
    EXPECT_TRUE(Notices().empty());
    EXPECT_FALSE(engine.TakeSignal());
}

TEST_F(EngineTest, TempoIsTheSegmentsAtThatMusicTime) {
    double bpm = 0;
    EXPECT_FALSE(engine.TempoAt(engine.MusicTime(), bpm)) << "no tempo without a segment";
    TrackBuilder t;
    // At 768 ticks a quarter, file ticks equal music time. The note comes 0 ticks after the second
    // tempo, so at 768, and the track ends at 1536, beyond the stretch played below.
    t.Tempo(0, 500000).Tempo(768, 666667).At(0, {0x90, 60, 1}).End(768);  // 120 for a beat, then 90
    engine.Play(Song(Smf(0, 768, {t})), 0, 0, 0);
    ASSERT_TRUE(engine.TempoAt(engine.MusicTime(), bpm));
    EXPECT_EQ(bpm, 120.0);
    ASSERT_TRUE(engine.TempoAt(engine.MusicTime() + 768, bpm));
    EXPECT_NEAR(bpm, 90.0, 1e-3);
    // Music time goes on at the tempo: one beat at 120 (0.5 s) and half a beat at 90 (1/3 s).
    double before = engine.MusicTime();
    // 0.5 s at 120 covers 768 ticks; the other 0.33 s at 90, or 1152 ticks a second, covers about
    // 380. The 3 ms missing from a full 1/3 s are part of the tolerance.
    Run(830);
    EXPECT_NEAR(engine.MusicTime() - before, 768 + 384, 8);
}

TEST_F(EngineTest, MasterVolumeScalesTheSynthesizer) {
    struct Case {
        std::int32_t volume;
        float level;  // of the synthesizer's 0.25 full scale
    };
    // Full scale is 32768, so 0.25 is 8192, and -600 scales it by 0.501 to 4106. At +2000 the
    // level passes the 16-bit range unclipped, because the engine's output is still floating
    // point.
    for (Case c : {Case{0, 8192}, Case{-600, 4106}, Case{-10000, 0}, Case{2000, 81920}}) {
        SCOPED_TRACE(c.volume);
        engine.SetMasterVolume(c.volume);
        Run(10);
        EXPECT_NEAR(left[100], c.level, 2);
        EXPECT_NEAR(right[100], c.level, 2);
    }
}
