/*
 * Turns the bytes of a MIDI file into a MidiSong in three stages: ParseSmf finds the header and
 * walks the chunks, ReadTrack decodes each track into RawEvents stamped with file ticks, and
 * ParseSmf then sorts the joined list and converts it to music ticks. Tempo events travel in the
 * same list as channel messages until that last stage, which splits them into the tempo map and
 * the event list. System exclusive bytes go straight into the song during decoding, with events
 * holding only an index. TempoAt and NextTempoChange later read the finished tempo map and depend
 * on its order.
 */
#include "platform/dmusic/Smf.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plat {
namespace {

// MIDI chunk fields are big-endian, while the RIFF wrapper's sizes need Le32. The cast comes
// before the shift because a plain byte promotes to int, where shifting by 24 could run into the
// sign bit.
std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

// Longest music time we keep: far beyond any real piece, and safe in 32-bit music time.
constexpr std::uint64_t kMaxTick = 0x7FFFFFFF;

// A nonzero tempo marks a tempo event, and then e is unused. With tempo 0 the event is a channel
// or system exclusive message in e.
struct RawEvent {
    std::uint64_t fileTick;
    MidiEvent e;
    std::uint32_t tempo = 0;  // microseconds per quarter for a tempo meta event
};

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t at = 0;
    bool Byte(std::uint8_t& b) {
        if (at >= n) return false;
        b = p[at++];
        return true;
    }
    // Seven bits per byte, high group first, with the top bit meaning that more follow. 0x81 0x48
    // gives (1 << 7) | 0x48 = 200. Four bytes carry 28 bits, so the shift cannot overflow.
    bool Var(std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;  // more than four bytes: not a valid number
    }
};

// One track chunk into `out`; returns the track's end tick (in file ticks) or false when damaged.
bool ReadTrack(const std::uint8_t* p, std::size_t n, std::vector<RawEvent>& out,
               std::vector<std::string>& sysex, std::uint64_t& endTick, std::string& why) {
    Reader r{p, n};
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (r.at < n) {
        std::uint32_t delta;
        if (!r.Var(delta)) return why = "bad delta time", false;
        tick += delta;
        if (tick > std::numeric_limits<std::uint32_t>::max() * 4ull) return why = "track too long", false;
        std::uint8_t status;
        if (!r.Byte(status)) return why = "event cut short", false;
        // Running status: a byte below 0x80 is already the first data byte of a message that
        // repeats the previous status. Stepping back lets the common code below read it again as
        // data.
        if (status < 0x80) {
            if (!running) return why = "data byte without a status", false;
            status = running;
            --r.at;
        }
        if (status == 0xFF) {
            std::uint8_t type;
            std::uint32_t len;
            // r.at never passes n, so n - r.at cannot wrap, and the length is checked before the
            // data pointer is used.
            if (!r.Byte(type) || !r.Var(len) || len > n - r.at) return why = "meta event cut short", false;
            const std::uint8_t* d = p + r.at;
            r.at += len;
            // The end event's delta is already in tick, so silence before it counts towards the
            // track's length.
            if (type == 0x2F) break;  // end of track
            if (type == 0x51 && len == 3) {
                std::uint32_t us = (static_cast<std::uint32_t>(d[0]) << 16) | (d[1] << 8) | d[2];
                // Zero is dropped because it would divide by zero later and because tempo 0 means
                // "not a tempo event" in RawEvent. The bytes 07 A1 20 give 500000, which is 120
                // quarters per minute.
                if (us > 0) {
                    RawEvent t{tick, {}, us};
                    out.push_back(t);
                }
            }
            continue;  // meta events do not cancel running status in practice; keep it
        }
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t len;
            if (!r.Var(len) || len > n - r.at) return why = "system exclusive cut short", false;
            if (status == 0xF0) {
                RawEvent s{tick, {}, 0};
                s.e.status = 0xF0;
                // The index is taken before the bytes are appended. All tracks append to the same
                // list, so indices stay valid after the tracks are merged.
                s.e.sysex = static_cast<std::uint32_t>(sysex.size());
                sysex.emplace_back(reinterpret_cast<const char*>(p + r.at), len);
                out.push_back(s);
            }
            r.at += len;
            running = 0;
            continue;
        }
        // 0xF0, 0xF7 and 0xFF were handled above, so running can only ever hold a channel status,
        // 0x80 to 0xEF.
        if (status >= 0xF0) return why = "unexpected system message in a track", false;
        running = status;
        RawEvent ev{tick, {}, 0};
        ev.e.status = status;
        std::uint8_t b;
        if (!r.Byte(b) || b >= 0x80) return why = "bad channel message", false;
        ev.e.data1 = b;
        std::uint8_t kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) have one data byte, so data2 stays 0.
        if (kind != 0xC0 && kind != 0xD0) {
            if (!r.Byte(b) || b >= 0x80) return why = "bad channel message", false;
            ev.e.data2 = b;
        }
        out.push_back(ev);
    }
    endTick = tick;
    return true;
}

}  // namespace

// Needs tempos sorted by tick. A change counts from its own tick on: with 120 at 0 and 90 at 768,
// TempoAt(768) is 90, while NextTempoChange(768) looks strictly later and finds none.
double MidiSong::TempoAt(double tick) const {
    double bpm = kDefaultTempo;
    for (const TempoChange& t : tempos) {
        if (t.tick > tick) break;
        bpm = t.bpm;
    }
    return bpm;
}

std::uint32_t MidiSong::NextTempoChange(double tick) const {
    for (const TempoChange& t : tempos)
        if (t.tick > tick) return t.tick;
    return std::numeric_limits<std::uint32_t>::max();
}

bool ParseSmf(std::span<const std::uint8_t> bytes, MidiSong& out, std::string& why) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    // A RIFF "RMID" file carries the standard file in its "data" chunk.
    if (n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "RMID", 4) == 0) {
        std::size_t at = 12;
        bool found = false;
        while (at + 8 <= n) {
            std::size_t size = Le32(p + at + 4);
            if (std::memcmp(p + at, "data", 4) == 0) {
                p += at + 8;
                // An overlong data size is cut to what is there, whereas an overlong chunk before
                // it ends the search.
                n = std::min(size, n - at - 8);
                found = true;
                break;
            }
            if (size > n - at - 8) break;
            // RIFF chunks are padded to even length, so a 5-byte chunk advances by 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
        if (!found) return why = "RMID file without data", false;
    }
    if (n < 14 || std::memcmp(p, "MThd", 4) != 0) return why = "not a standard MIDI file", false;
    std::uint32_t headerLen = Be32(p + 4);
    if (headerLen < 6 || headerLen > n - 8) return why = "bad header", false;
    // Failures up to here leave out untouched; later ones leave it partly filled.
    out = MidiSong{};
    out.format = Be16(p + 8);
    out.tracks = Be16(p + 10);
    out.division = static_cast<std::int16_t>(Be16(p + 12));
    if (out.format > 2) return why = "unknown MIDI file format", false;
    if (out.division == 0) return why = "zero time division", false;

    std::vector<RawEvent> raw;
    std::uint64_t endTick = 0;
    // Uses the stated header length, so a header longer than six bytes is skipped whole.
    std::size_t at = 8 + headerLen;
    int found = 0;
    // Stops at the declared track count or the end of the data. Other chunk types are stepped over
    // without counting, and a file with fewer tracks than declared is accepted if it has at least
    // one.
    while (at + 8 <= n && found < out.tracks) {
        std::size_t len = Be32(p + at + 4);
        if (len > n - at - 8) return why = "track runs past the end", false;
        if (std::memcmp(p + at, "MTrk", 4) == 0) {
            std::vector<RawEvent> track;
            std::uint64_t end = 0;
            if (!ReadTrack(p + at + 8, len, track, out.sysex, end, why)) return false;
            // Events of later tracks at the same time come after earlier tracks' (stable merge below).
            raw.insert(raw.end(), track.begin(), track.end());
            endTick = std::max(endTick, end);
            ++found;
        }
        at += 8 + len;
    }
    if (found == 0) return why = "no tracks", false;
    out.tracks = found;
    std::stable_sort(raw.begin(), raw.end(),
                     [](const RawEvent& a, const RawEvent& b) { return a.fileTick < b.fileTick; });

    // File ticks to music ticks. With SMPTE time the file's ticks are real time; count them at the
    // default tempo and leave the tempo alone.
    const bool smpte = out.division < 0;
    double ticksPerFileTick;
    if (smpte) {
        // The high byte is the negated frame rate and the low byte the ticks per frame. 0xE728
        // means 25 frames of 40 ticks, or 1000 ticks a second, giving 0.001 * 120 / 60 * 768 =
        // 1.536 music ticks each.
        int fps = -static_cast<std::int8_t>(static_cast<std::uint16_t>(out.division) >> 8);
        int perFrame = out.division & 0xFF;
        if (fps <= 0 || perFrame == 0) return why = "bad SMPTE division", false;
        double seconds = 1.0 / (fps * perFrame);
        ticksPerFileTick = seconds * kDefaultTempo / 60.0 * kMusicTicksPerQuarter;
    } else {
        ticksPerFileTick = static_cast<double>(kMusicTicksPerQuarter) / out.division;
    }
    auto toMusic = [&](std::uint64_t t, std::uint32_t& mt) {
        // Rounds to nearest: at division 480 the factor is 1.6, so file tick 1 becomes 2. The
        // limit is tested before the cast, which would be undefined for a value too large for 32
        // bits.
        double v = static_cast<double>(t) * ticksPerFileTick + 0.5;
        if (v > static_cast<double>(kMaxTick)) return false;
        mt = static_cast<std::uint32_t>(v);
        return true;
    };
    if (!toMusic(endTick, out.length)) return why = "piece too long", false;
    out.tempos.push_back({0, kDefaultTempo});
    for (const RawEvent& r : raw) {
        std::uint32_t mt;
        if (!toMusic(r.fileTick, mt)) return why = "piece too long", false;
        if (r.tempo) {
            if (smpte) continue;
            double bpm = 60000000.0 / r.tempo;
            // Different file ticks can round to one music tick, and then the last tempo wins. This
            // also lets a tempo at tick 0 replace the default entry, so no two entries share a
            // tick.
            if (out.tempos.back().tick == mt)
                out.tempos.back().bpm = bpm;
            else
                out.tempos.push_back({mt, bpm});
        } else {
            MidiEvent e = r.e;
            e.tick = mt;
            out.events.push_back(e);
        }
    }
    return true;
}

}  // namespace plat
