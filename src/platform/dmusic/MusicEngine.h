// The music performance's engine: it plays one segment at a time on a synthesizer, keeps the performance's
// music time, and queues the segment notifications. It is a mixer stream; its owner calls everything under
// the mixer's lock (Render comes from the mixer).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/dmusic/Smf.h"
#include "platform/dsound/Mixer.h"

namespace plat {

// What the engine plays on. The FluidSynth one is the program's; tests give a recording one.
class Synth {
  public:
    virtual ~Synth() = default;
    virtual void Send(const MidiEvent& event, const MidiSong& song) = 0;
    virtual void AllNotesOff() = 0;
    // Back to power-on state: no sound, programs 0, controllers at rest.
    virtual void Reset() = 0;
    // Writes (does not add) `frames` frames, full scale +-1.
    virtual void Render(float* left, float* right, int frames) = 0;
};

// The playing of one segment (a segment state).
struct SegmentPlayback {
    std::shared_ptr<const MidiSong> song;
    double position = 0;   // music ticks into the segment
    std::size_t next = 0;  // next event to send
    std::uint32_t repeatsLeft = 0;
    std::uint32_t startPoint = 0;
    double startTime = 0;        // performance time it starts at (0: at once)
    bool started = false;        // has begun sounding
    bool almostEndSent = false;  // the "almost at the end" notice of the last time through
    bool active = true;          // still playing or waiting to start
    std::weak_ptr<void> owner;   // the segment state object the program holds
};

// Segment notifications.
constexpr std::int32_t DMUS_NOTIFY_ON_SEGMENT = 5;
constexpr std::int32_t DMUS_NOTIFICATION_SEGSTART = 0, DMUS_NOTIFICATION_SEGEND = 1,
                       DMUS_NOTIFICATION_SEGALMOSTEND = 2, DMUS_NOTIFICATION_SEGLOOP = 3,
                       DMUS_NOTIFICATION_SEGABORT = 4;

struct MusicNotification {
    std::int32_t type = DMUS_NOTIFY_ON_SEGMENT;
    std::int32_t option = 0;     // DMUS_NOTIFICATION_SEG...
    std::int32_t musicTime = 0;  // performance time it happened at
    std::shared_ptr<SegmentPlayback> playback;
};

class MusicEngine : public MixerStream {
  public:
    explicit MusicEngine(std::unique_ptr<Synth> synth);

    // Starts `song` as the primary segment, replacing (and aborting) any other, from `startPoint` (earlier
    // controllers and programs are sent first) with `repeats` more times from the start after it ends.
    std::shared_ptr<SegmentPlayback> Play(std::shared_ptr<const MidiSong> song, std::uint32_t repeats,
                                          std::uint32_t startPoint, double startTime);
    // Stops one playing (or with null, everything); its position stays where it got to.
    void Stop(const SegmentPlayback* which);
    bool IsPlaying(const SegmentPlayback* which) const;
    // The same for whatever playing of `song` is sounding.
    void StopSong(const MidiSong* song);
    bool IsPlayingSong(const MidiSong* song) const;

    double MusicTime() const { return musicTime_; }
    // Tempo of the playing segment at performance time `time`; false when nothing is playing.
    bool TempoAt(double time, double& bpm) const;
    void SetMasterTempo(float factor) { masterTempo_ = factor; }
    float MasterTempo() const { return masterTempo_; }
    void SetMasterVolume(std::int32_t hundredthsOfDb);
    std::int32_t MasterVolume() const { return masterVolume_; }

    // Segment notifications are queued only while enabled. Each queued one raises the signal, which
    // TakeSignal() reads and clears.
    void SetSegmentNotifications(bool on) { notify_ = on; }
    bool SegmentNotifications() const { return notify_; }
    bool PopNotification(MusicNotification& out);
    bool TakeSignal();

    // Adds `frames` frames of music into left/right (full scale +-32768).
    void Render(float* left, float* right, int frames, int rate) override;

  private:
    void Notify(std::int32_t option, const std::shared_ptr<SegmentPlayback>& p);
    void Begin(const std::shared_ptr<SegmentPlayback>& p);
    // Sends the events due at the current position, handling the segment's end; false when it stopped.
    void SendDue(SegmentPlayback& p);
    double TicksPerFrame(double bpm, int rate) const;

    std::unique_ptr<Synth> synth_;
    std::shared_ptr<SegmentPlayback> current_;
    double musicTime_ = 0;
    float masterTempo_ = 1.0f;
    std::int32_t masterVolume_ = 0;
    float masterGain_ = 1.0f;
    bool notify_ = false;
    bool signal_ = false;
    std::deque<MusicNotification> queue_;
    std::vector<float> left_, right_;
};

// The program's synthesizer: FluidSynth with the General MIDI sound font. Null (with `why`) when it cannot
// be set up.
std::unique_ptr<Synth> CreateFluidSynth(int rate, std::string& why);

}  // namespace plat
