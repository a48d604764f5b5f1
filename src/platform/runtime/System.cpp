#include "platform/runtime/System.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Input.h"
#include "platform/win/Window.h"
#include "platform/win/WindowSystem.h"

namespace plat {
namespace {

struct PumpState {
    bool minimized = false;
    bool focused = true;
    unsigned closeRequests = 0;
};
PumpState g_pump;

// Timers that are switched on, in the order they were switched on.
std::vector<Timer*>& LiveTimers() {
    static std::vector<Timer*> timers;
    return timers;
}
bool IsLive(const Timer* t) {
    const auto& v = LiveTimers();
    return std::find(v.begin(), v.end(), t) != v.end();
}
void Register(Timer* t) {
    if (!IsLive(t)) LiveTimers().push_back(t);
}
void Unregister(Timer* t) {
    auto& v = LiveTimers();
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
}

struct FocusListener {
    int id;
    std::function<void(bool)> listener;
};
std::vector<FocusListener>& FocusListeners() {
    static std::vector<FocusListener> listeners;
    return listeners;
}
void SetFocused(bool focused) {
    g_pump.focused = focused;
    const std::vector<FocusListener> listeners = FocusListeners();  // one may remove itself
    for (const FocusListener& l : listeners)
        l.listener(focused);
}

std::vector<std::function<void()>>& ResetHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

void Dispatch(const HostEvent& e) {
    EventHandlers& h = Handlers();
    switch (e.type) {
        case HostEvent::Type::Close: {
            ++g_pump.closeRequests;
            // The form's unload has run once already; a second click on the close box finds no form.
            if (HostWindowHandle() == 0 || !IsWindowVisible(HostWindowHandle())) return;
            // Copy first: the handler may install other handlers.
            if (auto onClose = h.onClose) onClose();
            CloseHostWindow();
            // The close handler has released what the game draws and plays with: nothing of the
            // game may take another step, so the program ends here, as End would end it.
            End();
        }
        case HostEvent::Type::ListDoubleClick:
            if (auto f = h.onListDoubleClick) f(e.index);
            return;
        case HostEvent::Type::MouseDown:
        case HostEvent::Type::MouseUp:
        case HostEvent::Type::MouseDoubleClick:
            if (auto f = h.onMouse) f(static_cast<int>(e.type), e.x, e.y, e.button);
            return;
        case HostEvent::Type::TextInput:
            if (auto f = h.onText) f(e.text);
            return;
        case HostEvent::Type::Minimize:
            g_pump.minimized = true;
            return;
        case HostEvent::Type::Restore:
            g_pump.minimized = false;
            InvalidateHostCanvas();
            return;
        case HostEvent::Type::FocusGained:
            SetFocused(true);
            return;
        case HostEvent::Type::FocusLost:
            SetFocused(false);
            return;
        case HostEvent::Type::Expose:
            InvalidateHostCanvas();
            return;
    }
}

void FireTimers() {
    if (LiveTimers().empty()) return;
    const std::uint32_t now = GetTickCount();
    // A handler may switch timers on or off, or destroy them; only those still live get their turn.
    const std::vector<Timer*> snapshot = LiveTimers();
    for (Timer* t : snapshot)
        if (IsLive(t)) t->Poll(now);
}

// When the movie next has a picture to show, as its presenter said at the last pump.
struct PresenterDue {
    bool asked = false;  // false: not asked since it was set or changed
    bool due = false;
    std::uint32_t at = 0;
};
PresenterDue g_presenterDue;

// The earlier of two ticks, the count wrapping at 32 bits.
std::uint32_t Earlier(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0 ? a : b;
}

// The tick by which the pump must be back: the caller's deadline, or sooner a timer falling due or the
// movie's next picture. None when the movie's next picture is not known yet.
bool WakeTick(std::uint32_t deadline, std::uint32_t* wakeAt) {
    std::uint32_t at = deadline;
    if (IdlePresenter()) {
        if (!g_presenterDue.asked) return false;
        if (g_presenterDue.due) at = Earlier(at, g_presenterDue.at);
    }
    for (const Timer* t : LiveTimers()) {
        std::uint32_t due = 0;
        if (t->NextDue(&due)) at = Earlier(at, due);
    }
    *wakeAt = at;
    return true;
}

enum class Wait { Short, Until, None };

void Pump(Wait wait, std::uint32_t deadline = 0) {
    std::uint32_t wakeAt = 0;
    // A key poll may have taken an event (a close, a restore) off the host's queue already: it is
    // handled now, not after the wait.
    if (wait == Wait::None || (wait == Wait::Until && Input().HasEvents()))
        TheHost().PumpInputNow();
    else if (wait == Wait::Until && WakeTick(deadline, &wakeAt))
        TheHost().PumpInputUntil(wakeAt);
    else
        // A short wait when idle keeps polling loops off the CPU; SimHost advances its clock instead.
        TheHost().PumpInput(1);
    HostEvent e;
    while (Input().PopEvent(e))
        Dispatch(e);
    FireTimers();
    g_presenterDue = PresenterDue{};
    if (auto presenter = IdlePresenter()) {
        const std::uint32_t now = GetTickCount();
        const std::uint32_t next = presenter(now);
        g_presenterDue = PresenterDue{true, next > 0, now + next};
    }
    FlushCanvas();
}

}  // namespace

std::uint32_t GetTickCount() {
    return TheHost().TickCount();
}
void Sleep(std::uint32_t ms) {
    Host& host = TheHost();
    if (!IdlePresenter() || ms == 0) {
        host.Sleep(ms);
        return;
    }
    // Something keeps moving on the screen (the movie): spend the pause in steps up to its next
    // picture and show each as it falls due. Still no event handler runs.
    const std::uint32_t start = host.TickCount();
    for (;;) {
        const std::uint32_t elapsed = host.TickCount() - start;
        if (elapsed >= ms) break;
        std::uint32_t step = ms - elapsed;
        if (auto presenter = IdlePresenter()) {
            const std::uint32_t next = presenter(start + elapsed);
            if (next > 0 && next < step) step = next;
        }
        host.Sleep(step);
    }
}

std::function<std::uint32_t(std::uint32_t)>& IdlePresenter() {
    static std::function<std::uint32_t(std::uint32_t)> presenter;
    return presenter;
}

EventHandlers& Handlers() {
    static EventHandlers handlers;
    return handlers;
}

void DoEvents() {
    Pump(Wait::Short);
}
void DoEventsUntil(std::uint32_t deadline) {
    Pump(Wait::Until, deadline);
}
void DoEventsIdle() {
    Pump(Wait::Until, GetTickCount() + kIdleWaitMs);
}
void DoPendingEvents() {
    Pump(Wait::None);
}
void IdlePresenterChanged() {
    g_presenterDue = PresenterDue{};
}

bool WindowMinimized() {
    return g_pump.minimized;
}
bool WindowHasFocus() {
    return g_pump.focused;
}
int AddFocusListener(std::function<void(bool)> listener) {
    static int next = 0;
    FocusListeners().push_back({++next, std::move(listener)});
    return next;
}
void RemoveFocusListener(int id) {
    auto& v = FocusListeners();
    v.erase(std::remove_if(v.begin(), v.end(), [id](const FocusListener& l) { return l.id == id; }), v.end());
}
unsigned CloseRequests() {
    return g_pump.closeRequests;
}

void ResetPlatformState() {
    Input().Reset();
    Handlers() = EventHandlers{};
    g_pump = PumpState{};
    g_presenterDue = PresenterDue{};
    LiveTimers().clear();
    FocusListeners().clear();
    ResetWindows();
    for (const auto& hook : ResetHooks())
        hook();
}
void OnPlatformReset(std::function<void()> hook) {
    ResetHooks().push_back(std::move(hook));
}

// ---- Timer ----

Timer::~Timer() {
    Unregister(this);
}

void Timer::SetEnabled(bool on) {
    if (on) {
        if (!enabled_) start_ = GetTickCount();
        enabled_ = true;
        Register(this);
    } else {
        enabled_ = false;
        Unregister(this);
    }
}

void Timer::SetInterval(std::uint32_t ms) {
    interval_ = ms;
    // A new interval counts from now, as the window timer is set again.
    if (enabled_) start_ = GetTickCount();
}

bool Timer::NextDue(std::uint32_t* tick) const {
    if (!enabled_ || interval_ == 0) return false;
    *tick = start_ + interval_;
    return true;
}

void Timer::Poll(std::uint32_t now) {
    if (!enabled_ || interval_ == 0) return;
    if (now - start_ < interval_) return;
    start_ = now;
    if (OnTimer) {
        auto handler = OnTimer;  // the handler may replace itself
        handler();
    }
}

}  // namespace plat
