// The synthesizer behind the music player: FluidSynth with the General MIDI sound font, rendering into
// our mixer (no audio driver of its own).
#include <fluidsynth.h>

#include <filesystem>

#include "platform/dmusic/MusicEngine.h"

#ifndef ZQ_SOUNDFONT
#define ZQ_SOUNDFONT "/usr/share/sounds/sf2/TimGM6mb.sf2"
#endif

namespace plat {
namespace {

class FluidSynth : public Synth {
  public:
    // Takes over both handles; the destructor is what frees them.
    FluidSynth(fluid_settings_t* settings, fluid_synth_t* synth) : settings_(settings), synth_(synth) {}
    ~FluidSynth() override {
        // The synthesizer goes first because it still refers to its settings.
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }

    void Send(const MidiEvent& e, const MidiSong& song) override {
        // The low four bits are the channel and the high four the kind: 0x93 is a note-on for
        // channel 3.
        int ch = e.status & 0x0F;
        switch (e.status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth_, ch, e.data1);
                break;
            case 0x90:
                // In MIDI a note-on with velocity 0 means note-off.
                if (e.data2 == 0)
                    fluid_synth_noteoff(synth_, ch, e.data1);
                else
                    fluid_synth_noteon(synth_, ch, e.data1, e.data2);
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth_, ch, e.data1, e.data2);
                break;
            case 0xB0:
                fluid_synth_cc(synth_, ch, e.data1, e.data2);
                break;
            case 0xC0:
                fluid_synth_program_change(synth_, ch, e.data1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth_, ch, e.data1);
                break;
            case 0xE0:
                // The bend is 14 bits sent as two 7-bit halves, low half first: data1 0 and data2
                // 64 give 8192, the centre.
                fluid_synth_pitch_bend(synth_, ch, e.data1 | (e.data2 << 7));
                break;
            case 0xF0: {
                // An index outside the song's table drops the message.
                if (e.sysex >= song.sysex.size()) break;
                // FluidSynth takes the message without its framing bytes.
                const std::string& m = song.sysex[e.sysex];
                std::size_t len = m.size();
                if (len && static_cast<unsigned char>(m[len - 1]) == 0xF7) --len;
                if (len)
                    fluid_synth_sysex(synth_, m.data(), static_cast<int>(len), nullptr, nullptr, nullptr, 0);
                break;
            }
        }
    }
    // Channel -1 stands for all channels. Notes go into their release, so they fade instead of
    // being cut.
    void AllNotesOff() override { fluid_synth_all_notes_off(synth_, -1); }
    void Reset() override { fluid_synth_system_reset(synth_); }
    void Render(float* left, float* right, int frames) override {
        // Offset 0 and step 1 for each side give two separate arrays, not interleaved frames.
        fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
    }

  private:
    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
};

void QuietLibrary() {
    // The library's own chatter would go to the terminal; failures come back through our results.
    static const bool done = [] {
        // A null handler makes the library drop messages of that level.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace

std::unique_ptr<Synth> CreateFluidSynth(int rate, std::string& why) {
    QuietLibrary();
    std::error_code ec;
    // Tested before anything is created, so this exit has nothing to free. With the error code, a
    // failed lookup gives false instead of throwing.
    if (!std::filesystem::is_regular_file(ZQ_SOUNDFONT, ec)) {
        why = "no sound font at " ZQ_SOUNDFONT;
        return nullptr;
    }
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return why = "no synthesizer settings", nullptr;
    // Settings have to be in place before new_fluid_synth, which reads them as it builds the
    // synthesizer.
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    // Everything runs under the mixer's lock already.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        // No wrapper owns the settings yet, so they are freed by hand here.
        delete_fluid_settings(settings);
        return why = "the synthesizer did not start", nullptr;
    }
    // From here the wrapper owns both handles, and the failure exit below frees them through it.
    auto s = std::make_unique<FluidSynth>(settings, synth);
    // The 1 makes the channels pick their presets again from the font just loaded.
    if (fluid_synth_sfload(synth, ZQ_SOUNDFONT, 1) == FLUID_FAILED) {
        why = "the sound font " ZQ_SOUNDFONT " did not load";
        return nullptr;
    }
    return s;
}

}  // namespace plat
