/*
 * Plays one song at a time by turning audio frames into music ticks. Play installs a playback as
 * the current one, and Render walks the requested frames in slices, sending the events that are
 * due before each slice and then mixing the synthesizer's output into the caller's buffers. Slices
 * end near the next event or tempo change, so the tempo can be held constant within each. Song
 * position and performance time advance by the same ticks. Starts, loops, ends and aborts go into
 * a queue that the owner drains.
 */
#include "platform/dmusic/MusicEngine.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

// Controllers, programs and bends set before the start point still hold there; notes do not.
bool ChasedOnSeek(const MidiEvent& e) {
    // System exclusive is matched on the whole status byte, because 0xF7 and 0xFF share its high
    // four bits.
    std::uint8_t kind = e.status & 0xF0;
    return e.status == 0xF0 || kind == 0xB0 || kind == 0xC0 || kind == 0xD0 || kind == 0xE0;
}

}  // namespace

MusicEngine::MusicEngine(std::unique_ptr<Synth> synth) : synth_(std::move(synth)) {}

void MusicEngine::SetMasterVolume(std::int32_t hundredthsOfDb) {
    // The gain is 10^(v/2000): -600 gives about 0.5 and 2000 gives 10, while -10000 or lower is
    // full silence.
    masterVolume_ = hundredthsOfDb;
    // Above 0 dB is allowed here (up to +20 dB); the mixer clips.
    masterGain_ =
        hundredthsOfDb <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

double MusicEngine::TicksPerFrame(double bpm, int rate) const {
    // At 120 quarters a minute, master tempo 1 and 44100 Hz this is 2 * 768 / 44100, about 0.035
    // ticks a frame.
    return bpm * masterTempo_ / 60.0 * kMusicTicksPerQuarter / rate;
}

void MusicEngine::Notify(std::int32_t option, const std::shared_ptr<SegmentPlayback>& p) {
    if (!notify_) return;
    MusicNotification n;
    n.option = option;
    n.musicTime = static_cast<std::int32_t>(musicTime_);
    n.playback = p;
    queue_.push_back(std::move(n));
    signal_ = true;
}

bool MusicEngine::PopNotification(MusicNotification& out) {
    if (queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

// Several queued notifications share this one flag, so after a true the reader has to pop until
// the queue is empty.
bool MusicEngine::TakeSignal() {
    bool s = signal_;
    signal_ = false;
    return s;
}

std::shared_ptr<SegmentPlayback> MusicEngine::Play(std::shared_ptr<const MidiSong> song,
                                                   std::uint32_t repeats, std::uint32_t startPoint,
                                                   double startTime) {
    // A playback still waiting for its start time is active too, so it is also replaced and
    // reported as aborted.
    if (current_ && current_->active) {
        current_->active = false;
        synth_->AllNotesOff();
        Notify(DMUS_NOTIFICATION_SEGABORT, current_);
    }
    auto p = std::make_shared<SegmentPlayback>();
    p->song = std::move(song);
    p->repeatsLeft = repeats;
    p->startPoint = startPoint;
    p->position = startPoint;
    // A start time of 0 or in the past becomes now, which makes the test below begin it at once.
    p->startTime = startTime > musicTime_ ? startTime : musicTime_;
    current_ = p;
    if (p->startTime <= musicTime_) Begin(p);
    return p;
}

void MusicEngine::Begin(const std::shared_ptr<SegmentPlayback>& p) {
    // A fresh synthesizer state, then everything that would be in effect at the start point.
    synth_->Reset();
    const MidiSong& s = *p->song;
    std::size_t i = 0;
    for (; i < s.events.size() && s.events[i].tick < p->startPoint; ++i)
        if (ChasedOnSeek(s.events[i])) synth_->Send(s.events[i], s);
    // Events exactly at the start point, notes included, are left for SendDue.
    p->next = i;
    p->started = true;
    // Render may begin a playback up to a frame early, so the requested time gives way to the
    // actual one.
    p->startTime = musicTime_;
    Notify(DMUS_NOTIFICATION_SEGSTART, p);
}

void MusicEngine::Stop(const SegmentPlayback* which) {
    // A playback that has already ended or been stopped queues no second abort.
    if (!current_ || !current_->active) return;
    if (which && which != current_.get()) return;
    current_->active = false;
    synth_->AllNotesOff();
    Notify(DMUS_NOTIFICATION_SEGABORT, current_);
}

bool MusicEngine::IsPlaying(const SegmentPlayback* which) const {
    if (!current_ || !current_->active) return false;
    return !which || which == current_.get();
}

void MusicEngine::StopSong(const MidiSong* song) {
    if (current_ && current_->song.get() == song) Stop(current_.get());
}

bool MusicEngine::IsPlayingSong(const MidiSong* song) const {
    return current_ && current_->song.get() == song && current_->active;
}

bool MusicEngine::TempoAt(double time, double& bpm) const {
    if (!current_ || !current_->active) return false;
    const SegmentPlayback& p = *current_;
    const MidiSong& s = *p.song;
    // Music time runs one to one with the segment's ticks; only the speed follows the tempo.
    double pos = p.started ? p.position + (time - musicTime_) : p.startPoint + (time - p.startTime);
    if (pos < 0) pos = 0;
    if (s.length > 0 && pos >= s.length) {
        // With length 3072, a position of 7000 is 2 loops on: with 2 repeats left it becomes 856,
        // with 1 left it is held at 3072.
        double loops = std::floor(pos / s.length);
        pos = loops <= p.repeatsLeft ? pos - loops * s.length : s.length;
    }
    bpm = s.TempoAt(pos);
    return true;
}

void MusicEngine::SendDue(SegmentPlayback& p) {
    const MidiSong& s = *p.song;
    for (;;) {
        // The test includes the current tick, so events lying exactly on the song's end go out
        // before the end is handled.
        while (p.next < s.events.size() && s.events[p.next].tick <= p.position)
            synth_->Send(s.events[p.next++], s);
        // Given once, a quarter note before the end of the last pass; a song no longer than a
        // quarter gets it on its first pass here if no repeats are left.
        if (!p.almostEndSent && p.repeatsLeft == 0 && p.position + kMusicTicksPerQuarter >= s.length) {
            p.almostEndSent = true;
            Notify(DMUS_NOTIFICATION_SEGALMOSTEND, current_);
        }
        if (p.position < s.length) return;
        synth_->AllNotesOff();
        // An empty song skips its repeats, since subtracting a length of 0 would never move the
        // position.
        if (p.repeatsLeft > 0 && s.length > 0) {
            --p.repeatsLeft;
            // The overshoot is carried over to keep the loop in time: 3073.5 in a song of 3072
            // ticks becomes 1.5.
            p.position -= s.length;
            p.next = 0;
            Notify(DMUS_NOTIFICATION_SEGLOOP, current_);
            continue;  // events at the loop's start are due now
        }
        p.position = s.length;
        p.active = false;
        Notify(DMUS_NOTIFICATION_SEGEND, current_);
        return;
    }
}

void MusicEngine::Render(float* left, float* right, int frames, int rate) {
    if (frames <= 0 || rate <= 0) return;
    if (left_.size() < static_cast<std::size_t>(frames)) {
        left_.resize(static_cast<std::size_t>(frames));
        right_.resize(static_cast<std::size_t>(frames));
    }
    int done = 0;
    while (done < frames) {
        int n = frames - done;
        SegmentPlayback* p = current_ && current_->active ? current_.get() : nullptr;
        if (p && !p->started) {
            // The wait in frames, counted at the default tempo because that is how music time
            // advances while nothing plays.
            double wait = (p->startTime - musicTime_) / TicksPerFrame(kDefaultTempo, rate);
            if (wait < 1.0) {
                Begin(current_);
                continue;
            }
            n = std::min<int>(n, static_cast<int>(std::ceil(wait)));
            p = nullptr;  // silent until it starts
        }
        if (p) {
            SendDue(*p);
            // The song ended just now; the remaining frames take the idle branch, where released
            // notes can still fade out and music time goes on.
            if (!p->active) continue;
            const MidiSong& s = *p->song;
            double tpf = TicksPerFrame(s.TempoAt(p->position), rate);
            double target = s.length;
            // The slice aims for the nearest tick at which something has to happen.
            if (p->next < s.events.size()) target = std::min<double>(target, s.events[p->next].tick);
            target = std::min<double>(target, s.NextTempoChange(p->position));
            if (!p->almostEndSent && p->repeatsLeft == 0 && s.length > kMusicTicksPerQuarter)
                target = std::min<double>(target, s.length - kMusicTicksPerQuarter);
            double need = (target - p->position) / tpf;
            // Rounding up makes the slice reach its target: 10.2 frames become 11, so an event
            // comes less than a frame late. The minimum of one frame keeps the loop moving.
            if (need < n) n = std::max(1, static_cast<int>(std::ceil(need)));
            synth_->Render(left_.data(), right_.data(), n);
            p->position += n * tpf;
            musicTime_ += n * tpf;
        } else {
            synth_->Render(left_.data(), right_.data(), n);
            musicTime_ += n * TicksPerFrame(kDefaultTempo, rate);
        }
        // The synthesizer delivers +-1 and the mixer works in +-32768. The result is added, as
        // other sounds may already be in the buffers.
        const float g = masterGain_ * 32768.0f;
        for (int i = 0; i < n; ++i) {
            left[done + i] += left_[static_cast<std::size_t>(i)] * g;
            right[done + i] += right_[static_cast<std::size_t>(i)] * g;
        }
        done += n;
    }
}

}  // namespace plat
