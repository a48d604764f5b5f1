/*
 * Plays sound effects through DirectSound and MIDI music through DirectMusic, both held in
 * module-wide objects. InitDirectSound has to come first, since loading sound sets and
 * InitDirectMusic need its device; loading and playing segments in turn need InitDirectMusic. A
 * sound set holds several copies of one sound, played in turn so that they can overlap. The two
 * Init functions answer a failure with a message box and 0, while most other calls raise an error
 * when DirectX refuses.
 */
#include "sound/Dx7DSndSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Dialogs.h"

using namespace plat;

std::shared_ptr<DirectSound> DSound;
WaveFormatEx WaveFormat;
// Any value but 0 means on. It is read when a set is loaded, so a change leaves loaded sets as
// they are.
std::int16_t SoundGlobalFocus = 0;
std::shared_ptr<DirectMusicPerformance> MusicPerformance;
std::shared_ptr<DirectMusicLoader> MusicLoader;

namespace {

// -1 has all bits set, so a bitwise not turns it into 0 and back.
constexpr std::int16_t kTrue = -1, kFalse = 0;

// The tempo MusicTimeToMs read last; it keeps it when the performance has none to give.
double LastTempo = 0;

template <class T>
T& Need(const std::shared_ptr<T>& object, const char* what) {
    // Turns a missing object into a runtime error that names the caller, in place of a null
    // access.
    if (!object) Raise(err::ObjectMissing, std::string(what) + ": object not set");
    return *object;
}

// Tells two failures apart: an index outside the set is a subscript error, a released or unfilled
// slot a missing object.
DirectSoundBuffer& CopyAt(const SoundSet& soundSet, int index) {
    if (index < 0 || index >= static_cast<int>(soundSet.Buffers.size()))
        Raise(err::Subscript, "sound set copy " + std::to_string(index) + " out of range");
    return Need(soundSet.Buffers[static_cast<std::size_t>(index)], "sound set copy");
}

// The copies of a set as the record counts them (a released set raises on its first missing copy).
template <class F>
void ForEachCopy(const SoundSet& soundSet, F f) {
    // Stops at the first copy that raises; the copies before it have already been changed.
    for (int i = 0; i < soundSet.Count; ++i)
        f(CopyAt(soundSet, i));
}

void SetValues(DirectSoundBuffer& copy, std::int32_t volume, std::int32_t pan, std::int32_t frequency) {
    ThrowIfFailed(copy.SetVolume(volume), "SetVolume(" + std::to_string(volume) + ")");
    ThrowIfFailed(copy.SetPan(pan), "SetPan(" + std::to_string(pan) + ")");
    ThrowIfFailed(copy.SetFrequency(frequency), "SetFrequency(" + std::to_string(frequency) + ")");
}

struct Values {
    std::int32_t volume, pan, frequency;
};

// The round robin: the next copy, cut off and rewound if it is still sounding, played once.
void PlayNext(SoundSet& soundSet, const Values* values) {
    // Must precede the remainder below, which would otherwise divide by zero.
    if (soundSet.Count == 0) Raise(err::DivisionByZero, "sound set not loaded");
    // Current starts at 0 and is advanced first, so a set of three plays copies 1, 2, 0, 1 and so
    // on.
    soundSet.Current = static_cast<std::int16_t>((soundSet.Current + 1) % soundSet.Count);
    DirectSoundBuffer& copy = CopyAt(soundSet, soundSet.Current);
    std::int32_t status = 0;
    ThrowIfFailed(copy.GetStatus(&status), "GetStatus");
    if (status != 0) {
        ThrowIfFailed(copy.Stop(), "Stop");
        // Stop leaves the position where it was, and without the rewind the sound would go on from
        // the middle. With a single copy each play thus cuts off the one before.
        ThrowIfFailed(copy.SetCurrentPosition(0), "SetCurrentPosition(0)");
    }
    // With no values the copy keeps the settings it last had, which can differ from copy to copy.
    if (values) SetValues(copy, values->volume, values->pan, values->frequency);
    ThrowIfFailed(copy.Play(0), "Play");
}

void LoopOnly(SoundSet& soundSet, const Values& values) {
    // A set of several copies is silently left alone. Playing does not rewind, so a loop stopped
    // by other means than StopSoundSet goes on from where it stood.
    if (soundSet.Count != 1) return;
    DirectSoundBuffer& copy = CopyAt(soundSet, 0);
    SetValues(copy, values.volume, values.pan, values.frequency);
    ThrowIfFailed(copy.Play(DSBPLAY_LOOPING), "Play(looping)");
}

DsBufferDesc StaticBufferDesc() {
    DsBufferDesc desc;
    // DirectSound allows volume, pan and frequency changes only on buffers created with these
    // flags; without them SetValues would fail.
    desc.flags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    // Global focus keeps the buffer audible while another program's window has the focus.
    if (SoundGlobalFocus) desc.flags |= DSBCAPS_GLOBALFOCUS;
    return desc;
}

// A set of `copies` slots; the load fails before making anything when the number does not fit.
SoundSet EmptySet(std::int32_t copies) {
    SoundSet s;
    // Checked before the narrowing cast: 40000 copies raise an overflow instead of wrapping to a
    // negative count.
    if (copies < std::numeric_limits<std::int16_t>::min() ||
        copies > std::numeric_limits<std::int16_t>::max())
        Raise(err::Overflow, "sound set of " + std::to_string(copies) + " copies");
    s.Count = static_cast<std::int16_t>(copies);
    // 0 and negative numbers fit the type but leave no slot for the first copy, so they raise a
    // subscript error.
    if (copies < 1) Raise(err::Subscript, "sound set of " + std::to_string(copies) + " copies");
    s.Buffers.resize(static_cast<std::size_t>(copies));
    s.Current = 0;
    return s;
}

// Slot 0 must be filled and DSound set. The duplicates share its sample data but have their own
// position and settings, so they can sound at the same time.
void Duplicate(SoundSet& s) {
    for (int i = 1; i < s.Count; ++i)
        ThrowIfFailed(DSound->DuplicateSoundBuffer(s.Buffers[0], &s.Buffers[static_cast<std::size_t>(i)]),
                      "DuplicateSoundBuffer");
}

void Exclaim(const char* text) {
    MsgBox(text, mb::OKOnly | mb::Exclamation);
}

// Tests put the platform back to its start between cases; the module's objects go with it.
void ForgetOnPlatformReset() {
    // A static initialiser runs once, so calling InitDirectSound again does not register a second
    // handler.
    static const bool registered = [] {
        OnPlatformReset([] {
            // The music objects are let go before the DirectSound object they were set up with.
            MusicPerformance.reset();
            MusicLoader.reset();
            DSound.reset();
            WaveFormat = WaveFormatEx{};
            SoundGlobalFocus = 0;
            LastTempo = 0;
        });
        return true;
    }();
    (void)registered;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// DirectSound and sound sets

std::int16_t InitDirectSound(HWND hWnd, std::int32_t coopLevel) {
    ForgetOnPlatformReset();
    std::shared_ptr<DirectSound> created;
    HRESULT hr = DirectSoundCreate("", &created);
    if (!Failed(hr)) {
        // Stored before the cooperative level is set; if that step fails, ReleaseDirectSound below
        // clears it again.
        DSound = created;
        hr = DSound->SetCooperativeLevel(hWnd, coopLevel);
    }
    if (Failed(hr)) {
        Exclaim("DirectSoundは利用できません。");
        ReleaseDirectSound();
        return kFalse;
    }
    // Each successful call goes back to this format, so a different one must be set by
    // SetWaveFormat afterwards.
    WaveFormat = WaveFormatEx{};
    WaveFormat.formatTag = 1;
    WaveFormat.channels = 2;
    WaveFormat.samplesPerSec = 22050;
    WaveFormat.bitsPerSample = 8;
    // 2 channels * 8 bits / 8 = 2 bytes per sample frame, which makes 22050 * 2 = 44100 bytes per
    // second.
    WaveFormat.blockAlign = static_cast<std::uint16_t>(WaveFormat.channels * WaveFormat.bitsPerSample / 8);
    WaveFormat.avgBytesPerSec = WaveFormat.samplesPerSec * WaveFormat.blockAlign;
    return kTrue;
}

// Drops the module's own reference; the object lives on as long as another shared pointer holds
// it.
void ReleaseDirectSound() {
    DSound.reset();
}

void SetWaveFormat(std::int32_t samplesPerSec, std::int32_t bitsPerSample, std::int32_t channels) {
    // Values out of range are moved to the nearest limit without an error: 96000 samples per
    // second become 44100, and 0 channels become 1.
    channels = std::clamp(channels, 1, 2);
    samplesPerSec = std::clamp(samplesPerSec, 8000, 44100);
    bitsPerSample = std::clamp(bitsPerSample, 8, 16);
    WaveFormat.formatTag = 1;
    WaveFormat.channels = static_cast<std::uint16_t>(channels);
    WaveFormat.samplesPerSec = static_cast<std::uint32_t>(samplesPerSec);
    WaveFormat.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    // Whole bytes per sample: 12 bits give one byte per channel.
    WaveFormat.blockAlign = static_cast<std::uint16_t>(channels * (bitsPerSample / 8));
    // For 22050 samples, 16 bits and 2 channels the block is 4 bytes and the rate 88200 bytes per
    // second.
    WaveFormat.avgBytesPerSec = WaveFormat.samplesPerSec * WaveFormat.blockAlign;
    WaveFormat.extraSize = 0;
}

void SetSoundGlobalFocus(std::int16_t globalFocus) {
    SoundGlobalFocus = globalFocus;
}

SoundSet LoadSoundSet(const std::string& fileName, std::int32_t copies) {
    DsBufferDesc desc = StaticBufferDesc();
    // Comes before the device check, so a bad number of copies is reported even when DirectSound
    // is missing.
    SoundSet s = EmptySet(copies);
    DirectSound& ds = Need(DSound, "LoadSoundSet: DirectSound");
    // The file is read once, into slot 0; the other slots are duplicated from it. If a step
    // raises, the local set releases what it had made.
    HRESULT hr = ds.CreateSoundBufferFromFile(fileName, desc, WaveFormat, &s.Buffers[0]);
    ThrowIfFailed(hr, "CreateSoundBufferFromFile: " + ds.LastErrorText() + ",");
    Duplicate(s);
    return s;
}

SoundSet LoadSoundSetFromResource(const std::string& resourceName, std::int32_t copies,
                                  const std::string& moduleName) {
    DsBufferDesc desc = StaticBufferDesc();
    SoundSet s = EmptySet(copies);
    DirectSound& ds = Need(DSound, "LoadSoundSetFromResource: DirectSound");
    // Differs from LoadSoundSet in the source alone; the checks and their order are the same.
    HRESULT hr = ds.CreateSoundBufferFromResource(moduleName, resourceName, desc, WaveFormat, &s.Buffers[0]);
    ThrowIfFailed(hr, "CreateSoundBufferFromResource: " + ds.LastErrorText() + ",");
    Duplicate(s);
    return s;
}

// Count and the emptied slots stay, so playing the set later raises a missing object, while
// releasing it again does no harm.
void ReleaseSoundSet(SoundSet& soundSet) {
    for (int i = 0; i < soundSet.Count; ++i) {
        if (i >= static_cast<int>(soundSet.Buffers.size()))
            Raise(err::Subscript, "sound set copy out of range");
        soundSet.Buffers[static_cast<std::size_t>(i)].reset();
    }
}

void PlaySoundSet(SoundSet& soundSet) {
    // In DirectSound's units these are full volume, centre and the original frequency, so this
    // call undoes whatever was set on the copy before.
    Values v{0, 0, 0};
    PlayNext(soundSet, &v);
}

void PlaySoundSetEx(SoundSet& soundSet, std::int32_t volume, std::int32_t pan, std::int32_t frequency) {
    Values v{volume, pan, frequency};
    PlayNext(soundSet, &v);
}

// The variant to use after SetSoundSetVolume and its kin, since PlaySoundSet would overwrite their
// settings.
void PlaySoundSetPlain(SoundSet& soundSet) {
    PlayNext(soundSet, nullptr);
}

void LoopSoundSet(SoundSet& soundSet) {
    LoopOnly(soundSet, Values{0, 0, 0});
}

void LoopSoundSetEx(SoundSet& soundSet, std::int32_t volume, std::int32_t pan, std::int32_t frequency) {
    LoopOnly(soundSet, Values{volume, pan, frequency});
}

// Rewinds every copy, including silent ones, so that the next play or loop starts at the
// beginning.
void StopSoundSet(SoundSet& soundSet) {
    ForEachCopy(soundSet, [](DirectSoundBuffer& copy) {
        ThrowIfFailed(copy.Stop(), "Stop");
        ThrowIfFailed(copy.SetCurrentPosition(0), "SetCurrentPosition(0)");
    });
}

// Applies to copies that are sounding as well, and holds until a play or loop call with values of
// its own.
void SetSoundSetVolume(SoundSet& soundSet, std::int32_t volume) {
    ForEachCopy(soundSet, [&](DirectSoundBuffer& copy) {
        ThrowIfFailed(copy.SetVolume(volume), "SetVolume(" + std::to_string(volume) + ")");
    });
}

void SetSoundSetPan(SoundSet& soundSet, std::int32_t pan) {
    ForEachCopy(soundSet, [&](DirectSoundBuffer& copy) {
        ThrowIfFailed(copy.SetPan(pan), "SetPan(" + std::to_string(pan) + ")");
    });
}

void SetSoundSetFrequency(SoundSet& soundSet, std::int32_t frequency) {
    ForEachCopy(soundSet, [&](DirectSoundBuffer& copy) {
        ThrowIfFailed(copy.SetFrequency(frequency), "SetFrequency(" + std::to_string(frequency) + ")");
    });
}

// ---------------------------------------------------------------------------------------------------
// Music

std::int16_t InitDirectMusic() {
    // The performance plays through the DirectSound object, so without one the user is told and
    // nothing is created.
    if (!DSound) {
        Exclaim("DirectSoundが初期化されていません。");
        return kFalse;
    }
    try {
        // A second call closes the old performance first; segments loaded for it then have to be
        // loaded again.
        if (MusicPerformance || MusicLoader) ReleaseDirectMusic();
        ThrowIfFailed(DirectMusicPerformanceCreate(&MusicPerformance), "DirectMusicPerformanceCreate");
        ThrowIfFailed(MusicPerformance->Init(DSound, 0), "DirectMusicPerformance.Init");
        ThrowIfFailed(MusicPerformance->SetPort(-1, 80), "SetPort");
        ThrowIfFailed(DirectMusicLoaderCreate(&MusicLoader), "DirectMusicLoaderCreate");
        // The directory is taken once, here; a later change of the working directory does not move
        // the search.
        ThrowIfFailed(MusicLoader->SetSearchDirectory(std::filesystem::current_path().string()),
                      "SetSearchDirectory");
        return kTrue;
    } catch (const std::exception&) {
        // Whatever step raised, the user gets the same message and the caller 0.
        Exclaim("DirectMusicは利用できません。");
        ReleaseDirectMusic();
        return kFalse;
    }
}

void ReleaseDirectMusic() {
    if (MusicPerformance) {
        // Null for the segment stops everything that plays. This and CloseDown come before the
        // reference is dropped, and either one raising leaves MusicPerformance set.
        ThrowIfFailed(MusicPerformance->Stop(nullptr, nullptr, 0, 0), "DirectMusicPerformance.Stop");
        ThrowIfFailed(MusicPerformance->CloseDown(), "CloseDown");
        MusicPerformance.reset();
    }
    MusicLoader.reset();
}

// The order is fixed: the segment is loaded, marked as a standard MIDI file, and then its
// instruments are downloaded to the performance. Its State stays empty until PlayMusicSegment
// fills it.
SegmentTrack LoadMusicSegment(const std::string& fileName) {
    SegmentTrack track;
    ThrowIfFailed(Need(MusicLoader, "LoadMusicSegment: loader").LoadSegment(fileName, &track.Segment),
                  "LoadSegment(" + fileName + ")");
    ThrowIfFailed(track.Segment->SetStandardMidiFile(), "SetStandardMidiFile");
    ThrowIfFailed(track.Segment->Download(MusicPerformance), "Download");
    track.State.reset();
    return track;
}

std::int16_t PlayMusicSegment(SegmentTrack& track, std::int32_t repeats) {
    if (!track.Segment) return kFalse;
    ThrowIfFailed(track.Segment->SetRepeats(repeats), "SetRepeats");
    // ResumeMusicSegment may have left the start point in the middle of the piece.
    ThrowIfFailed(track.Segment->SetStartPoint(0), "SetStartPoint(0)");
    std::shared_ptr<DirectMusicSegmentState> state;
    ThrowIfFailed(
        Need(MusicPerformance, "PlayMusicSegment: performance").PlaySegment(track.Segment, 0, 0, &state),
        "PlaySegment");
    // Replaced after success alone, so a failed start keeps the earlier state.
    track.State = state;
    return kTrue;
}

// The track keeps its State after stopping, because ResumeMusicSegment reads the position from it.
std::int16_t StopMusicSegment(SegmentTrack& track) {
    if (!track.Segment) return kFalse;
    ThrowIfFailed(
        Need(MusicPerformance, "StopMusicSegment: performance").Stop(track.Segment, track.State, 0, 0),
        "DirectMusicPerformance.Stop");
    return kTrue;
}

std::int16_t ResumeMusicSegment(SegmentTrack& track) {
    if (!track.Segment) return kFalse;
    MUSIC_TIME position = 0;
    // A segment that was never played has no state, and this raises instead of starting from the
    // beginning.
    ThrowIfFailed(Need(track.State, "ResumeMusicSegment: segment state").GetSeek(&position), "GetSeek");
    // The old state's position becomes the new start point. The state made below then takes its
    // place, so stop and resume can be repeated.
    ThrowIfFailed(track.Segment->SetStartPoint(position), "SetStartPoint(" + std::to_string(position) + ")");
    std::shared_ptr<DirectMusicSegmentState> state;
    ThrowIfFailed(
        Need(MusicPerformance, "ResumeMusicSegment: performance").PlaySegment(track.Segment, 0, 0, &state),
        "PlaySegment");
    track.State = state;
    return kTrue;
}

std::int16_t ReleaseMusicSegment(SegmentTrack& track) {
    if (!track.Segment) return kFalse;
    DirectMusicPerformance& perf = Need(MusicPerformance, "ReleaseMusicSegment: performance");
    // Stopped before its instruments are unloaded, so they are not taken away from a playing
    // segment.
    ThrowIfFailed(perf.Stop(track.Segment, track.State, 0, 0), "DirectMusicPerformance.Stop");
    ThrowIfFailed(track.Segment->Unload(MusicPerformance), "Unload");
    // With the segment gone, releasing the track again returns 0 and touches nothing.
    track.Segment.reset();
    track.State.reset();
    return kTrue;
}

// The length is in music time, 768 units to a quarter note; MusicTimeToMs turns it into
// milliseconds.
std::int32_t GetMusicSegmentLength(SegmentTrack& track) {
    if (!track.Segment) return 0;
    MUSIC_TIME length = 0;
    ThrowIfFailed(track.Segment->GetLength(&length), "GetLength");
    return length;
}

// Depends on State, not Segment: before the first play the position is 0.
std::int32_t GetMusicSegmentPosition(SegmentTrack& track) {
    if (!track.State) return 0;
    MUSIC_TIME seek = 0;
    ThrowIfFailed(track.State->GetSeek(&seek), "GetSeek");
    return seek;
}

std::int32_t MusicTimeToMs(std::int32_t musicTime) {
    // Every step that fails is skipped; the procedure never raises.
    if (!MusicPerformance) return 0;
    // Stays 0 if the time cannot be read, and the tempo is then asked for near the start.
    MUSIC_TIME now = 0;
    (void)MusicPerformance->GetMusicTime(&now);
    // Looks one quarter note ahead. The sum is made in 64 bits, since near the end of the 32-bit
    // range it would overflow.
    const std::int64_t ahead = static_cast<std::int64_t>(now) + 768;
    if (ahead <= std::numeric_limits<std::int32_t>::max()) {
        double tempo = 0;
        MUSIC_TIME until = 0;
        if (!Failed(MusicPerformance->GetTempo(static_cast<MUSIC_TIME>(ahead), &until, &tempo)))
            LastTempo = tempo;
    }
    // No tempo has been read yet, and the division below needs one. Otherwise 1536 units at tempo
    // 120 are 2 beats, 2 * 60000 / 120 = 1000 ms.
    if (LastTempo == 0) return 0;
    // Halves go to the even number, as the runtime's conversion to a whole number does.
    double ms = std::nearbyint(musicTime / 768.0 * 60000.0 / LastTempo);
    // Written as a negated test so that a result that is not a number, which fails every
    // comparison, also gives 0.
    if (!(ms >= std::numeric_limits<std::int32_t>::min() && ms <= std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(ms);
}

// Without a performance this returns 0 quietly; a value the performance refuses raises.
std::int16_t SetMusicMasterTempo(float tempo) {
    if (!MusicPerformance) return kFalse;
    ThrowIfFailed(MusicPerformance->SetMasterTempo(tempo), "SetMasterTempo");
    return kTrue;
}

std::int16_t SetMusicMasterVolume(std::int32_t volume) {
    if (!MusicPerformance) return kFalse;
    ThrowIfFailed(MusicPerformance->SetMasterVolume(volume), "SetMasterVolume");
    return kTrue;
}

// The sink must yield an event and the performance must exist, or the call raises. The caller gets
// the handle to recognise the event by.
std::int32_t EnableMusicNotify(DirectXEvent* eventSink) {
    std::int32_t handle = CreateEvent(eventSink);
    if (handle == 0) Raise(err::ObjectMissing, "EnableMusicNotify: no event object");
    DirectMusicPerformance& perf = Need(MusicPerformance, "EnableMusicNotify: performance");
    ThrowIfFailed(perf.AddNotificationType(DMUS_NOTIFY_ON_SEGMENT), "AddNotificationType");
    ThrowIfFailed(perf.SetNotificationHandle(handle), "SetNotificationHandle");
    return handle;
}

// Switches the segment notifications off and leaves the event handle itself alone. Unlike the
// tempo and volume setters it raises when there is no performance.
void DisableMusicNotify() {
    ThrowIfFailed(Need(MusicPerformance, "DisableMusicNotify: performance")
                      .RemoveNotificationType(DMUS_NOTIFY_ON_SEGMENT),
                  "RemoveNotificationType");
}
