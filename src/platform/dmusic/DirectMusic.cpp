/*
 * Plays standard MIDI songs through a synthesizer mixed into a DirectSound device's output. The
 * loader parses a file into a song held by a segment; PlaySegment hands that song with its repeats
 * and start point to the engine and gives back a state object that follows the one playback. Init
 * must come first and puts the engine on the mixer; CloseDown takes it off for good. Calls into
 * the engine hold the mixer's lock. Notifications queue in the engine, and a timer tells the
 * program's event sink when there are some to fetch.
 */
#include "platform/dmusic/DirectMusic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/dmusic/DxEvent.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DirectSound.h"
#include "platform/runtime/System.h"

namespace plat {

// ---- DirectMusicSegment ----

HRESULT DirectMusicSegment::SetStandardMidiFile() {
    // Only records the request: LoadSegment has already parsed the file by the time a segment
    // exists.
    standardMidi_ = true;
    return S_OK;
}

// Sends nothing to the synthesizer; it checks that a performance was given and sets a flag, which
// PlaySegment does not consult.
HRESULT DirectMusicSegment::Download(const std::shared_ptr<DirectMusicPerformance>& performance) {
    if (!performance) return E_POINTER;
    downloaded_ = true;
    return S_OK;
}

HRESULT DirectMusicSegment::Unload(const std::shared_ptr<DirectMusicPerformance>& performance) {
    if (!performance) return E_POINTER;
    downloaded_ = false;
    return S_OK;
}

HRESULT DirectMusicSegment::SetRepeats(std::int32_t repeats) {
    // The count is unsigned on the platform: -1 repeats for as good as ever.
    repeats_ = static_cast<std::uint32_t>(repeats);
    return S_OK;
}

// Converts the unsigned count back, so a stored -1 reads as -1 again and not as 4294967295.
HRESULT DirectMusicSegment::GetRepeats(std::int32_t* repeats) const {
    if (!repeats) return E_POINTER;
    *repeats = static_cast<std::int32_t>(repeats_);
    return S_OK;
}

HRESULT DirectMusicSegment::SetStartPoint(MUSIC_TIME start) {
    // Zero is accepted even for an empty song. Otherwise the point must lie before the end: with
    // length 1000, 999 passes and 1000 does not.
    if (start < 0 || (start > 0 && static_cast<std::uint32_t>(start) >= song_->length))
        return DMUS_E_OUT_OF_RANGE;
    // PlaySegment reads this when it starts, so a later change affects the next playback and not
    // one already running.
    startPoint_ = start;
    return S_OK;
}

HRESULT DirectMusicSegment::GetStartPoint(MUSIC_TIME* start) const {
    if (!start) return E_POINTER;
    *start = startPoint_;
    return S_OK;
}

HRESULT DirectMusicSegment::GetLength(MUSIC_TIME* length) const {
    if (!length) return E_POINTER;
    *length = static_cast<MUSIC_TIME>(song_->length);
    return S_OK;
}

// ---- DirectMusicSegmentState ----

HRESULT DirectMusicSegmentState::GetSeek(MUSIC_TIME* seek) const {
    if (!seek) return E_POINTER;
    // The position moves as the engine plays, so it is read under the lock that guards the engine.
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    *seek = static_cast<MUSIC_TIME>(playback_->position);
    return S_OK;
}

HRESULT DirectMusicSegmentState::GetStartTime(MUSIC_TIME* time) const {
    if (!time) return E_POINTER;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    *time = static_cast<MUSIC_TIME>(playback_->startTime);
    return S_OK;
}

HRESULT DirectMusicSegmentState::GetStartPoint(MUSIC_TIME* start) const {
    if (!start) return E_POINTER;
    *start = static_cast<MUSIC_TIME>(playback_->startPoint);
    return S_OK;
}

bool DirectMusicSegmentState::IsPlaying() const {
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    return playback_->active;
}

// ---- DirectMusicPerformance ----

DirectMusicPerformance::DirectMusicPerformance() = default;

// The mixer holds a bare pointer to the engine, so the stream must be off the mixer before the
// members are destroyed.
DirectMusicPerformance::~DirectMusicPerformance() {
    CloseDown();
}

HRESULT DirectMusicPerformanceCreate(std::shared_ptr<DirectMusicPerformance>* out) {
    if (!out) return E_POINTER;
    // Ownership by a shared_ptr from the start is what lets DeliverSignal obtain a handle to its
    // own object.
    out->reset(new DirectMusicPerformance());
    return S_OK;
}

// Succeeds once in an object's life: a second call, or one after CloseDown, returns E_FAIL.
HRESULT DirectMusicPerformance::Init(const std::shared_ptr<DirectSound>& dsound, HWND /*hWnd*/) {
    if (!dsound || !dsound->Device()) return E_POINTER;
    if (engine_ || closed_) return E_FAIL;
    std::string why;
    // Made at the mixer's rate, because its output goes straight into that mixer.
    std::unique_ptr<Synth> synth = CreateFluidSynth(dsound->Device()->TheMixer().Rate(), why);
    // No member has been set yet, so after this failure Init can be tried again.
    if (!synth) return DMUS_E_NO_SOUNDFONT;
    // Held for as long as the engine is, which keeps the mixer and its lock alive.
    device_ = dsound->Device();
    engine_ = std::make_unique<MusicEngine>(std::move(synth));
    {
        Mixer& m = device_->TheMixer();
        std::lock_guard<std::mutex> hold(m.Lock());
        // The mixer may call the engine from here on, so it is added under the lock and only once
        // fully built.
        m.AddStream(engine_.get());
    }
    // Notifications reach the program only inside the message pump, like any window event.
    pump_ = std::make_unique<Timer>(1);
    // The bare this is sound because CloseDown, which the destructor also runs, destroys the timer
    // first.
    pump_->OnTimer = [this] { DeliverSignal(); };
    pump_->SetEnabled(true);
    return S_OK;
}

HRESULT DirectMusicPerformance::SetPort(std::int32_t port, std::int32_t channelGroups) {
    if (!engine_) return DMUS_E_NOT_INIT;
    // Only port -1 is accepted, with 1 to 1000 channel groups. The count is merely stored here.
    if (port != -1 || channelGroups < 1 || channelGroups > 1000) return E_INVALIDARG;
    channelGroups_ = channelGroups;
    return S_OK;
}

// The order matters: the timer goes first so that no signal is delivered during the teardown, then
// the engine leaves the mixer, then it is destroyed. Calling this again finds no engine and does
// nothing more.
HRESULT DirectMusicPerformance::CloseDown() {
    pump_.reset();
    if (engine_) {
        Mixer& m = device_->TheMixer();
        {
            // Stopping and removing share one hold of the lock, so the mixer cannot run the engine
            // in between.
            std::lock_guard<std::mutex> hold(m.Lock());
            engine_->Stop(nullptr);
            m.RemoveStream(engine_.get());
        }
        engine_.reset();
        // Released last, since the mixer and the mutex used above belong to the device.
        device_.reset();
    }
    // Set even if Init was never called, and never cleared, so the performance cannot be started
    // afterwards.
    closed_ = true;
    return S_OK;
}

HRESULT DirectMusicPerformance::PlaySegment(const std::shared_ptr<DirectMusicSegment>& segment,
                                            std::int32_t flags, MUSIC_TIME startTime,
                                            std::shared_ptr<DirectMusicSegmentState>* state) {
    if (!engine_) return DMUS_E_NOT_INIT;
    if (!segment) return E_POINTER;
    // Only primary segments are played.
    if (flags != 0 || startTime < 0) return E_INVALIDARG;
    std::shared_ptr<SegmentPlayback> p;
    {
        std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
        std::int32_t repeats = 0, start = 0;
        // The count passes through a signed value and is cast back below, which restores it
        // exactly: -1 becomes 4294967295 again.
        segment->GetRepeats(&repeats);
        segment->GetStartPoint(&start);
        p = engine_->Play(segment->Song(), static_cast<std::uint32_t>(repeats),
                          static_cast<std::uint32_t>(start), startTime);
    }
    std::shared_ptr<DirectMusicSegmentState> s(new DirectMusicSegmentState(device_, segment, p));
    p->owner = s;  // written before anyone else can see p's notifications: they carry only the pointer
    // The playback refers to its state object only weakly. If the caller asks for no state, the
    // object dies on return and later notifications carry a null segmentState, though the music
    // plays on.
    if (state) *state = s;
    return S_OK;
}

HRESULT DirectMusicPerformance::Stop(const std::shared_ptr<DirectMusicSegment>& segment,
                                     const std::shared_ptr<DirectMusicSegmentState>& state,
                                     MUSIC_TIME /*time*/, std::int32_t /*flags*/) {
    if (!engine_) return S_OK;  // nothing plays on a performance that is not set up
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    // The state is the narrower choice and wins when both are given; with neither, whatever is
    // playing stops.
    if (state) {
        engine_->Stop(state->playback_.get());
    } else if (segment) {
        // Every playing of the segment; the engine plays one segment at a time.
        engine_->StopSong(segment->Song().get());
    } else {
        engine_->Stop(nullptr);
    }
    return S_OK;
}

HRESULT DirectMusicPerformance::IsPlaying(const std::shared_ptr<DirectMusicSegment>& segment,
                                          const std::shared_ptr<DirectMusicSegmentState>& state,
                                          bool* playing) const {
    if (!playing) return E_POINTER;
    if (!engine_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    // The same precedence as in Stop: the state, then the segment, then anything at all.
    if (state)
        *playing = engine_->IsPlaying(state->playback_.get());
    else if (segment)
        *playing = engine_->IsPlayingSong(segment->Song().get());
    else
        *playing = engine_->IsPlaying(nullptr);
    return S_OK;
}

// The engine's time is a double that can outgrow a signed 32-bit value, so it wraps at 2^31:
// 2147483653 reads as 5.
HRESULT DirectMusicPerformance::GetMusicTime(MUSIC_TIME* now) const {
    if (!now) return E_POINTER;
    if (!engine_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    *now = static_cast<MUSIC_TIME>(std::fmod(engine_->MusicTime(), 2147483648.0));
    return S_OK;
}

HRESULT DirectMusicPerformance::GetTempo(MUSIC_TIME time, MUSIC_TIME* until, double* tempo) const {
    if (!tempo) return E_POINTER;
    if (!engine_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    double bpm;
    // The tempo goes to a local first, so the caller's variables stay untouched when none is
    // found.
    if (!engine_->TempoAt(time, bpm)) return DMUS_E_NOT_FOUND;
    *tempo = bpm;
    if (until) *until = 0;  // not tracked: the tempo may change at any later time
    return S_OK;
}

HRESULT DirectMusicPerformance::SetMasterTempo(float tempo) {
    if (!engine_) return DMUS_E_NOT_INIT;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(tempo >= DMUS_MASTERTEMPO_MIN && tempo <= DMUS_MASTERTEMPO_MAX)) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    engine_->SetMasterTempo(tempo);
    return S_OK;
}

HRESULT DirectMusicPerformance::GetMasterTempo(float* tempo) const {
    if (!tempo) return E_POINTER;
    if (!engine_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    *tempo = engine_->MasterTempo();
    return S_OK;
}

HRESULT DirectMusicPerformance::SetMasterVolume(std::int32_t volume) {
    if (!engine_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    // Out-of-range volumes are clamped, not refused, so GetMasterVolume may return a different
    // value from the one set.
    engine_->SetMasterVolume(std::clamp(volume, DMUS_VOLUME_MIN, DMUS_VOLUME_MAX));
    return S_OK;
}

HRESULT DirectMusicPerformance::GetMasterVolume(std::int32_t* volume) const {
    if (!volume) return E_POINTER;
    if (!engine_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    *volume = engine_->MasterVolume();
    return S_OK;
}

HRESULT DirectMusicPerformance::AddNotificationType(std::int32_t type) {
    if (!engine_) return DMUS_E_NOT_INIT;
    if (type < 1 || type > 5) return E_INVALIDARG;
    if (type != DMUS_NOTIFY_ON_SEGMENT) return S_OK;  // accepted; nothing produces them
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    engine_->SetSegmentNotifications(true);
    return S_OK;
}

// Undoes AddNotificationType at once however often that was called, because the engine is given a
// plain on or off.
HRESULT DirectMusicPerformance::RemoveNotificationType(std::int32_t type) {
    if (!engine_) return DMUS_E_NOT_INIT;
    if (type < 1 || type > 5) return E_INVALIDARG;
    if (type != DMUS_NOTIFY_ON_SEGMENT) return S_OK;
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    engine_->SetSegmentNotifications(false);
    return S_OK;
}

// Zero means no event: DeliverSignal then calls nothing, but GetNotificationPMSG can still be
// polled.
HRESULT DirectMusicPerformance::SetNotificationHandle(std::int32_t eventHandle) {
    if (!engine_) return DMUS_E_NOT_INIT;
    eventHandle_ = eventHandle;
    return S_OK;
}

// Gives one notification per call; call it until it returns false to empty the queue. A null
// message or a performance that is not set up also gives false.
bool DirectMusicPerformance::GetNotificationPMSG(MusicNotifyMsg* msg) {
    if (!msg || !engine_) return false;
    MusicNotification n;
    {
        std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
        if (!engine_->PopNotification(n)) return false;
    }
    msg->notificationType = n.type;
    msg->notificationOption = n.option;
    msg->musicTime = n.musicTime;
    // The state object may be gone by now, in which case the message carries null.
    msg->segmentState =
        n.playback ? std::static_pointer_cast<DirectMusicSegmentState>(n.playback->owner.lock()) : nullptr;
    return true;
}

void DirectMusicPerformance::DeliverSignal() {
    if (!engine_) return;
    bool signalled;
    {
        // Held only while the signal is taken. The callback below may call methods that take this
        // same mutex, and a std::mutex locked twice by one thread would deadlock.
        std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
        signalled = engine_->TakeSignal();
    }
    if (!signalled || eventHandle_ == 0) return;
    // The callback may do anything, even close the performance down: hold on to ourselves meanwhile.
    auto self = weak_from_this().lock();
    // A handle that no longer leads to a sink is passed over.
    if (DirectXEvent* sink = EventSink(eventHandle_)) sink->DXCallback(eventHandle_);
}

// ---- DirectMusicLoader ----

HRESULT DirectMusicLoaderCreate(std::shared_ptr<DirectMusicLoader>* out) {
    if (!out) return E_POINTER;
    *out = std::make_shared<DirectMusicLoader>();
    return S_OK;
}

HRESULT DirectMusicLoader::SetSearchDirectory(const std::string& folder) {
    std::error_code ec;
    std::string native = folder;
    // Backslashes become forward slashes, so Windows-style paths work on the host.
    std::replace(native.begin(), native.end(), '\\', '/');
    // A refused folder leaves the earlier search directory in force.
    if (!std::filesystem::is_directory(native, ec)) return E_FILENOTFOUND;
    folder_ = native;
    return S_OK;
}

HRESULT DirectMusicLoader::LoadSegment(const std::string& fileName,
                                       std::shared_ptr<DirectMusicSegment>* segment) {
    if (!segment) return E_POINTER;
    // Emptied first, so every failure below leaves the caller with null and not with an older
    // segment.
    segment->reset();
    std::string native = fileName;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::filesystem::path path(native);
    // With folder data/music, the name day\one.mid leads to data/music/day/one.mid. An absolute
    // path ignores the folder, and without a folder a relative one is taken from the current
    // directory.
    if (path.is_relative() && !folder_.empty()) path = std::filesystem::path(folder_) / path;
    std::error_code ec;
    // Given an error_code, this returns false on a file system error instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return E_FILENOTFOUND;
    std::ifstream in(path, std::ios::binary);
    // A file that exists but cannot be opened is reported as not found too.
    if (!in) return E_FILENOTFOUND;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto song = std::make_shared<MidiSong>();
    std::string why;
    // The parser's reason is dropped; the caller learns only that the file is invalid.
    if (!ParseSmf(bytes, *song, why)) return DMUS_E_INVALIDFILE;
    // The song is shared, so a playback can hold it independently of the segment.
    segment->reset(new DirectMusicSegment(std::move(song)));
    return S_OK;
}

}  // namespace plat
