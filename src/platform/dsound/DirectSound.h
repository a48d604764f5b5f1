// Our stand-in for DirectSound: a sound object on the host's audio device and static sound buffers made
// from WAV files, each a voice of our mixer. Units are DirectSound's: volume in hundredths of a decibel of
// attenuation, pan in hundredths of a decibel, frequency in samples per second, positions in bytes.
//
// Every call returns a result code (0 = success); the sound module raises failures as run-time errors.
// One thread (the game's) calls these; mixing happens on the audio thread under the mixer's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/dsound/Result.h"
#include "platform/win/Window.h"

namespace plat {

class AudioDevice;
struct SoundData;
struct Voice;

// The wave format record handed to buffer creation (PCM: tag 1).
struct WaveFormatEx {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

// Buffer description: capability flags; a size of 0 takes the size from the file.
struct DsBufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
};

constexpr std::uint32_t DSBCAPS_STATIC = 0x2, DSBCAPS_CTRLFREQUENCY = 0x20, DSBCAPS_CTRLPAN = 0x40,
                        DSBCAPS_CTRLVOLUME = 0x80, DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr std::int32_t DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4;
constexpr std::int32_t DSBPLAY_LOOPING = 1;
constexpr std::int32_t DSBSTATUS_PLAYING = 1, DSBSTATUS_LOOPING = 4;
constexpr std::int32_t DSBVOLUME_MIN = -10000, DSBVOLUME_MAX = 0;
constexpr std::int32_t DSBPAN_LEFT = -10000, DSBPAN_RIGHT = 10000;
constexpr std::int32_t DSBFREQUENCY_ORIGINAL = 0, DSBFREQUENCY_MIN = 100, DSBFREQUENCY_MAX = 100000;

class DirectSoundBuffer {
  public:
    ~DirectSoundBuffer();
    DirectSoundBuffer(const DirectSoundBuffer&) = delete;
    DirectSoundBuffer& operator=(const DirectSoundBuffer&) = delete;

    // Starts playing from the current position, once or (DSBPLAY_LOOPING) over and over. On a buffer that
    // is already playing it only changes the looping. Logs the play on the host ("sound").
    HRESULT Play(std::int32_t flags);
    // Stops; the position stays where it was.
    HRESULT Stop();
    // Byte offset into the sound, below the buffer's size.
    HRESULT SetCurrentPosition(std::int32_t bytes);
    HRESULT GetCurrentPosition(std::int32_t* bytes) const;
    // DSBSTATUS_PLAYING (| DSBSTATUS_LOOPING) while sounding; 0 once stopped or a single play has ended.
    HRESULT GetStatus(std::int32_t* status) const;
    HRESULT SetVolume(std::int32_t volume);  // DSBVOLUME_MIN..DSBVOLUME_MAX
    HRESULT GetVolume(std::int32_t* volume) const;
    HRESULT SetPan(std::int32_t pan);  // DSBPAN_LEFT..DSBPAN_RIGHT
    HRESULT GetPan(std::int32_t* pan) const;
    // DSBFREQUENCY_MIN..DSBFREQUENCY_MAX, or DSBFREQUENCY_ORIGINAL for the sound's own rate.
    HRESULT SetFrequency(std::int32_t frequency);
    HRESULT GetFrequency(std::int32_t* frequency) const;  // the rate in effect, in samples per second
    // The buffer's own format (the file's rate and channels, 8 or 16-bit PCM).
    HRESULT GetFormat(WaveFormatEx* format) const;
    std::uint32_t Flags() const { return flags_; }
    std::uint32_t SizeInBytes() const;

  private:
    friend class DirectSound;
    DirectSoundBuffer(std::shared_ptr<AudioDevice> device, std::shared_ptr<const SoundData> data,
                      std::uint32_t flags);
    void UpdateGains();

    std::shared_ptr<AudioDevice> device_;
    std::shared_ptr<const SoundData> data_;
    std::unique_ptr<Voice> voice_;
    std::uint32_t flags_ = 0;
    std::int32_t volume_ = 0, pan_ = 0, frequency_ = 0;
};

class DirectSound {
  public:
    ~DirectSound();
    DirectSound(const DirectSound&) = delete;
    DirectSound& operator=(const DirectSound&) = delete;

    HRESULT SetCooperativeLevel(HWND hWnd, std::int32_t level);
    // Copy 0 of a sound from a WAV file; the file's own format governs (the format record is not read).
    HRESULT CreateSoundBufferFromFile(const std::string& fileName, const DsBufferDesc& desc,
                                      const WaveFormatEx& format, std::shared_ptr<DirectSoundBuffer>* buffer);
    // From a WAV resource of a module; an empty module name is the program itself (its embedded files).
    HRESULT CreateSoundBufferFromResource(const std::string& moduleName, const std::string& resourceName,
                                          const DsBufferDesc& desc, const WaveFormatEx& format,
                                          std::shared_ptr<DirectSoundBuffer>* buffer);
    // From the bytes of a WAV file in memory; `name` is what the play log shows.
    HRESULT CreateSoundBufferFromMemory(const std::string& name, std::span<const std::uint8_t> wav,
                                        const DsBufferDesc& desc, std::shared_ptr<DirectSoundBuffer>* buffer);
    // A new buffer on the same sound data with its own position, status, volume, pan and frequency
    // (starting from the original's volume, pan and frequency), stopped at the start.
    HRESULT DuplicateSoundBuffer(const std::shared_ptr<DirectSoundBuffer>& original,
                                 std::shared_ptr<DirectSoundBuffer>* duplicate);

    // The device and mixer (for the music performance and for tests).
    const std::shared_ptr<AudioDevice>& Device() const { return device_; }
    std::int32_t CooperativeLevel() const { return level_; }
    // Why the last buffer creation failed (for the error text).
    const std::string& LastErrorText() const { return lastError_; }

  private:
    friend HRESULT DirectSoundCreate(const std::string&, std::shared_ptr<DirectSound>*);
    explicit DirectSound(std::shared_ptr<AudioDevice> device);
    HRESULT FromData(std::shared_ptr<SoundData> data, const DsBufferDesc& desc,
                     std::shared_ptr<DirectSoundBuffer>* buffer);

    std::shared_ptr<AudioDevice> device_;
    std::int32_t level_ = 0;
    std::string lastError_;
};

// The root object's factory: the empty device name is the default device. DSERR_NODRIVER when the host has
// no usable audio device.
HRESULT DirectSoundCreate(const std::string& device, std::shared_ptr<DirectSound>* out);

}  // namespace plat
