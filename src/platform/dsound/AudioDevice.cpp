#include "platform/dsound/AudioDevice.h"

#include "platform/host/Host.h"
#include "platform/runtime/System.h"

namespace plat {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

// The device that has the host's audio now. Only it may close the host's audio again: an older one
// (replaced, or left over from a host that is gone) must not touch it.
AudioDevice* g_owner = nullptr;
std::weak_ptr<AudioDevice> g_current;  // the same device, for those who play on it without owning it

void ForgetOwnerOnReset() {
    static const bool registered = [] {
        OnPlatformReset([] {
            g_owner = nullptr;
            g_current.reset();
        });
        return true;
    }();
    (void)registered;
}

}  // namespace

AudioDevice::AudioDevice(int rate, int channels) : mixer_(rate, channels) {}

std::shared_ptr<AudioDevice> AudioDevice::Open() {
    ForgetOwnerOnReset();
    Host& host = TheHost();
    // The host has one output. While buffers of an earlier sound object keep its device open, a new
    // sound object plays on that device too, so the earlier buffers go on sounding beside its own.
    if (std::shared_ptr<AudioDevice> open = g_current.lock();
        open && open.get() == g_owner && open->host_ == &host)
        return open;
    std::shared_ptr<AudioDevice> dev(new AudioDevice(kRate, kChannels));
    if (g_owner) {
        host.CloseAudio();
        g_owner = nullptr;
    }
    Mixer* mixer = &dev->mixer_;
    AudioSpec spec;
    spec.rate = kRate;
    spec.channels = kChannels;
    if (!host.OpenAudio(spec, [mixer](std::int16_t* samples, int frames) { mixer->Mix(samples, frames); }))
        return nullptr;
    dev->host_ = &host;
    g_owner = dev.get();
    g_current = dev;
    dev->TrackFocus();
    return dev;
}

void AudioDevice::TrackFocus() {
    // The mixer runs on the audio thread and must not read the window state; the pump copies it over.
    mixer_.SetFocused(WindowHasFocus());
    focusListener_ = AddFocusListener([this](bool focused) { mixer_.SetFocused(focused); });
}

std::shared_ptr<AudioDevice> AudioDevice::Current() {
    std::shared_ptr<AudioDevice> dev = g_current.lock();
    return dev && dev.get() == g_owner ? dev : nullptr;
}

AudioDevice::~AudioDevice() {
    RemoveFocusListener(focusListener_);
    if (g_owner == this) {
        g_owner = nullptr;
        if (HasHost() && &TheHost() == host_) TheHost().CloseAudio();
    }
}

}  // namespace plat
