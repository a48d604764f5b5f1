/*
 * Implements sound objects and buffers on top of the mixer. Creation runs from a file, a resource
 * or memory through WAV parsing to a shared SoundData, and FromData wraps that in a buffer that
 * registers one voice with the device's mixer. The buffer's volume, pan and frequency are kept in
 * DirectSound units on the calling thread, and UpdateGains translates them into the voice. The
 * voice is shared with the audio thread, so once it is registered its fields are touched only
 * under the mixer's lock. Duplicates share the sample data but have a voice of their own.
 */
#include "platform/dsound/DirectSound.h"

#include <algorithm>
#include <mutex>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/Mixer.h"
#include "platform/dsound/Wav.h"
#include "platform/host/Host.h"
#include "platform/runtime/Assets.h"

namespace plat {
namespace {

// Cuts at the last slash of either kind, so "snd\fx/hit.wav" becomes "hit.wav"; a path without one
// is returned whole.
std::string BaseName(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::shared_ptr<SoundData> ToSoundData(std::string name, WavSound&& wav) {
    auto d = std::make_shared<SoundData>();
    d->name = std::move(name);
    d->rate = wav.rate;
    d->channels = wav.channels;
    d->bufferBits = wav.bufferBits;
    // The frame count is taken while wav still holds its samples; the move must come after it.
    d->frames = wav.Frames();
    d->samples = std::move(wav.samples);
    return d;
}

}  // namespace

// ---- DirectSoundBuffer ----

DirectSoundBuffer::DirectSoundBuffer(std::shared_ptr<AudioDevice> device,
                                     std::shared_ptr<const SoundData> data, std::uint32_t flags)
    : device_(std::move(device)), data_(std::move(data)), voice_(std::make_unique<Voice>()), flags_(flags) {
    // The voice is filled in before AddVoice makes it visible to the audio thread, so this part
    // needs no lock. The rate matches frequency_ 0, which is DSBFREQUENCY_ORIGINAL.
    voice_->data = data_;
    voice_->rate = static_cast<std::uint32_t>(data_->rate);
    voice_->globalFocus = (flags & DSBCAPS_GLOBALFOCUS) != 0;
    Mixer& m = device_->TheMixer();
    std::lock_guard<std::mutex> hold(m.Lock());
    m.AddVoice(voice_.get());
}

// The voice must leave the mixer before its memory goes. The lock is released when the body ends,
// before the members are destroyed; device_ goes last of them, and it may be the final reference
// to the device that owns the mixer and its lock.
DirectSoundBuffer::~DirectSoundBuffer() {
    Mixer& m = device_->TheMixer();
    std::lock_guard<std::mutex> hold(m.Lock());
    m.RemoveVoice(voice_.get());
}

std::uint32_t DirectSoundBuffer::SizeInBytes() const {
    return static_cast<std::uint32_t>(data_->BufferBytes());
}

HRESULT DirectSoundBuffer::Play(std::int32_t flags) {
    {
        std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
        // The position is not touched, so a caller that wants the sound from its beginning sets
        // position 0 first.
        voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
        voice_->playing = true;
    }
    // Outside the lock: a simulated host may mix right away when it logs.
    if (HasHost())
        TheHost().Record("sound", data_->name + " vol=" + std::to_string(volume_) +
                                      " pan=" + std::to_string(pan_) + " freq=" + std::to_string(frequency_));
    return DS_OK;
}

HRESULT DirectSoundBuffer::Stop() {
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    voice_->playing = false;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(std::int32_t bytes) {
    // The sign is tested before the cast, since a negative offset would turn into a huge unsigned
    // one. For an empty sound every offset is refused.
    if (bytes < 0 || static_cast<std::uint32_t>(bytes) >= SizeInBytes()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame. In 16-bit stereo a frame is 4 bytes, so offset 4410 becomes
    // frame 1102, and GetCurrentPosition then reports 4408.
    std::uint64_t frame = static_cast<std::uint32_t>(bytes) /
                          static_cast<std::uint32_t>(data_->channels * data_->bufferBits / 8);
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    // The voice's position is fixed point with the frame number in the upper 32 bits. Shifting a
    // whole frame in clears the fraction left from resampling.
    voice_->position = frame << 32;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetCurrentPosition(std::int32_t* bytes) const {
    if (!bytes) return E_POINTER;
    std::uint64_t pos;
    {
        std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
        // Drops the fraction of a frame, so the result is a multiple of the frame size.
        pos = voice_->position >> 32;
    }
    *bytes =
        static_cast<std::int32_t>(pos * static_cast<std::uint64_t>(data_->channels * data_->bufferBits / 8));
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetStatus(std::int32_t* status) const {
    if (!status) return E_POINTER;
    // Both flags are read under one lock so that they belong together. The looping flag may
    // outlive a Stop, so it is reported only while playing: 5 for a loop, 1 for a single play,
    // otherwise 0.
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    *status = voice_->playing ? (DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
}

// Carries the buffer's settings over to its voice; whatever changes volume_, pan_ or frequency_
// must call it afterwards or the change is not heard. The gains are worked out before locking to
// keep the audio thread waiting as briefly as possible, and all three fields are then written
// together so that no mix sees half a change.
void DirectSoundBuffer::UpdateGains() {
    float l, r;
    PanGains(volume_, pan_, l, r);
    std::uint32_t rate =
        static_cast<std::uint32_t>(frequency_ == DSBFREQUENCY_ORIGINAL ? data_->rate : frequency_);
    std::lock_guard<std::mutex> hold(device_->TheMixer().Lock());
    voice_->gainLeft = l;
    voice_->gainRight = r;
    voice_->rate = rate;
}

HRESULT DirectSoundBuffer::SetVolume(std::int32_t volume) {
    // The capability is checked before the range, as in the other setters, and a refused call
    // changes nothing.
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume_ = volume;
    UpdateGains();
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(std::int32_t* volume) const {
    if (!volume) return E_POINTER;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = volume_;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetPan(std::int32_t pan) {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan_ = pan;
    UpdateGains();
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetPan(std::int32_t* pan) const {
    if (!pan) return E_POINTER;
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    *pan = pan_;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFrequency(std::int32_t frequency) {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL is 0, below the minimum, so it has to be let through separately. It is
    // stored as 0 and turned into a real rate only where it is used.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    frequency_ = frequency;
    UpdateGains();
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFrequency(std::int32_t* frequency) const {
    if (!frequency) return E_POINTER;
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    *frequency = frequency_ == DSBFREQUENCY_ORIGINAL ? data_->rate : frequency_;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFormat(WaveFormatEx* format) const {
    if (!format) return E_POINTER;
    WaveFormatEx f;
    f.formatTag = 1;
    f.channels = static_cast<std::uint16_t>(data_->channels);
    f.samplesPerSec = static_cast<std::uint32_t>(data_->rate);
    f.bitsPerSample = static_cast<std::uint16_t>(data_->bufferBits);
    // Must be set before the byte rate, which is computed from it: 16-bit stereo at 22050 gives 4
    // bytes a frame and 88200 bytes a second.
    f.blockAlign = static_cast<std::uint16_t>(data_->channels * data_->bufferBits / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    *format = f;
    return DS_OK;
}

// ---- DirectSound ----

DirectSound::DirectSound(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {}
DirectSound::~DirectSound() = default;

HRESULT DirectSoundCreate(const std::string& device, std::shared_ptr<DirectSound>* out) {
    if (!out) return E_POINTER;
    // Cleared first, so every failure below leaves the caller with null rather than an old object.
    out->reset();
    // Only the default device exists.
    if (!device.empty()) return DSERR_NODRIVER;
    std::shared_ptr<AudioDevice> dev = AudioDevice::Open();
    if (!dev) return DSERR_NODRIVER;
    // The constructor is private and open to this function as a friend, which std::make_shared
    // could not use.
    out->reset(new DirectSound(std::move(dev)));
    return DS_OK;
}

// The range test relies on the four levels being the consecutive values 1 to 4. The level is only
// stored for CooperativeLevel(); it does not change how buffers here play.
HRESULT DirectSound::SetCooperativeLevel(HWND hWnd, std::int32_t level) {
    if (!IsWindow(hWnd) || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    level_ = level;
    return DS_OK;
}

// Shared last step of the create calls, which have already checked that buffer is not null. Only
// the flags of desc are used; its size is not read.
HRESULT DirectSound::FromData(std::shared_ptr<SoundData> data, const DsBufferDesc& desc,
                              std::shared_ptr<DirectSoundBuffer>* buffer) {
    buffer->reset(new DirectSoundBuffer(device_, std::move(data), desc.flags));
    return DS_OK;
}

HRESULT DirectSound::CreateSoundBufferFromFile(const std::string& fileName, const DsBufferDesc& desc,
                                               const WaveFormatEx& /*format: the file's own governs*/,
                                               std::shared_ptr<DirectSoundBuffer>* buffer) {
    if (!buffer) return E_POINTER;
    buffer->reset();
    WavSound wav;
    HRESULT hr = LoadWavFile(fileName, wav, lastError_);
    if (Failed(hr)) return hr;
    return FromData(ToSoundData(BaseName(fileName), std::move(wav)), desc, buffer);
}

// Also the second half of CreateSoundBufferFromResource. A success leaves lastError_ as it was, so
// that text means something only after a failed creation.
HRESULT DirectSound::CreateSoundBufferFromMemory(const std::string& name, std::span<const std::uint8_t> bytes,
                                                 const DsBufferDesc& desc,
                                                 std::shared_ptr<DirectSoundBuffer>* buffer) {
    if (!buffer) return E_POINTER;
    buffer->reset();
    WavSound wav;
    std::string why;
    if (!ParseWav(bytes, wav, why)) {
        lastError_ = name + ": " + why;
        return DSERR_BADFORMAT;
    }
    return FromData(ToSoundData(name, std::move(wav)), desc, buffer);
}

HRESULT DirectSound::CreateSoundBufferFromResource(const std::string& moduleName,
                                                   const std::string& resourceName, const DsBufferDesc& desc,
                                                   const WaveFormatEx& /*format*/,
                                                   std::shared_ptr<DirectSoundBuffer>* buffer) {
    if (!buffer) return E_POINTER;
    buffer->reset();
    // The program has no other modules; its resources are its embedded files.
    std::span<const std::uint8_t> bytes;
    // Tries the exact name, then the name with ".wav", so "click" also finds "click.wav". A named
    // module skips the lookup and ends as not found, as does an asset with no bytes.
    if (moduleName.empty()) {
        bytes = FindAsset(resourceName);
        if (bytes.empty()) bytes = FindAsset(resourceName + ".wav");
    }
    if (bytes.empty()) {
        lastError_ = "no resource " + resourceName + (moduleName.empty() ? "" : " in " + moduleName);
        return E_FILENOTFOUND;
    }
    return CreateSoundBufferFromMemory(resourceName, bytes, desc, buffer);
}

HRESULT DirectSound::DuplicateSoundBuffer(const std::shared_ptr<DirectSoundBuffer>& original,
                                          std::shared_ptr<DirectSoundBuffer>* duplicate) {
    if (!duplicate) return E_POINTER;
    duplicate->reset();
    if (!original) return DSERR_INVALIDPARAM;
    // Built on the original's device, which need not be the one this object holds.
    std::shared_ptr<DirectSoundBuffer> d(
        new DirectSoundBuffer(original->device_, original->data_, original->flags_));
    // Copied directly because the setters would refuse values on a buffer without the matching
    // capability flags. One UpdateGains then passes all three to the new voice.
    d->volume_ = original->volume_;
    d->pan_ = original->pan_;
    d->frequency_ = original->frequency_;
    d->UpdateGains();
    *duplicate = std::move(d);
    return DS_OK;
}

}  // namespace plat
