// The MIDI file reader and the music engine on damaged files: refuse or read, never crash; a file read must
// play to its end (or loop) on the engine without running past its events.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dmusic/MusicEngine.h"
#include "platform/dmusic/Smf.h"

namespace {
class NullSynth : public plat::Synth {
  public:
    void Send(const plat::MidiEvent& e, const plat::MidiSong& song) override {
        if (e.status == 0xF0 && e.sysex >= song.sysex.size()) std::abort();
    }
    void AllNotesOff() override {}
    void Reset() override {}
    void Render(float* l, float* r, int frames) override {
        for (int i = 0; i < frames; ++i)
            l[i] = r[i] = 0;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto song = std::make_shared<plat::MidiSong>();
    std::string why;
    if (!plat::ParseSmf(std::span<const std::uint8_t>(data, size), *song, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (song->tempos.empty() || song->tempos[0].tick != 0) std::abort();
    for (std::size_t i = 0; i < song->events.size(); ++i) {
        if (song->events[i].tick > song->length) std::abort();
        if (i && song->events[i].tick < song->events[i - 1].tick) std::abort();
    }
    plat::MusicEngine engine(std::make_unique<NullSynth>());
    engine.SetSegmentNotifications(true);
    engine.SetMasterTempo(100.0f);  // fastest, so long pieces finish quickly
    std::uint32_t start = song->length > 1 ? song->length / 2 : 0;
    engine.Play(song, 2, start, 0);
    std::vector<float> l(1024), r(1024);
    for (int i = 0; i < 8; ++i)
        engine.Render(l.data(), r.data(), 1024, 44100);
    plat::MusicNotification n;
    while (engine.PopNotification(n)) {
    }
    return 0;
}
