// Our stand-in for the music objects: a performance on top of a DirectSound object (its synthesizer renders
// into our mixer), a loader that reads standard MIDI files as segments, and segment states for each
// playing. Music time is 768 ticks to a quarter note; tempo in quarter notes per minute.
//
// Every call returns a result code (0 = success); the sound module raises failures as run-time errors.
// The game's thread calls these; the music plays on the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dmusic/MusicEngine.h"
#include "platform/dsound/Result.h"
#include "platform/win/Window.h"

namespace plat {

class AudioDevice;
class DirectSound;
class DirectMusicPerformance;
class Timer;

using MUSIC_TIME = std::int32_t;

constexpr float DMUS_MASTERTEMPO_MIN = 0.01f, DMUS_MASTERTEMPO_MAX = 100.0f;
constexpr std::int32_t DMUS_VOLUME_MIN = -20000, DMUS_VOLUME_MAX = 2000;

class DirectMusicSegment {
  public:
    // Marks the segment as a standard MIDI file (General MIDI instruments); nothing else to do here.
    HRESULT SetStandardMidiFile();
    // Makes the segment's instruments ready on a performance, and lets them go again.
    HRESULT Download(const std::shared_ptr<DirectMusicPerformance>& performance);
    HRESULT Unload(const std::shared_ptr<DirectMusicPerformance>& performance);
    // Times it plays again from the start after reaching the end (negative: as good as forever).
    HRESULT SetRepeats(std::int32_t repeats);
    HRESULT GetRepeats(std::int32_t* repeats) const;
    // Where the next playing starts; below the length.
    HRESULT SetStartPoint(MUSIC_TIME start);
    HRESULT GetStartPoint(MUSIC_TIME* start) const;
    HRESULT GetLength(MUSIC_TIME* length) const;

    const std::shared_ptr<const MidiSong>& Song() const { return song_; }
    bool IsStandardMidiFile() const { return standardMidi_; }
    bool IsDownloaded() const { return downloaded_; }

  private:
    friend class DirectMusicLoader;
    explicit DirectMusicSegment(std::shared_ptr<const MidiSong> song) : song_(std::move(song)) {}

    std::shared_ptr<const MidiSong> song_;
    std::uint32_t repeats_ = 0;
    MUSIC_TIME startPoint_ = 0;
    bool standardMidi_ = false;
    bool downloaded_ = false;
};

class DirectMusicSegmentState {
  public:
    // Music ticks from the start of the segment that its playing has got to (kept after a stop; the
    // length once it has played to its end).
    HRESULT GetSeek(MUSIC_TIME* seek) const;
    // The performance time it started at.
    HRESULT GetStartTime(MUSIC_TIME* time) const;
    HRESULT GetStartPoint(MUSIC_TIME* start) const;
    const std::shared_ptr<DirectMusicSegment>& Segment() const { return segment_; }
    bool IsPlaying() const;

  private:
    friend class DirectMusicPerformance;
    DirectMusicSegmentState(std::shared_ptr<AudioDevice> device, std::shared_ptr<DirectMusicSegment> segment,
                            std::shared_ptr<SegmentPlayback> playback)
        : device_(std::move(device)), segment_(std::move(segment)), playback_(std::move(playback)) {}

    std::shared_ptr<AudioDevice> device_;  // its lock guards the playback
    std::shared_ptr<DirectMusicSegment> segment_;
    std::shared_ptr<SegmentPlayback> playback_;
};

// A notification message as the program reads it back.
struct MusicNotifyMsg {
    std::int32_t notificationType = 0;    // DMUS_NOTIFY_ON_SEGMENT
    std::int32_t notificationOption = 0;  // DMUS_NOTIFICATION_SEG...
    MUSIC_TIME musicTime = 0;
    std::shared_ptr<DirectMusicSegmentState> segmentState;  // null when the program no longer holds it
};

class DirectMusicPerformance : public std::enable_shared_from_this<DirectMusicPerformance> {
  public:
    ~DirectMusicPerformance();
    DirectMusicPerformance(const DirectMusicPerformance&) = delete;
    DirectMusicPerformance& operator=(const DirectMusicPerformance&) = delete;

    // Sets the performance up on a DirectSound object (its device and mixer) and loads the synthesizer.
    HRESULT Init(const std::shared_ptr<DirectSound>& dsound, HWND hWnd);
    // Output port (-1 the default synthesizer) with a number of 16-channel groups.
    HRESULT SetPort(std::int32_t port, std::int32_t channelGroups);
    // Stops everything and lets the synthesizer go; the performance can no longer play.
    HRESULT CloseDown();

    // Plays a segment as the primary segment from its start point, with its repeats; flags 0, start time
    // 0 = at once (or a performance time to wait for).
    HRESULT PlaySegment(const std::shared_ptr<DirectMusicSegment>& segment, std::int32_t flags,
                        MUSIC_TIME startTime, std::shared_ptr<DirectMusicSegmentState>* state);
    // Stops the playing `state`, or every playing of `segment`, or with both null everything.
    HRESULT Stop(const std::shared_ptr<DirectMusicSegment>& segment,
                 const std::shared_ptr<DirectMusicSegmentState>& state, MUSIC_TIME time, std::int32_t flags);
    HRESULT IsPlaying(const std::shared_ptr<DirectMusicSegment>& segment,
                      const std::shared_ptr<DirectMusicSegmentState>& state, bool* playing) const;

    HRESULT GetMusicTime(MUSIC_TIME* now) const;
    // The playing segment's tempo at a performance time; DMUS_E_NOT_FOUND when nothing plays.
    HRESULT GetTempo(MUSIC_TIME time, MUSIC_TIME* until, double* tempo) const;
    // A factor on every tempo (1 = as written), DMUS_MASTERTEMPO_MIN..MAX.
    HRESULT SetMasterTempo(float tempo);
    HRESULT GetMasterTempo(float* tempo) const;
    // Hundredths of a decibel, DMUS_VOLUME_MIN..DMUS_VOLUME_MAX (values beyond are held at the bounds).
    HRESULT SetMasterVolume(std::int32_t volume);
    HRESULT GetMasterVolume(std::int32_t* volume) const;

    // Notifications: the types to queue (only DMUS_NOTIFY_ON_SEGMENT is produced), and the event handle
    // (CreateEvent) that is signalled when one is queued. The handle's callback runs in the message pump.
    HRESULT AddNotificationType(std::int32_t type);
    HRESULT RemoveNotificationType(std::int32_t type);
    HRESULT SetNotificationHandle(std::int32_t eventHandle);
    // The next queued notification; false when none is left.
    bool GetNotificationPMSG(MusicNotifyMsg* msg);

    // Delivers a pending signal to the event handle's callback; the message pump calls it.
    void DeliverSignal();

  private:
    friend HRESULT DirectMusicPerformanceCreate(std::shared_ptr<DirectMusicPerformance>*);
    DirectMusicPerformance();

    std::shared_ptr<AudioDevice> device_;
    std::unique_ptr<MusicEngine> engine_;
    std::unique_ptr<Timer> pump_;  // delivers signals inside the message pump
    std::int32_t channelGroups_ = 0;
    std::int32_t eventHandle_ = 0;
    bool closed_ = false;
};

class DirectMusicLoader {
  public:
    // Relative file names are found in this folder.
    HRESULT SetSearchDirectory(const std::string& folder);
    // Reads a standard MIDI file. E_FILENOTFOUND when missing, DMUS_E_INVALIDFILE when it is not one.
    HRESULT LoadSegment(const std::string& fileName, std::shared_ptr<DirectMusicSegment>* segment);
    const std::string& SearchDirectory() const { return folder_; }

  private:
    std::string folder_;
};

// The root object's factories.
HRESULT DirectMusicPerformanceCreate(std::shared_ptr<DirectMusicPerformance>* out);
HRESULT DirectMusicLoaderCreate(std::shared_ptr<DirectMusicLoader>* out);

}  // namespace plat
