// The host seam: the one small interface between our platform layer and the machine.
//
// Everything above this line (platform services, graphics, sound, game, window) is the same code
// in the real program (SdlHost) and in tests and headless runs (SimHost). The platform layer talks
// to the machine only through a Host:
//   - the window's canvas goes out (one 32-bit XRGB8888 picture of the whole client area),
//   - input comes in (keys, text, mouse, close, minimise, focus) through an InputSink,
//   - the clock (tick count, sleep, waits),
//   - the audio device pulls mixed samples from a callback,
//   - display facts (bits per pixel, screen size, DPI),
//   - a few facts about where the program lives (its folder, the settings folder).
//
// The host never calls into the game. It calls the InputSink only from inside PumpInput(), which the
// platform calls from the key-state poll and from the message pump; the platform decides which of the
// delivered events run handlers (only the message pump runs them).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Windows virtual-key codes; the game polls keys by these numbers.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Escape = 0x1B,
              Space = 0x20, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Delete = 0x2E, Numpad0 = 0x60,
              Numpad2 = 0x62, Numpad4 = 0x64, Numpad6 = 0x66, Numpad8 = 0x68;
// Letters and digits are their upper-case ASCII codes: 'Z', 'X', 'F', 'P', 'M', 'W', 'N', '0'...
constexpr int Count = 256;
}  // namespace vk

// What the host delivers besides key transitions.
struct HostEvent {
    enum class Type {
        TextInput,  // text typed (UTF-8), through the IME where there is one
        MouseDown,  // button press at (x, y) in client pixels of the top-level window
        MouseUp,
        MouseDoubleClick,
        ListDoubleClick,  // scripted runs only: double-click entry `index` of the list box
        Close,            // the user asked to close the window
        Minimize,
        Restore,
        FocusGained,
        FocusLost,
        Expose,  // the window needs its canvas shown again
    };
    Type type;
    std::string text;
    int x = 0, y = 0;
    int button = 1;  // 1 left, 2 middle, 3 right
    int index = -1;
};

// Where the platform receives input. Key transitions feed the asynchronous key state directly;
// everything else is queued for the message pump.
class InputSink {
  public:
    virtual ~InputSink() = default;
    virtual void OnKey(int virtualKey, bool down) = 0;
    virtual void OnEvent(const HostEvent& event) = 0;
};

struct DisplayInfo {
    int bitsPerPixel = 32;  // what GetDeviceCaps(BITSPIXEL) answers and the surfaces' format
    // Channel masks of the display's pixel format (for 16-bit: 5-6-5 or 5-5-5; 24 and 32: 8-8-8).
    std::uint32_t redMask = 0x00FF0000, greenMask = 0x0000FF00, blueMask = 0x000000FF;
    int screenWidth = 1920, screenHeight = 1080;
    int dpi = 96;
};

// The answer a scripted run gives to a modal box. Interactive hosts return none and let the
// toolkit draw the box and wait for the player.
struct BoxAnswer {
    bool ok = true;    // OK (true) or Cancel (false)
    std::string text;  // for input boxes: the text typed
};

struct AudioSpec {
    int rate = 44100;
    int channels = 2;  // interleaved signed 16-bit
};
// Fills `frames` frames of interleaved S16 samples. Called on the audio thread (SdlHost) or from
// PullAudio on the caller's thread (SimHost).
using AudioCallback = std::function<void(std::int16_t* samples, int frames)>;

class Host {
  public:
    virtual ~Host() = default;

    // ---- display and window ----
    virtual DisplayInfo Display() const = 0;
    // Creates or resizes the top-level window to a client area of w x h pixels (the form's client area).
    virtual void SetWindowClientSize(int w, int h) = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    // RGBA8888 icon picture.
    virtual void SetWindowIcon(const std::vector<std::uint32_t>& rgba, int w, int h) = 0;
    virtual void ShowWindow(bool visible) = 0;
    // Moves the window to the centre of the screen.
    virtual void CenterWindow() = 0;
    // Screen position of the client area's top-left corner.
    virtual void WindowPosition(int& x, int& y) const = 0;
    virtual void SetWindowPosition(int x, int y) = 0;
    // Takes the keyboard focus for the window.
    virtual void Focus() = 0;
    // Shows a finished canvas: w x h XRGB8888 pixels, `pitch` pixels per row. The host copies it.
    virtual void Present(const std::uint32_t* pixels, int w, int h, int pitch) = 0;
    // Present of a canvas that has changed only inside the part (px, py, pw x ph; empty: nowhere)
    // since the host was last given it. Taken as a whole Present by a host that keeps no picture.
    virtual void PresentPart(const std::uint32_t* pixels, int w, int h, int pitch, int /*px*/, int /*py*/,
                             int /*pw*/, int /*ph*/) {
        Present(pixels, w, h, pitch);
    }
    virtual void ShowCursor(bool visible) = 0;
    // Text input (IME) on or off, for the text-input box.
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;

    // ---- input ----
    virtual void SetInputSink(InputSink* sink) = 0;
    // Delivers pending input to the sink. With waitMs > 0 it may block up to that long when nothing is
    // pending (so idle loops do not burn a core); SimHost advances its clock instead.
    virtual void PumpInput(int waitMs) = 0;
    // The message pump of a loop that waits for something: delivers pending input, and when there is
    // none blocks until some arrives or the tick count reaches wakeAt (no wait when it has). A host
    // with a clock of its own takes it as one pump, PumpInput(1), so its runs keep their timing.
    virtual void PumpInputUntil(std::uint32_t wakeAt) {
        (void)wakeAt;
        PumpInput(1);
    }
    // The message pump of a loop that waits for nothing: delivers pending input and never blocks.
    // Taken as one pump, PumpInput(1), by a host with a clock of its own.
    virtual void PumpInputNow() { PumpInput(1); }

    // ---- clock ----
    // Milliseconds, wrapping at 32 bits, like GetTickCount.
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;
    // Blocks until the start of the next 60 Hz vertical blank (a software boundary of the clock).
    virtual void WaitForVerticalBlank() = 0;

    // ---- audio ----
    // Opens the audio device; false when there is none usable.
    virtual bool OpenAudio(const AudioSpec& spec, AudioCallback callback) = 0;
    virtual void CloseAudio() = 0;
    // Guards state the audio callback reads; the game thread holds it only briefly.
    virtual void LockAudio() = 0;
    virtual void UnlockAudio() = 0;

    // ---- boxes ----
    // A scripted answer for a modal box that is opening, or none for an interactive host.
    // kind is "msgbox" or "inputbox"; the description is recorded by SimHost.
    virtual std::optional<BoxAnswer> ScriptedBoxAnswer(const std::string& kind,
                                                       const std::string& description) = 0;

    // ---- facts about the program ----
    // The program's own folder (App.Path), with no trailing slash; data/ lies beside it.
    virtual std::string ProgramDir() const = 0;
    // The per-user folder for the settings file (created on first write).
    virtual std::string SettingsDir() const = 0;

    // ---- recording (SimHost logs these; SdlHost ignores them) ----
    // kind: "sound", "settings", "msgbox", "inputbox", "end"...; detail: one line.
    virtual void Record(const std::string& kind, const std::string& detail) = 0;
};

// A rectangle of pixels; empty when w or h is 0.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// Copies the pixels of `from` that differ from `to` (both w x h 32-bit pixels, pitches in pixels) and
// gives the rectangle that holds them; false when nothing differs. Presents copy only what changed.
bool CopyChangedPixels(const std::uint32_t* from, int fromPitch, std::uint32_t* to, int toPitch, int w, int h,
                       PixelRect* changed);

// The host the platform runs on. The program or test installs one before any platform call.
Host& TheHost();
void SetHost(Host* host);
bool HasHost();

}  // namespace plat
