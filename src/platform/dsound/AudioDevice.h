// The host's audio device with our mixer on it. A DirectSound object opens one; its buffers (and the music
// performance on it) keep it open, so buffers stay valid after the DirectSound object is released.
#pragma once

#include <memory>

#include "platform/dsound/Mixer.h"

namespace plat {

class Timer;

class AudioDevice {
  public:
    // Opens the current host's audio device (44100 Hz stereo S16) with a fresh mixer on it; null when the
    // host has no usable device. Opening takes the host's device over from any earlier AudioDevice.
    static std::shared_ptr<AudioDevice> Open();
    // The device that has the host's audio now, or null (the movie player plays its sound on it).
    static std::shared_ptr<AudioDevice> Current();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    Mixer& TheMixer() { return mixer_; }

  private:
    AudioDevice(int rate, int channels);
    void TrackFocus();

    Mixer mixer_;
    void* host_ = nullptr;              // the host it was opened on, only compared
    std::unique_ptr<Timer> focusPoll_;  // copies the window's focus to the mixer inside the message pump
};

}  // namespace plat
