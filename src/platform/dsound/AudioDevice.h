// The host's audio device with our mixer on it. The first DirectSound object opens it and later ones share
// it; the buffers (and the music performance on it) keep it open, so buffers stay valid and audible after
// their DirectSound object is released or replaced.
#pragma once

#include <memory>

#include "platform/dsound/Mixer.h"

namespace plat {

class AudioDevice {
  public:
    // The current host's audio device (44100 Hz stereo S16): the one already open on this host, or a newly
    // opened one with a fresh mixer; null when the host has no usable device. A new one takes the host's
    // device over from any earlier AudioDevice (one left from another host).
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
    void* host_ = nullptr;   // the host it was opened on, only compared
    int focusListener_ = 0;  // copies the window's focus to the mixer inside the message pump
};

}  // namespace plat
