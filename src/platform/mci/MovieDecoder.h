// One movie file decoded with FFmpeg on a worker thread: its pictures, scaled to the window's size and
// turned into XRGB8888, wait in a short queue for the caller's thread to show them when they fall due;
// its sound goes straight into the mixer of an audio device, resampled to the mixer's rate.
//
// The caller's thread opens, starts, stops and takes pictures; only the worker touches the FFmpeg
// state while it runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mci/Mci.h"

namespace plat {
class AudioDevice;
}

namespace plat::mci {

struct VideoFrame {
    std::int64_t timeMs = 0;  // from the start of the movie
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // XRGB8888, width per row
};

class MovieSound;
struct FfmpegState;

class MovieDecoder {
  public:
    // Opens the file and its decoders; null with `error` set when it is missing or cannot be played.
    static std::unique_ptr<MovieDecoder> Open(const std::string& path, MCIERROR& error);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    bool HasVideo() const;
    // The pictures' own size (0 x 0 without video).
    int Width() const;
    int Height() const;
    std::int64_t LengthMs() const;

    // Starts decoding at fromMs, pictures scaled to width x height, sound into `device` (none: silent).
    // A running decoder is stopped first.
    void Start(std::int64_t fromMs, int width, int height, std::shared_ptr<AudioDevice> device);
    // Stops the worker and the sound; queued pictures are dropped.
    void Stop();
    bool Running() const { return worker_.joinable(); }
    // Later pictures are scaled to this size.
    void SetOutputSize(int width, int height);

    // The newest picture due at mediaMs (its time at or before it) not handed out yet, or null. First
    // waits, up to waitCapMs of real time, until the worker has decoded past mediaMs or has finished,
    // so that what is due does not depend on how fast the worker happened to be. nextMs becomes the
    // time of the next queued picture, or -1 when none is queued.
    std::unique_ptr<VideoFrame> TakeDue(std::int64_t mediaMs, std::int64_t& nextMs, int waitCapMs);
    // The worker has reached the end of the file (or a part it could not read) and nothing is queued.
    bool Drained();

  private:
    MovieDecoder();
    void Run(std::int64_t fromMs);
    void DecodeVideo(std::int64_t fromMs);
    void DecodeAudio(std::int64_t fromMs);
    void Push(std::unique_ptr<VideoFrame> frame);

    std::unique_ptr<FfmpegState> ff_;
    std::unique_ptr<MovieSound> sound_;
    std::shared_ptr<AudioDevice> device_;
    bool started_ = false;  // decoded before: the next start seeks

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<int> outWidth_{0}, outHeight_{0};

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<VideoFrame>> queue_;
    bool finished_ = false;
};

}  // namespace plat::mci
