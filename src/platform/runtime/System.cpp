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
            g_pump.focused = true;
            return;
        case HostEvent::Type::FocusLost:
            g_pump.focused = false;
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
    // A short wait when idle keeps polling loops off the CPU; SimHost advances its clock instead.
    TheHost().PumpInput(1);
    HostEvent e;
    while (Input().PopEvent(e))
        Dispatch(e);
    FireTimers();
    if (auto presenter = IdlePresenter()) presenter(GetTickCount());
    FlushCanvas();
}

bool WindowMinimized() {
    return g_pump.minimized;
}
bool WindowHasFocus() {
    return g_pump.focused;
}
unsigned CloseRequests() {
    return g_pump.closeRequests;
}

void ResetPlatformState() {
    Input().Reset();
    Handlers() = EventHandlers{};
    g_pump = PumpState{};
    LiveTimers().clear();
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
