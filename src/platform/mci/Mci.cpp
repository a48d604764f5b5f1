#include "platform/mci/Mci.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/dsound/AudioDevice.h"
#include "platform/host/Host.h"
#include "platform/mci/MciCommand.h"
#include "platform/mci/MovieDecoder.h"
#include "platform/runtime/System.h"

namespace plat {
namespace {

using namespace mci;

// How long the caller's thread may wait, in real time, for the worker to catch up with the clock.
// The worker is normally ahead; the wait is what keeps a simulated run's pictures the same every time.
constexpr int kDecodeWaitCapMs = 500;
// Retry soon when the worker fell behind.
constexpr std::uint32_t kRetryMs = 10;
// The end of a movie whose file does not tell its length: it plays until its pictures run out.
constexpr std::int64_t kOpenEnded = INT64_MAX / 4;

enum class Mode { Stopped, Playing, Paused };

struct Device {
    std::string alias;  // as given
    std::string path;
    HWND window = 0;  // the child window of the parent, 0 without a parent
    std::unique_ptr<MovieDecoder> decoder;
    Mode mode = Mode::Stopped;
    std::uint32_t playTick = 0;   // tick count at the play command
    std::int64_t playFromMs = 0;  // where that play started
    std::int64_t positionMs = 0;  // where a stopped or paused movie stands
    std::int64_t endMs = 0;       // where the current play ends
};

// By lower-cased alias. Never destroyed: a movie left open at exit must not join its worker while
// the program's statics go.
std::map<std::string, std::unique_ptr<Device>>& Devices() {
    static auto* devices = new std::map<std::string, std::unique_ptr<Device>>();
    return *devices;
}

void CloseAll(bool destroyWindows) {
    for (auto& [key, dev] : Devices()) {
        dev->decoder->Stop();
        if (destroyWindows && dev->window) DestroyWindowHandle(dev->window);
    }
    Devices().clear();
    IdlePresenter() = nullptr;
}

void RegisterReset() {
    static const bool registered = [] {
        // The windows are gone already when the hook runs.
        OnPlatformReset([] { CloseAll(false); });
        return true;
    }();
    (void)registered;
}

std::int64_t MediaMs(const Device& d, std::uint32_t now) {
    return d.playFromMs + static_cast<std::int64_t>(static_cast<std::uint32_t>(now - d.playTick));
}

void Draw(const Device& d, const VideoFrame& f) {
    if (!d.window || f.pixels.empty() || !IsWindowVisible(d.window)) return;
    Canvas& canvas = CanvasOf(d.window);
    const POINT origin = ClientOriginOnCanvas(d.window);
    RECT client;
    GetClientRect(d.window, &client);
    // The child shows only inside its own client area and those of the windows it lies in.
    RECT clip{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()};
    for (HWND a = GetParent(d.window); a != 0 && GetParent(a) != 0; a = GetParent(a)) {
        const POINT o = ClientOriginOnCanvas(a);
        RECT r;
        GetClientRect(a, &r);
        clip.left = std::max(clip.left, o.x);
        clip.top = std::max(clip.top, o.y);
        clip.right = std::min(clip.right, o.x + r.Width());
        clip.bottom = std::min(clip.bottom, o.y + r.Height());
    }
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    clip.right = std::min({clip.right, canvas.width, origin.x + f.width});
    clip.bottom = std::min({clip.bottom, canvas.height, origin.y + f.height});
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::uint32_t* src =
            f.pixels.data() + static_cast<std::size_t>(y - origin.y) * f.width + (clip.left - origin.x);
        std::copy_n(src, clip.right - clip.left, canvas.Row(y) + clip.left);
    }
    canvas.dirty = true;
}

std::int64_t EndOf(const MovieDecoder& m) {
    return m.LengthMs() > 0 ? m.LengthMs() : kOpenEnded;
}

void StopDevice(Device& d, std::int64_t atMs, Mode mode) {
    d.decoder->Stop();
    d.positionMs = std::clamp<std::int64_t>(atMs, 0, EndOf(*d.decoder));
    d.mode = mode;
}

// One playing movie at `now`: its due picture, its end. Returns the ms until it wants to be looked
// at again, or 0 once it has stopped.
std::uint32_t PresentOne(Device& d, std::uint32_t now, bool& drew) {
    const std::int64_t ms = MediaMs(d, now);
    std::int64_t next = -1;
    if (d.decoder->HasVideo()) {
        if (auto frame = d.decoder->TakeDue(std::min(ms, d.endMs), next, kDecodeWaitCapMs)) {
            Draw(d, *frame);
            drew = true;
        }
    }
    const bool drained = !d.decoder->HasVideo() || d.decoder->Drained();
    if (ms >= d.endMs || (d.endMs == kOpenEnded && drained)) {
        // The end: the last picture stays in the window until the movie is closed.
        StopDevice(d, d.endMs, Mode::Stopped);
        return 0;
    }
    std::int64_t wait;
    if (next >= 0 && next <= d.endMs)
        wait = next - ms;
    else if (!drained)
        wait = kRetryMs;
    else
        wait = d.endMs - ms;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(wait, 1, 1000));
}

void EnsurePresenter() {
    if (!IdlePresenter()) IdlePresenter() = [](std::uint32_t now) { return PresentMovies(now); };
}

Device* Find(const std::string& alias) {
    auto it = Devices().find(Lower(alias));
    return it == Devices().end() ? nullptr : it->second.get();
}

MCIERROR Open(const Command& c) {
    if (Find(c.alias)) return mcierr::DuplicateAlias;
    HWND parent = 0;
    if (c.parent) {
        if (*c.parent < INT32_MIN || *c.parent > INT32_MAX || !IsWindow(static_cast<HWND>(*c.parent)))
            return mcierr::NoWindow;
        parent = static_cast<HWND>(*c.parent);
    }
    MCIERROR error = mcierr::None;
    std::unique_ptr<MovieDecoder> decoder = MovieDecoder::Open(c.device, error);
    if (!decoder) return error;

    auto d = std::make_unique<Device>();
    d->alias = c.alias;
    d->path = c.device;
    d->decoder = std::move(decoder);
    d->endMs = EndOf(*d->decoder);
    // Without a parent the movie would want a window of its own beside ours; it plays unseen.
    if (parent) {
        d->window = CreateWindowHandle(parent, 0, 0, d->decoder->Width(), d->decoder->Height(), Frame{});
        // It appears when the movie plays.
        if (d->window) SetWindowVisible(d->window, false);
    }
    RegisterReset();
    Devices()[Lower(c.alias)] = std::move(d);
    EnsurePresenter();
    return mcierr::None;
}

MCIERROR Put(Device& d, const Command& c) {
    const Placement& p = *c.window;
    if (p.width < 0 || p.height < 0) return mcierr::OutOfRange;
    if (!d.window) return mcierr::None;
    RECT now;
    GetClientRect(d.window, &now);
    // A size of 0 keeps the window's size.
    const int w = p.width > 0 ? p.width : now.Width();
    const int h = p.height > 0 ? p.height : now.Height();
    SetWindowPos(d.window, 0, p.left, p.top, w, h, SWP_NOZORDER);
    d.decoder->SetOutputSize(w, h);
    return mcierr::None;
}

MCIERROR Play(Device& d, std::int64_t fromMs, std::int64_t toMs) {
    RECT client{};
    if (d.window) GetClientRect(d.window, &client);
    const int w = d.window ? client.Width() : d.decoder->Width();
    const int h = d.window ? client.Height() : d.decoder->Height();
    d.decoder->Start(fromMs, w, h, AudioDevice::Current());
    d.mode = Mode::Playing;
    d.playTick = GetTickCount();
    d.playFromMs = fromMs;
    d.endMs = toMs;
    if (d.window) SetWindowVisible(d.window, true);
    EnsurePresenter();
    return mcierr::None;
}

MCIERROR PlayCommand(Device& d, const Command& c) {
    const std::int64_t length = EndOf(*d.decoder);
    std::int64_t from = c.from ? *c.from : d.positionMs;
    // From the end again: "play" with no position after the movie ended starts it over.
    if (!c.from && d.mode == Mode::Stopped && from >= length) from = 0;
    const std::int64_t to = c.to ? *c.to : length;
    if (from < 0 || from > length || to < from || to > length) return mcierr::OutOfRange;
    if (MCIERROR e = Play(d, from, to)) return e;
    if (c.wait) {
        // Blocks until the end, showing the pictures as they fall due.
        while (d.mode == Mode::Playing) {
            bool drew = false;
            const std::uint32_t step = PresentOne(d, GetTickCount(), drew);
            if (drew) FlushCanvas();
            if (d.mode != Mode::Playing) break;
            TheHost().Sleep(std::max<std::uint32_t>(step, 1));
        }
    }
    return mcierr::None;
}

MCIERROR Status(Device& d, const Command& c, std::string& answer) {
    if (c.statusItem == "mode") {
        answer = d.mode == Mode::Playing ? "playing" : d.mode == Mode::Paused ? "paused" : "stopped";
    } else if (c.statusItem == "length") {
        answer = std::to_string(d.decoder->LengthMs());
    } else if (c.statusItem == "position") {
        // What a playing movie has reached by now, within its play.
        const std::int64_t at =
            d.mode == Mode::Playing ? std::min(MediaMs(d, GetTickCount()), d.endMs) : d.positionMs;
        answer = std::to_string(at);
    } else {
        answer = "true";
    }
    return mcierr::None;
}

MCIERROR CloseDevice(const std::string& key) {
    auto it = Devices().find(key);
    if (it == Devices().end()) return mcierr::NoSuchDevice;
    Device& d = *it->second;
    d.decoder->Stop();
    if (d.window) DestroyWindowHandle(d.window);
    Devices().erase(it);
    if (Devices().empty()) IdlePresenter() = nullptr;
    return mcierr::None;
}

MCIERROR Execute(const Command& c, std::string& answer) {
    // A command may start, move or stop a movie: a waiting pump must not sleep past its next picture.
    IdlePresenterChanged();
    if (c.verb == Verb::Open) return Open(c);
    if (c.verb == Verb::Close && Lower(c.device) == "all") {
        CloseAll(true);
        return mcierr::None;
    }
    Device* d = Find(c.device);
    if (!d) return mcierr::NoSuchDevice;
    switch (c.verb) {
        case Verb::Put:
            return Put(*d, c);
        case Verb::Play:
            return PlayCommand(*d, c);
        case Verb::Pause:
            if (d->mode == Mode::Playing) StopDevice(*d, MediaMs(*d, GetTickCount()), Mode::Paused);
            return mcierr::None;
        case Verb::Resume:
            if (d->mode == Mode::Paused) return Play(*d, d->positionMs, d->endMs);
            return mcierr::None;
        case Verb::Stop:
            if (d->mode != Mode::Stopped)
                StopDevice(*d,
                           d->mode == Mode::Playing ? std::min(MediaMs(*d, GetTickCount()), d->endMs)
                                                    : d->positionMs,
                           Mode::Stopped);
            return mcierr::None;
        case Verb::Status:
            return Status(*d, c, answer);
        case Verb::Close:
            return CloseDevice(Lower(c.device));
        case Verb::Open:
            break;
    }
    return mcierr::UnrecognizedCommand;
}

}  // namespace

MCIERROR mciSendString(std::string_view command, char* returnString, unsigned returnLength,
                       HWND /*callback*/) {
    if (returnString && returnLength > 0) returnString[0] = '\0';
    Command c;
    std::string answer;
    MCIERROR result = ParseCommand(command, c);
    if (result == mcierr::None) result = Execute(c, answer);
    if (returnString && returnLength > 0 && result == mcierr::None) {
        const std::size_t n = std::min<std::size_t>(answer.size(), returnLength - 1);
        std::memcpy(returnString, answer.data(), n);
        returnString[n] = '\0';
    }
    if (HasHost()) TheHost().Record("mci", std::string(command) + " -> " + std::to_string(result));
    return result;
}

std::uint32_t PresentMovies(std::uint32_t now) {
    std::uint32_t soonest = 0;
    bool drew = false;
    for (auto& [key, dev] : Devices()) {
        if (dev->mode != Mode::Playing) continue;
        const std::uint32_t wait = PresentOne(*dev, now, drew);
        if (wait > 0 && (soonest == 0 || wait < soonest)) soonest = wait;
    }
    if (drew) FlushCanvas();
    return soonest;
}

int OpenMovieDevices() {
    return static_cast<int>(Devices().size());
}

std::string MciErrorText(MCIERROR code) {
    switch (code) {
        case mcierr::None:
            return "done";
        case mcierr::UnrecognizedCommand:
            return "unrecognized command";
        case mcierr::UnrecognizedKeyword:
            return "unrecognized keyword";
        case mcierr::MissingParameter:
            return "missing parameter";
        case mcierr::BadInteger:
            return "not an integer";
        case mcierr::UnterminatedQuote:
            return "a quote is not closed";
        case mcierr::NoSuchDevice:
            return "no device open under that name";
        case mcierr::DuplicateAlias:
            return "the alias is in use";
        case mcierr::FileNotFound:
            return "file not found";
        case mcierr::CannotPlayFile:
            return "cannot play this file";
        case mcierr::OutOfRange:
            return "position out of range";
        case mcierr::UnsupportedFunction:
            return "not supported";
        case mcierr::NoWindow:
            return "the parent is no window";
        case mcierr::ConflictingFlags:
            return "a keyword is given twice";
        default:
            return "error " + std::to_string(code);
    }
}

}  // namespace plat
