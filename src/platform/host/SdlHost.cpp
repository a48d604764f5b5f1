#include "platform/host/SdlHost.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace plat {
namespace {

// Milliseconds since the machine started, as the platform's tick count is.
std::uint64_t NowMs() {
    using namespace std::chrono;
    // WaitForVerticalBlank turns these milliseconds back into a time point of the steady clock, so
    // both must stay on the same clock.
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Returns -1 for a key outside the table, so the caller goes on to its other rules. Keypad 4 gives
// 0x64 with NumLock on and vk::Left with it off; keypad Enter and the arithmetic keys do not
// depend on NumLock and are left to VirtualKeyOf.
int Keypad(SDL_Scancode sc, bool numLock) {
    // With NumLock off the keypad sends the cursor keys, as on the platform the game was made for.
    struct Pad {
        SDL_Scancode sc;
        int number, cursor;
    };
    static const Pad pads[] = {
        {SDL_SCANCODE_KP_0, 0x60, 0x2D},
        {SDL_SCANCODE_KP_1, 0x61, 0x23},
        {SDL_SCANCODE_KP_2, 0x62, vk::Down},
        {SDL_SCANCODE_KP_3, 0x63, 0x22},
        {SDL_SCANCODE_KP_4, 0x64, vk::Left},
        {SDL_SCANCODE_KP_5, 0x65, 0x0C},
        {SDL_SCANCODE_KP_6, 0x66, vk::Right},
        {SDL_SCANCODE_KP_7, 0x67, 0x24},
        {SDL_SCANCODE_KP_8, 0x68, vk::Up},
        {SDL_SCANCODE_KP_9, 0x69, 0x21},
        {SDL_SCANCODE_KP_PERIOD, 0x6E, vk::Delete},
    };
    for (const Pad& p : pads)
        if (p.sc == sc) return numLock ? p.number : p.cursor;
    return -1;
}

}  // namespace

// Returns 0 for a key without a code, which Handle then drops. The order matters: the layout's
// symbol is tried before the place, so on a French layout the key in the Q position, whose symbol
// is 'a', gives 'A'.
int SdlHost::VirtualKeyOf(const SDL_Keysym& key) {
    const SDL_Scancode sc = key.scancode;
    int pad = Keypad(sc, (key.mod & KMOD_NUM) != 0);
    if (pad >= 0) return pad;
    // Letters and digits by what the key says, so the letter keys follow the keyboard layout;
    // by their place when the layout has no Latin letter there.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + (key.sym - SDLK_0);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // Reached when the digit row's plain symbols are not digits, as on a French layout. SDL
    // numbers these places 1 to 9 and then 0, so 0 needs its own test.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return vk::Return;
        case SDL_SCANCODE_ESCAPE:
            return vk::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return vk::Back;
        case SDL_SCANCODE_TAB:
            return vk::Tab;
        case SDL_SCANCODE_SPACE:
            return vk::Space;
        case SDL_SCANCODE_DELETE:
            return vk::Delete;
        case SDL_SCANCODE_INSERT:
            return 0x2D;
        case SDL_SCANCODE_HOME:
            return 0x24;
        case SDL_SCANCODE_END:
            return 0x23;
        case SDL_SCANCODE_PAGEUP:
            return 0x21;
        case SDL_SCANCODE_PAGEDOWN:
            return 0x22;
        case SDL_SCANCODE_LEFT:
            return vk::Left;
        case SDL_SCANCODE_RIGHT:
            return vk::Right;
        case SDL_SCANCODE_UP:
            return vk::Up;
        case SDL_SCANCODE_DOWN:
            return vk::Down;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return vk::Shift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return vk::Control;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return 0x12;
        case SDL_SCANCODE_PAUSE:
            return 0x13;
        case SDL_SCANCODE_CAPSLOCK:
            return 0x14;
        case SDL_SCANCODE_KP_MULTIPLY:
            return 0x6A;
        case SDL_SCANCODE_KP_PLUS:
            return 0x6B;
        case SDL_SCANCODE_KP_MINUS:
            return 0x6D;
        case SDL_SCANCODE_KP_DIVIDE:
            return 0x6F;
        default:
            return 0;
    }
}

SdlHost::SdlHost() {
    // The window is closed by the platform after the form's unload, not by SDL.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Without vsync a present does not wait for the display; pacing is left to the clock calls.
    // The next hint picks nearest-pixel scaling, so a stretched picture keeps hard edges.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The window's picture is plain memory the desktop shows, not a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // The click that brings the window to the front also arrives as a mouse press.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Audio is not started here but on the first OpenAudio, so a machine without sound can still
    // open its window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start the display: ") + SDL_GetError());
    // Text input only while an input box is open, so the game's keys never go to an IME.
    SDL_StopTextInput();
}

SdlHost::~SdlHost() {
    if (HasHost() && &TheHost() == this) SetHost(nullptr);
    CloseAudio();
    if (window_) SDL_DestroyWindow(window_);
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
}

// ---- display and window ----

DisplayInfo SdlHost::Display() const {
    DisplayInfo d;
    SDL_DisplayMode mode;
    // Display 0 stands in until there is a window, and also when SDL reports a negative index. If
    // the mode cannot be read, the defaults of DisplayInfo are returned.
    int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return d;
    d.screenWidth = mode.w;
    d.screenHeight = mode.h;
    // Four bytes a pixel is what the platform calls 32 bits, whatever the depth says.
    d.bitsPerPixel = SDL_ISPIXELFORMAT_INDEXED(mode.format) ? 8 : SDL_BYTESPERPIXEL(mode.format) * 8;
    // Masks replace the 8-8-8 defaults only when all three are non-zero; an indexed format has no
    // channel masks and reports zeros.
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (d.bitsPerPixel == 8) {
        d.redMask = d.greenMask = d.blueMask = 0;
    } else if (SDL_PixelFormatEnumToMasks(mode.format, &bpp, &r, &g, &b, &a) && r && g && b) {
        d.redMask = r;
        d.greenMask = g;
        d.blueMask = b;
    }
    // Desktops seldom know their real resolution; the game's twips assume the usual 96.
    d.dpi = 96;
    return d;
}

void SdlHost::EnsureWindow() {
    if (window_) return;
    window_ = SDL_CreateWindow(title_.c_str(), posX_, posY_, clientW_, clientH_, SDL_WINDOW_HIDDEN);
    if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    // A 409 x 200 picture needs no graphics card: the window's own picture in memory takes it for
    // less than a GL driver costs to wake, and starts no threads.
    if (!SDL_GetWindowSurface(window_))
        throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    if (!icon_.empty()) SetWindowIcon(icon_, iconW_, iconH_);
}

void SdlHost::SetWindowClientSize(int w, int h) {
    // A client size of zero or less becomes 1 pixel.
    clientW_ = std::max(1, w);
    clientH_ = std::max(1, h);
    EnsureWindow();
    SDL_SetWindowSize(window_, clientW_, clientH_);
    Redraw();
}

void SdlHost::SetWindowTitle(const std::string& title) {
    title_ = title;
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void SdlHost::SetWindowIcon(const std::vector<std::uint32_t>& rgba, int w, int h) {
    // A list shorter than w x h would let SDL read past its end.
    if (rgba.size() < static_cast<std::size_t>(w) * h || w <= 0 || h <= 0) return;
    icon_ = rgba;
    iconW_ = w;
    iconH_ = h;
    if (!window_) return;
    // The surface borrows icon_'s memory, at w * 4 bytes a row, and SDL keeps its own copy of the
    // icon, so the surface can be freed straight away.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

void SdlHost::ShowWindow(bool visible) {
    EnsureWindow();
    // Focus reads this flag, so a hidden window is not raised.
    visible_ = visible;
    if (visible) {
        SDL_ShowWindow(window_);
        Redraw();
    } else {
        SDL_HideWindow(window_);
    }
}

void SdlHost::CenterWindow() {
    // The centring constant is a marker, not a coordinate: EnsureWindow hands it to SDL, and
    // WindowPosition answers 0 for it while there is no window.
    posX_ = posY_ = SDL_WINDOWPOS_CENTERED;
    if (window_) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlHost::WindowPosition(int& x, int& y) const {
    if (window_) {
        SDL_GetWindowPosition(window_, &x, &y);
        return;
    }
    x = posX_ == static_cast<int>(SDL_WINDOWPOS_CENTERED) ? 0 : posX_;
    y = posY_ == static_cast<int>(SDL_WINDOWPOS_CENTERED) ? 0 : posY_;
}

void SdlHost::SetWindowPosition(int x, int y) {
    posX_ = x;
    posY_ = y;
    if (window_) SDL_SetWindowPosition(window_, x, y);
}

void SdlHost::Focus() {
    if (window_ && visible_) SDL_RaiseWindow(window_);
}

void SdlHost::Present(const std::uint32_t* pixels, int w, int h, int pitch) {
    if (!pixels || w <= 0 || h <= 0) return;
    EnsureWindow();
    canvasW_ = w;
    canvasH_ = h;
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
    if (screen->w == w && screen->h == h && screen->format->format == SDL_PIXELFORMAT_RGB888) {
        // The usual case: the canvas is what the window shows, pixel for pixel.
        PixelRect changed;
        if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
        const bool any = CopyChangedPixels(pixels, pitch, static_cast<std::uint32_t*>(screen->pixels),
                                           screen->pitch / 4, w, h, &changed);
        if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
        shownSurface_ = screen;
        if (any) {
            const SDL_Rect r{changed.x, changed.y, changed.w, changed.h};
            SDL_UpdateWindowSurfaceRects(window_, &r, 1);
        }
        return;
    }
    // Another size (the desktop stretched the window) or another pixel format: SDL converts and
    // stretches the whole picture.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), w, h, 32,
                                                             pitch * 4, SDL_PIXELFORMAT_RGB888);
    if (!canvas) return;
    SDL_BlitScaled(canvas, nullptr, screen, nullptr);
    SDL_FreeSurface(canvas);
    SDL_UpdateWindowSurface(window_);
}

void SdlHost::PresentPart(const std::uint32_t* pixels, int w, int h, int pitch, int px, int py, int pw,
                          int ph) {
    if (!pixels || w <= 0 || h <= 0) return;
    EnsureWindow();
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    // Only a window picture that holds the last canvas may take just the part; a new one (the window
    // changed size) or another size or format takes the whole canvas.
    if (!screen || screen != shownSurface_ || w != canvasW_ || h != canvasH_ || screen->w != w ||
        screen->h != h || screen->format->format != SDL_PIXELFORMAT_RGB888 || px < 0 || py < 0 ||
        px + pw > w || py + ph > h) {
        Present(pixels, w, h, pitch);
        return;
    }
    if (pw <= 0 || ph <= 0) return;
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    for (int y = py; y < py + ph; ++y)
        std::memcpy(static_cast<std::uint8_t*>(screen->pixels) +
                        static_cast<std::ptrdiff_t>(y) * screen->pitch + px * 4,
                    pixels + static_cast<std::ptrdiff_t>(y) * pitch + px, static_cast<std::size_t>(pw) * 4);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    const SDL_Rect r{px, py, pw, ph};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

void SdlHost::Redraw() {
    if (!window_) return;
    // The window's picture is still there; the desktop only needs it again. A new size gives a new,
    // black picture, which the platform fills by presenting the canvas again after the Expose.
    if (SDL_GetWindowSurface(window_)) SDL_UpdateWindowSurface(window_);
}

void SdlHost::ShowCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}
void SdlHost::StartTextInput() {
    SDL_StartTextInput();
}
void SdlHost::StopTextInput() {
    SDL_StopTextInput();
}

// ---- input ----

void SdlHost::Handle(const SDL_Event& e) {
    auto post = [&](HostEvent::Type type, int x = 0, int y = 0, int button = 1) {
        if (sink_) sink_->OnEvent(HostEvent{type, {}, x, y, button, -1});
    };
    // Client pixels of the picture shown, should the window have been stretched.
    auto toCanvas = [&](int& x, int& y) {
        int ww = 0, wh = 0;
        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
        if (canvasW_ > 0 && ww > 0 && wh > 0 && (ww != canvasW_ || wh != canvasH_)) {
            x = x * canvasW_ / ww;
            y = y * canvasH_ / wh;
        }
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (int key = VirtualKeyOf(e.key.keysym); key != 0 && sink_)
                sink_->OnKey(key, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            if (sink_) sink_->OnEvent(HostEvent{HostEvent::Type::TextInput, e.text.text, 0, 0, 1, -1});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int x = e.button.x, y = e.button.y;
            toCanvas(x, y);
            int button = e.button.button == SDL_BUTTON_RIGHT    ? 3
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : 1;
            HostEvent::Type type = HostEvent::Type::MouseUp;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                type =
                    e.button.clicks % 2 == 0 ? HostEvent::Type::MouseDoubleClick : HostEvent::Type::MouseDown;
            post(type, x, y, button);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    post(HostEvent::Type::Close);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    post(HostEvent::Type::Minimize);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    Redraw();
                    post(HostEvent::Type::Restore);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    post(HostEvent::Type::FocusGained);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    post(HostEvent::Type::FocusLost);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Redraw();
                    post(HostEvent::Type::Expose);
                    break;
                default:
                    break;
            }
            break;
        case SDL_QUIT:  // an interrupt or the session ending: as if the close box was clicked
            post(HostEvent::Type::Close);
            break;
        default:
            break;
    }
}

void SdlHost::PumpInput(int waitMs) {
    SDL_Event e;
    if (waitMs > 0) {
        // Reads the desktop's queue once, waiting if it is empty.
        if (SDL_WaitEventTimeout(&e, waitMs)) Handle(e);
        // Taken after the wait, so a key poll within the same millisecond skips the desktop's
        // queue.
        lastPump_ = NowMs();
    } else {
        // A key poll right after a pump learns nothing new; reading the desktop's queue for every
        // key of every pass is what would keep a core busy.
        std::uint64_t now = NowMs();
        // Events already in SDL's own queue are still delivered; only the trip to the desktop is
        // skipped.
        if (now == lastPump_) {
            DrainQueued();
            return;
        }
        SDL_PumpEvents();
        lastPump_ = now;
    }
    DrainQueued();
}

void SdlHost::PumpInputUntil(std::uint32_t wakeAt) {
    SDL_Event e;
    bool pumped = false;
    for (;;) {
        const auto left = static_cast<std::int32_t>(wakeAt - TickCount());
        if (left <= 0) break;
        // SDL's wait may come back a moment early; only an event or the tick itself ends it.
        pumped = true;
        if (SDL_WaitEventTimeout(&e, left)) {
            Handle(e);
            break;
        }
    }
    // A wait that ran has read the desktop's queue already.
    if (!pumped) SDL_PumpEvents();
    lastPump_ = NowMs();
    DrainQueued();
}

void SdlHost::PumpInputNow() {
    SDL_PumpEvents();
    lastPump_ = NowMs();
    DrainQueued();
}

void SdlHost::DrainQueued() {
    SDL_Event e;
    // SDL_PeepEvents takes from SDL's queue without pumping, so this loop does not undo the saving
    // made in PumpInput.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        Handle(e);
}

// ---- clock ----

std::uint32_t SdlHost::TickCount() {
    // Keeps the low 32 bits, so the count wraps after about 49.7 days; compare ticks by unsigned
    // difference.
    return static_cast<std::uint32_t>(NowMs());
}

void SdlHost::Sleep(std::uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SdlHost::WaitForVerticalBlank() {
    // The same 60 Hz boundaries of the tick count as the simulated host uses.
    std::uint64_t now = NowMs();
    // k is the number of the next boundary, so the result lies after now even when now is itself
    // on one. At 1000 ms, k is 61 and the boundary 61000 / 60, rounded up to 1017 ms; rounding
    // down could wake before the boundary.
    std::uint64_t k = now * 60 / 1000 + 1;
    std::uint64_t boundary = (k * 1000 + 59) / 60;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::milliseconds(boundary)));
}

// ---- audio ----

void SdlHost::AudioThunk(void* self, Uint8* stream, int len) {
    // Runs on SDL's audio thread. A stereo frame is 4 bytes, so a 4096-byte buffer asks for 1024
    // frames. Clearing the buffer first leaves silence wherever the callback writes nothing.
    auto* host = static_cast<SdlHost*>(self);
    int frameBytes = 2 * host->audioSpec_.channels;
    std::memset(stream, 0, static_cast<std::size_t>(len));
    if (host->audioCallback_ && frameBytes > 0)
        host->audioCallback_(reinterpret_cast<std::int16_t*>(stream), len / frameBytes);
}

bool SdlHost::OpenAudio(const AudioSpec& spec, AudioCallback callback) {
    // An open device may be running the old callback, so it is closed before the callback and spec
    // are replaced.
    CloseAudio();
    if (!audioInit_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        // Remembered so that later opens skip the start and the destructor ends the subsystem
        // once.
        audioInit_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = spec.rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(spec.channels);
    // 1024 frames last about 23 ms at 44100 Hz.
    want.samples = 1024;
    want.callback = &SdlHost::AudioThunk;
    want.userdata = this;
    // Stored before the device opens, because AudioThunk reads both. SDL opens devices paused, so
    // the first call comes after the unpause below.
    audioSpec_ = spec;
    audioCallback_ = std::move(callback);
    // SDL converts to whatever the device takes.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_ == 0) {
        audioCallback_ = nullptr;
        return false;
    }
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

void SdlHost::CloseAudio() {
    if (audio_ == 0) return;
    SDL_CloseAudioDevice(audio_);  // waits for a callback that is running
    // The callback is dropped only after the device has closed, when the audio thread can no
    // longer be using it.
    audio_ = 0;
    audioCallback_ = nullptr;
}

void SdlHost::LockAudio() {
    // Holds AudioThunk off until UnlockAudio; without a device there is no audio thread to hold
    // off, and both calls do nothing.
    if (audio_) SDL_LockAudioDevice(audio_);
}
void SdlHost::UnlockAudio() {
    if (audio_) SDL_UnlockAudioDevice(audio_);
}

// ---- the program's folders ----

std::string SdlHost::ProgramDir() const {
    std::string dir;
    // SDL allocates this string, so it must be freed here; on null the result falls back to ".".
    if (char* base = SDL_GetBasePath()) {
        dir = base;
        SDL_free(base);
    }
    // Strips the trailing slash, "/opt/game/" becoming "/opt/game", but leaves a lone "/" so the
    // root does not turn into an empty path.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.empty() ? "." : dir;
}

std::string SdlHost::SettingsDir() const {
    // GLib owns the returned string, so it is not freed. This only builds the path and does not
    // create the folder.
    return std::string(g_get_user_config_dir()) + "/ZorvekQR";
}

}  // namespace plat
