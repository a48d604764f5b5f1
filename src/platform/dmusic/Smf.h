// Standard MIDI files: the header, every track's events merged into one list, and the tempo map, all in
// music time of 768 ticks to a quarter note.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

constexpr int kMusicTicksPerQuarter = 768;
constexpr double kDefaultTempo = 120.0;  // quarter notes per minute until a file sets one

struct MidiEvent {
    std::uint32_t tick = 0;   // music ticks from the start
    std::uint8_t status = 0;  // channel message status, or 0xF0 for a system exclusive message
    std::uint8_t data1 = 0, data2 = 0;
    std::uint32_t sysex = 0;  // 0xF0: index into MidiSong::sysex
};

struct TempoChange {
    std::uint32_t tick = 0;
    double bpm = kDefaultTempo;
};

struct MidiSong {
    int format = 0;  // 0, 1 or 2
    int tracks = 0;
    int division = 0;  // the file's own ticks per quarter note (negative: SMPTE frames)
    // Music ticks up to the end of the longest track.
    std::uint32_t length = 0;
    std::vector<MidiEvent> events;    // by tick; events at the same tick in file and track order
    std::vector<TempoChange> tempos;  // by tick, never empty, the first at tick 0
    std::vector<std::string> sysex;   // message bytes after the 0xF0, with the closing 0xF7

    // Quarter notes per minute in effect at `tick`.
    double TempoAt(double tick) const;
    // First tempo change after `tick` (or UINT32_MAX when none).
    std::uint32_t NextTempoChange(double tick) const;
};

// Parses a standard MIDI file (also inside a RIFF "RMID" wrapper). False with `why` for anything else.
bool ParseSmf(std::span<const std::uint8_t> bytes, MidiSong& out, std::string& why);

}  // namespace plat
