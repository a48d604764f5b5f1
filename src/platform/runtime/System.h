// The kernel and message-loop services the game uses: tick count, sleep, the message pump and timers.
// The key-state poll lives in KeyState.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// Milliseconds since an arbitrary start, wrapping at 32 bits (GetTickCount).
std::uint32_t GetTickCount();
// Fixed pause; runs no event handler.
void Sleep(std::uint32_t ms);

// A platform service that shows pictures on its own while the game waits (the movie window) sets
// this. It is called with the tick count, shows on the canvas what has fallen due, and returns the
// ms until it next has something to show (0: nothing). While it is set, Sleep spends its pause in
// steps up to those times, calling it between them, and DoEvents calls it before showing the canvas.
// It must run no event handler.
std::function<std::uint32_t(std::uint32_t now)>& IdlePresenter();

// Pumps the window's message queue once (DoEvents): delivers host input, runs the event handlers
// (close, list double-click, focus and minimise changes) and fires due timers. Only here do events
// and timers run. Shows the window's canvas if it changed. With nothing to do it may block for a
// moment in the host's event wait, so polling loops do not burn a core.
// A close of the shown window runs the close handler and then ends the program (EndProgram, as End
// does): no caller ever gets control back after it, so nothing draws or saves on what it released.
void DoEvents();
// DoEvents for a loop that waits for the tick count to reach `deadline` (a frame's start, a menu's
// next key poll). With nothing to do it blocks until input arrives, a timer falls due, the movie has
// a picture to show, or the deadline comes, whichever is first, so a waiting loop wakes only when
// something it looks at can have changed.
void DoEventsUntil(std::uint32_t deadline);
// DoEvents for a loop that waits only for input, window state or a flag an event handler sets (a
// message waiting for X, the pause while minimised): with nothing to do it sleeps until something
// arrives, a timer falls due or the movie has a picture, and never longer than kIdleWaitMs.
void DoEventsIdle();
inline constexpr std::uint32_t kIdleWaitMs = 100;
// DoEvents that never waits, for a pump that is not part of a wait (the one after a frame's present).
void DoPendingEvents();
// Something that shows pictures on its own (the movie) was started or moved: the next pump asks the
// presenter again before it waits.
void IdlePresenterChanged();

// A window timer (interval in ms, enabled flag). It fires only inside DoEvents, at most once per pump,
// when Interval ms have passed since it was enabled or last fired.
class Timer {
  public:
    explicit Timer(std::uint32_t intervalMs = 0) : interval_(intervalMs) {}
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    void SetInterval(std::uint32_t ms);
    std::uint32_t Interval() const { return interval_; }
    std::function<void()> OnTimer;

    // Called by the pump.
    void Poll(std::uint32_t now);
    // The tick count at which the next Poll fires it; false when it cannot fire.
    bool NextDue(std::uint32_t* tick) const;

  private:
    std::uint32_t interval_ = 0;
    bool enabled_ = false;
    std::uint32_t start_ = 0;
};

// Window-level event handlers the pump runs. The window layer installs them.
struct EventHandlers {
    std::function<void()> onClose;                     // Form_QueryUnload, then the window closes
    std::function<void(int index)> onListDoubleClick;  // lstItem_DblClick on entry `index`
    // Mouse input on the form, in client pixels; the toolkit routes it to controls. type is the
    // HostEvent::Type (MouseDown, MouseUp or MouseDoubleClick) as a number.
    std::function<void(int type, int x, int y, int button)> onMouse;
    std::function<void(const std::string& text)> onText;  // text typed (for boxes)
};
EventHandlers& Handlers();

// Window state the pump keeps from host events.
bool WindowMinimized();
bool WindowHasFocus();
// A service that must follow the window's focus (the mixer) is told by the pump as it changes, so
// nothing has to poll it. Returns an id for RemoveFocusListener.
int AddFocusListener(std::function<void(bool focused)> listener);
void RemoveFocusListener(int id);

// Tests: puts the platform back as it was at program start (key state, event queue, handlers, window
// state, windows and timers), then runs the hooks that other services registered for the same purpose.
void ResetPlatformState();
void OnPlatformReset(std::function<void()> hook);

}  // namespace plat
