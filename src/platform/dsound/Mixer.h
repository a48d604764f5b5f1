// Our software mixer: every sound buffer is a voice, the music player is a stream, and Mix() adds them
// into the device's interleaved 16-bit output with clipping.
//
// Mix() runs on the audio thread (SdlHost) or on the test's thread (SimHost PullAudio). The game thread
// changes voices only under the mixer's lock, and holds it just long enough to copy a few numbers, so it
// never waits for the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// DirectSound's units turned into linear gains, in this one place. Attenuation is in hundredths of a
// decibel (0 full, -10000 silence); pan attenuates the opposite channel by |pan| hundredths of a decibel.
float AttenuationToGain(std::int32_t hundredthsOfDb);
void PanGains(std::int32_t volume, std::int32_t pan, float& left, float& right);

// The sound data of a buffer and its duplicates (shared, never changed after loading).
struct SoundData {
    std::string name;                   // file or resource name, for the play log
    int rate = 0;                       // the file's own samples per second
    int channels = 0;                   // 1 or 2
    int bufferBits = 16;                // 8 or 16: what byte positions count in
    std::vector<std::int16_t> samples;  // interleaved
    std::size_t frames = 0;
    std::size_t BufferBytes() const { return frames * static_cast<std::size_t>(channels * bufferBits / 8); }
};

// One playing copy. Fields are read by Mix() and written by the owner, both under the mixer's lock.
struct Voice {
    std::shared_ptr<const SoundData> data;
    std::uint64_t position = 0;  // frames, 32.32 fixed point
    std::uint32_t rate = 0;      // playback samples per second
    float gainLeft = 1.0f, gainRight = 1.0f;
    bool playing = false;
    bool looping = false;
    bool globalFocus = false;  // keeps sounding while the window lacks the focus
};

// A source of already-synthesized stereo (the music player). Render() is called under the mixer's lock and
// adds `frames` frames into left/right (float, full scale +-32768).
class MixerStream {
  public:
    virtual ~MixerStream() = default;
    virtual void Render(float* left, float* right, int frames, int rate) = 0;
};

class Mixer {
  public:
    Mixer(int rate, int channels);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }

    // Guards every voice and stream. Hold it only briefly.
    std::mutex& Lock() { return lock_; }

    // Under Lock(): voices and streams register while they exist.
    void AddVoice(Voice* v);
    void RemoveVoice(Voice* v);
    void AddStream(MixerStream* s);
    void RemoveStream(MixerStream* s);

    // Whether the program's window has the input focus; voices without global focus are silent without it.
    void SetFocused(bool focused) { focused_.store(focused, std::memory_order_relaxed); }
    bool Focused() const { return focused_.load(std::memory_order_relaxed); }

    // Fills `frames` frames of interleaved S16 output (Channels() per frame). Takes the lock.
    void Mix(std::int16_t* out, int frames);

  private:
    void MixVoice(Voice& v, int frames, bool audible);

    const int rate_;
    const int channels_;
    std::mutex lock_;
    std::atomic<bool> focused_{true};
    std::vector<Voice*> voices_;
    std::vector<MixerStream*> streams_;
    std::vector<float> left_, right_;
};

}  // namespace plat
