// The platform's side of the host's input: the asynchronous key table (held + pressed-since latch)
// and the queue of window events that only the message pump drains. Internal to the platform; the
// game reads keys through KeyState.h and gets events through the pump (System.h).
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/host/Host.h"

namespace plat {

class InputState : public InputSink {
  public:
    void OnKey(int virtualKey, bool down) override;
    void OnEvent(const HostEvent& event) override;

    // One poll of a key: 0x8000 while held, | 1 when pressed since the previous poll; clears the latch.
    std::int16_t Poll(int virtualKey);
    bool Held(int virtualKey) const;

    // Window events in arrival order, for the pump.
    bool PopEvent(HostEvent& out);
    bool HasEvents() const { return !events_.empty(); }

    // Key presses in arrival order, for the modal boxes (Enter, Esc, Backspace). Only the most recent
    // few are kept when nobody takes them.
    std::vector<int> TakeKeyPresses();

    void Reset();

  private:
    bool held_[vk::Count] = {};
    bool latch_[vk::Count] = {};
    std::deque<HostEvent> events_;
    std::deque<int> presses_;
};

// The one input state, installed as the sink of every host by SetHost.
InputState& Input();

// How many close requests arrived at all, handled or not (a box shown while no form is visible).
unsigned CloseRequests();

}  // namespace plat
