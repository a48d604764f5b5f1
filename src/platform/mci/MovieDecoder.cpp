/*
 * Opens a movie through libavformat and runs a worker thread that reads packets, decodes them and
 * sends the result two ways. Pictures are scaled and put in a bounded queue that the caller
 * empties with TakeDue; sound is resampled to stereo floats and appended to a MovieSound that the
 * mixer drains. Start ends any earlier run, registers the sound and launches Run; Stop joins the
 * worker before it takes the sound out of the mixer. lock_ guards queue_ and finished_, and
 * changed_ signals in both directions: room in the queue for the worker, a new picture or the end
 * for the caller.
 */
#include "platform/mci/MovieDecoder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/Mixer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat::mci {
namespace {

// Pictures decoded ahead of their time; enough to ride out a slow frame, little memory.
constexpr std::size_t kQueuedFrames = 6;
// No window we could show is larger; bigger requests draw nothing rather than allocate without end.
constexpr int kMaxSide = 4096;
// Sound decoded ahead of the device; more is dropped (a badly interleaved file).
constexpr std::size_t kMaxSoundSeconds = 8;

// Rounds to the nearest millisecond: 3003 ticks of 1/90000 s are 33.37 ms and come back as 33.
std::int64_t ToMs(std::int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AVRational{1, 1000});
}

}  // namespace

// The sound of a playing movie: stereo float samples at the mixer's rate, handed over by the worker
// and played by the mixer as it pulls.
class MovieSound : public MixerStream {
  public:
    explicit MovieSound(int rate) : rate_(rate) {}
    int Rate() const { return rate_; }

    // `frames` counts left/right pairs, while the limit counts floats: at 48000 Hz it is 8 * 48000
    // * 2 = 768000. The limit is tested before the insert, so a block is taken whole or dropped
    // whole, and the buffer can end up over the limit by less than one block.
    void Push(const float* stereo, int frames) {
        std::lock_guard<std::mutex> g(lock_);
        const std::size_t room = kMaxSoundSeconds * static_cast<std::size_t>(rate_) * 2;
        if (samples_.size() >= room) return;
        samples_.insert(samples_.end(), stereo, stereo + static_cast<std::size_t>(frames) * 2);
    }
    void Clear() {
        std::lock_guard<std::mutex> g(lock_);
        samples_.clear();
    }

    // Adds to what is already in left and right instead of overwriting it, and scales to the
    // 16-bit range, so a sample of 0.5 adds 16384. When fewer frames are buffered than asked for,
    // the rest of the output is left as it was and the movie is silent there. The rate argument is
    // ignored because DecodeAudio has already resampled to Rate().
    void Render(float* left, float* right, int frames, int /*rate*/) override {
        std::lock_guard<std::mutex> g(lock_);
        const std::size_t have = samples_.size() / 2;
        const std::size_t n = std::min<std::size_t>(have, static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < n; ++i) {
            left[i] += samples_[2 * i] * 32768.0f;
            right[i] += samples_[2 * i + 1] * 32768.0f;
        }
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(2 * n));
    }

  private:
    const int rate_;
    std::mutex lock_;
    std::deque<float> samples_;
};

// Owns every FFmpeg object of one movie. The free functions in the destructor accept null, so Open
// can return at any step and let a half-filled state clean up after itself.
struct FfmpegState {
    AVFormatContext* format = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    int resamplerRate = 0;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::int64_t videoStart = 0, audioStart = 0;  // first timestamps, in their stream's time base
    double frameMs = 0;                           // nominal picture duration
    // Time of the last decoded picture, used to place one that has no timestamp; -1 means none
    // since opening or the last seek.
    std::int64_t lastVideoMs = -1;
    std::int64_t lengthMs = 0;
    int width = 0, height = 0;
    std::vector<std::uint32_t> scratch;  // the scaler's output, rows padded

    ~FfmpegState() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }
};

namespace {

// Returns an open decoder that the caller owns, or null when there is no codec for the stream or
// it will not open; a half-made context is freed here.
AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

MovieDecoder::MovieDecoder() = default;

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so it has to be joined first.
MovieDecoder::~MovieDecoder() {
    Stop();
}

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const std::string& path, MCIERROR& error) {
    // A damaged movie fails in silence, like every other movie failure.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;

    // With an error code the check does not throw; a directory or a path that cannot be examined
    // also counts as not found.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = mcierr::FileNotFound;
        return nullptr;
    }
    std::unique_ptr<MovieDecoder> d(new MovieDecoder());
    d->ff_ = std::make_unique<FfmpegState>();
    FfmpegState& ff = *d->ff_;
    // Set in advance so that each early return below reports it; only the end of the function
    // changes it to None.
    error = mcierr::CannotPlayFile;

    // Only the file itself: no other protocol, and no demuxer that reaches for other files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The explicit prefix keeps a file name that contains a colon from being read as a protocol
    // name.
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&ff.format, url.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
    // whether or not the open worked.
    av_dict_free(&options);
    if (opened < 0) return nullptr;
    if (avformat_find_stream_info(ff.format, nullptr) < 0) return nullptr;

    ff.videoIndex = av_find_best_stream(ff.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Naming the video stream as related prefers sound from the same program. A stream that is not
    // found gives a negative error code rather than exactly -1, hence the tests for < 0.
    ff.audioIndex = av_find_best_stream(ff.format, AVMEDIA_TYPE_AUDIO, -1, ff.videoIndex, nullptr, 0);
    if (ff.videoIndex < 0 && ff.audioIndex < 0) return nullptr;

    if (ff.videoIndex >= 0) {
        AVStream* s = ff.format->streams[ff.videoIndex];
        ff.video = OpenDecoder(s);
        // A picture we cannot decode is a movie we cannot play; a sound we cannot is only silence.
        if (!ff.video || ff.video->width <= 0 || ff.video->height <= 0) return nullptr;
        ff.width = ff.video->width;
        ff.height = ff.video->height;
        // Subtracted from each timestamp later, so a stream whose first timestamp is not 0 still
        // begins at 0 ms.
        ff.videoStart = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        // A rate of 30000/1001 gives 33.37 ms a picture; without a usable rate, 15 pictures a
        // second (66.67 ms) are assumed.
        ff.frameMs = rate.num > 0 && rate.den > 0 ? 1000.0 * rate.den / rate.num : 1000.0 / 15;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) ff.lengthMs = ToMs(s->duration, s->time_base);
    }
    if (ff.audioIndex >= 0) {
        AVStream* s = ff.format->streams[ff.audioIndex];
        ff.audio = OpenDecoder(s);
        if (!ff.audio) ff.audioIndex = -1;
        ff.audioStart = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        // The sound's duration counts only when there is no video; otherwise the picture stream
        // decides the length.
        if (ff.videoIndex < 0 && s->duration != AV_NOPTS_VALUE && s->duration > 0)
            ff.lengthMs = ToMs(s->duration, s->time_base);
    }
    // Last resort is the container's duration, in microseconds: 5250000 becomes 5250 ms. If that
    // is unknown too, the length stays 0.
    if (ff.lengthMs <= 0 && ff.format->duration != AV_NOPTS_VALUE && ff.format->duration > 0)
        ff.lengthMs = ToMs(ff.format->duration, AVRational{1, AV_TIME_BASE});

    ff.packet = av_packet_alloc();
    ff.frame = av_frame_alloc();
    if (!ff.packet || !ff.frame) return nullptr;

    d->outWidth_ = ff.width;
    d->outHeight_ = ff.height;
    error = mcierr::None;
    return d;
}

// This and the getters below read values that are set in Open and not written afterwards, so they
// can be called while the worker runs.
bool MovieDecoder::HasVideo() const {
    return ff_->videoIndex >= 0;
}
int MovieDecoder::Width() const {
    return ff_->width;
}
int MovieDecoder::Height() const {
    return ff_->height;
}
std::int64_t MovieDecoder::LengthMs() const {
    return ff_->lengthMs;
}

// Atomics, so this can be called during playback. The worker reads them for each picture it
// scales; those already queued keep their old size.
void MovieDecoder::SetOutputSize(int width, int height) {
    outWidth_ = width;
    outHeight_ = height;
}

// Everything the worker reads (sound_, an empty queue, stop_ cleared) is in place before the
// thread is created. Without a device or a sound decoder, sound_ stays null and the movie plays
// silently.
void MovieDecoder::Start(std::int64_t fromMs, int width, int height, std::shared_ptr<AudioDevice> device) {
    Stop();
    SetOutputSize(width, height);
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.clear();
        finished_ = false;
    }
    device_ = std::move(device);
    if (device_ && ff_->audio) {
        sound_ = std::make_unique<MovieSound>(device_->TheMixer().Rate());
        // The stream list is changed under the mixer's own lock. It is given a raw pointer, so
        // sound_ must stay alive until Stop has removed it.
        std::lock_guard<std::mutex> g(device_->TheMixer().Lock());
        device_->TheMixer().AddStream(sound_.get());
    }
    stop_ = false;
    worker_ = std::thread([this, fromMs] { Run(fromMs); });
}

// Does nothing harmful when no worker runs, which is why Start and the destructor call it
// unconditionally.
void MovieDecoder::Stop() {
    if (worker_.joinable()) {
        {
            // Under the lock, so a worker about to wait for room in the queue cannot miss it.
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    // Only after the join, since the worker pushes into sound_, and before the reset, since the
    // mixer still holds its pointer.
    if (device_ && sound_) {
        std::lock_guard<std::mutex> g(device_->TheMixer().Lock());
        device_->TheMixer().RemoveStream(sound_.get());
    }
    sound_.reset();
    device_.reset();
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
}

// Blocks the worker while six pictures are waiting, which is what paces decoding to playback.
// After Stop the picture is dropped. The notify wakes a TakeDue that is waiting for it.
void MovieDecoder::Push(std::unique_ptr<VideoFrame> frame) {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [this] { return stop_ || queue_.size() < kQueuedFrames; });
    if (stop_) return;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
}

// Takes out everything the decoder has ready, since one packet can yield no picture or several.
// The loop ends when the decoder wants more input, is at its end or fails, or when Stop is called.
void MovieDecoder::DecodeVideo(std::int64_t fromMs) {
    FfmpegState& ff = *ff_;
    AVStream* s = ff.format->streams[ff.videoIndex];
    while (!stop_ && avcodec_receive_frame(ff.video, ff.frame) == 0) {
        std::int64_t ms;
        const std::int64_t ts = ff.frame->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE)
            ms = ToMs(ts - ff.videoStart, s->time_base);
        else
            ms = ff.lastVideoMs < 0 ? 0 : ff.lastVideoMs + static_cast<std::int64_t>(ff.frameMs);
        // Kept for skipped pictures too, so that the next one without a timestamp is counted on
        // from here; at 66.67 ms a picture the step is cut to 66.
        ff.lastVideoMs = ms;
        // After a seek to the key frame before fromMs: the pictures that end before it never show.
        if (ms + static_cast<std::int64_t>(ff.frameMs) <= fromMs) {
            // With 40 ms pictures and fromMs 1000, the one at 960 ends at 1000 and is dropped; one
            // at 980 is still showing at 1000 and is kept.
            av_frame_unref(ff.frame);
            continue;
        }
        auto out = std::make_unique<VideoFrame>();
        out->timeMs = ms;
        const int w = outWidth_, h = outHeight_;
        // For a size outside these limits the picture is still queued, with its time but no
        // pixels, so timing and the end of the movie work as usual.
        if (w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide) {
            // Reuses the scaler while sizes and format stay the same and replaces it when they
            // change, so SetOutputSize takes effect in the middle of a movie.
            ff.scaler = sws_getCachedContext(ff.scaler, ff.frame->width, ff.frame->height,
                                             static_cast<AVPixelFormat>(ff.frame->format), w, h,
                                             AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (ff.scaler) {
                // The scaler writes whole blocks of pixels, past the end of a row that is not a multiple
                // of its block: scale into rows with room to spare, then keep what is ours.
                const int stride = (w + 31) / 32 * 32 + 32;
                // For w = 100 the stride is 128 + 32 = 160 pixels and for w = 64 it is 96, so each
                // row has at least 32 to spare, and one spare row follows the last.
                ff.scratch.resize(static_cast<std::size_t>(stride) * (h + 1));
                std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(ff.scratch.data()), nullptr, nullptr,
                                        nullptr};
                // FFmpeg counts strides in bytes, the code around it in 4-byte pixels.
                int dstStride[4] = {stride * 4, 0, 0, 0};
                sws_scale(ff.scaler, ff.frame->data, ff.frame->linesize, 0, ff.frame->height, dst, dstStride);
                out->width = w;
                out->height = h;
                out->pixels.resize(static_cast<std::size_t>(w) * h);
                for (int y = 0; y < h; ++y) {
                    const std::uint32_t* src = ff.scratch.data() + static_cast<std::size_t>(y) * stride;
                    std::uint32_t* row = out->pixels.data() + static_cast<std::size_t>(y) * w;
                    // The top byte is unused on the canvas; keep it 0 whatever the scaler left there.
                    for (int x = 0; x < w; ++x)
                        row[x] = src[x] & 0x00FFFFFF;
                }
            }
        }
        av_frame_unref(ff.frame);
        Push(std::move(out));
    }
}

// Same receive loop as DecodeVideo, but nothing here waits: MovieSound drops what it has no room
// for, so sound never holds up the pictures.
void MovieDecoder::DecodeAudio(std::int64_t fromMs) {
    FfmpegState& ff = *ff_;
    AVStream* s = ff.format->streams[ff.audioIndex];
    while (!stop_ && avcodec_receive_frame(ff.audio, ff.frame) == 0) {
        AVFrame* f = ff.frame;
        if (!sound_ || f->nb_samples <= 0 || f->sample_rate <= 0) {
            av_frame_unref(f);
            continue;
        }
        const std::int64_t ts = f->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE && fromMs > 0) {
            const std::int64_t endMs =
                ToMs(ts - ff.audioStart, s->time_base) + 1000LL * f->nb_samples / f->sample_rate;
            // Blocks are dropped whole or played whole. With fromMs 1000, 1024 samples at 48000 Hz
            // starting at 980 end at 1001 and are played from their beginning.
            if (endMs <= fromMs) {
                av_frame_unref(f);
                continue;
            }
        }
        // Built from the first block that is played, as only a decoded frame tells its real
        // format. A missing or invalid channel layout is replaced by the default one for that
        // number of channels. Run frees the resampler on a seek, so it is built again here.
        if (!ff.resampler) {
            AVChannelLayout in{};
            if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0)
                av_channel_layout_default(&in, std::max(1, f->ch_layout.nb_channels));
            else
                av_channel_layout_copy(&in, &f->ch_layout);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            const int rc =
                swr_alloc_set_opts2(&ff.resampler, &stereo, AV_SAMPLE_FMT_FLT, sound_->Rate(), &in,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            if (rc < 0 || swr_init(ff.resampler) < 0) {
                swr_free(&ff.resampler);
                sound_->Clear();
                ff.audioIndex = -1;  // silent from here on
                av_frame_unref(f);
                return;
            }
        }
        // An upper bound that includes samples the resampler still holds; swr_convert returns how
        // many pairs it really wrote, and only those are pushed.
        const int room = swr_get_out_samples(ff.resampler, f->nb_samples);
        if (room > 0) {
            std::vector<float> out(static_cast<std::size_t>(room) * 2);
            std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
            const int got = swr_convert(ff.resampler, dst, room,
                                        const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
            if (got > 0) sound_->Push(out.data(), got);
        }
        av_frame_unref(f);
    }
}

// The worker's body: seeks if needed, then reads packet by packet and empties both decoders after
// each one, so that they have room for the next.
void MovieDecoder::Run(std::int64_t fromMs) {
    FfmpegState& ff = *ff_;
    // A first start at 0 needs no seek, as the file has just been opened. Otherwise the target is
    // in microseconds on the container's clock: 1500 ms becomes 1500000 plus its start time. The
    // backward flag lands at or before the target, and DecodeVideo and DecodeAudio drop the
    // surplus.
    if (started_ || fromMs > 0) {
        const std::int64_t target = av_rescale(std::max<std::int64_t>(fromMs, 0), AV_TIME_BASE, 1000) +
                                    (ff.format->start_time == AV_NOPTS_VALUE ? 0 : ff.format->start_time);
        av_seek_frame(ff.format, -1, target, AVSEEK_FLAG_BACKWARD);
        // The decoders still hold data from the old position, and after an earlier run to the end
        // they accept no packets until flushed. The resampler goes for the same reason: it may
        // hold old samples.
        if (ff.video) avcodec_flush_buffers(ff.video);
        if (ff.audio) avcodec_flush_buffers(ff.audio);
        swr_free(&ff.resampler);
        ff.lastVideoMs = -1;
    }
    started_ = true;

    bool eof = false;
    while (!stop_ && !eof) {
        const int r = av_read_frame(ff.format, ff.packet);
        if (r < 0) {
            // The end, or a part that cannot be read: what is decoded so far still plays.
            eof = true;
            // A null packet tells a decoder that no more input comes; the DecodeVideo and
            // DecodeAudio calls below then collect what it was holding back.
            if (ff.video) avcodec_send_packet(ff.video, nullptr);
            if (ff.audio && ff.audioIndex >= 0) avcodec_send_packet(ff.audio, nullptr);
        } else if (ff.packet->stream_index == ff.videoIndex && ff.video) {
            avcodec_send_packet(ff.video, ff.packet);
        } else if (ff.packet->stream_index == ff.audioIndex && ff.audio && sound_) {
            avcodec_send_packet(ff.audio, ff.packet);
        }
        if (r >= 0) av_packet_unref(ff.packet);
        if (ff.video) DecodeVideo(fromMs);
        if (ff.audio && ff.audioIndex >= 0) DecodeAudio(fromMs);
    }
    // Also reached when Stop ends the loop; the next Start clears the flag. The notify releases a
    // TakeDue that is waiting for a picture that will not come.
    std::lock_guard<std::mutex> g(lock_);
    finished_ = true;
    changed_.notify_all();
}

// With pictures at 0, 66 and 133 queued and mediaMs 100, returns the one at 66, drops the one at 0
// and sets nextMs to 133. A later picture in the queue proves that nothing due is still to come,
// which ends the wait.
std::unique_ptr<VideoFrame> MovieDecoder::TakeDue(std::int64_t mediaMs, std::int64_t& nextMs, int waitCapMs) {
    std::unique_ptr<VideoFrame> due;
    std::unique_lock<std::mutex> g(lock_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitCapMs);
    for (;;) {
        bool popped = false;
        while (!queue_.empty() && queue_.front()->timeMs <= mediaMs) {
            due = std::move(queue_.front());
            queue_.pop_front();
            popped = true;
        }
        // The worker may be blocked on a full queue; without this it could not go on to the
        // pictures this loop waits for.
        if (popped) changed_.notify_all();
        if (!queue_.empty() || finished_ || !worker_.joinable()) break;
        // The deadline is a fixed point in time, so repeated wake-ups do not stretch the wait
        // beyond waitCapMs.
        if (changed_.wait_until(g, deadline) == std::cv_status::timeout) break;
    }
    // -1 can also mean that the worker is behind; Drained tells whether the movie is over.
    nextMs = queue_.empty() ? -1 : queue_.front()->timeMs;
    return due;
}

// An empty queue alone may only mean that decoding is slow, so both conditions are read under one
// lock.
bool MovieDecoder::Drained() {
    std::lock_guard<std::mutex> g(lock_);
    return finished_ && queue_.empty();
}

}  // namespace plat::mci
