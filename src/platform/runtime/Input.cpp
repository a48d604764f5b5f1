/*
 * Buffers what the host reports until somebody asks for it. OnKey feeds both the per-key tables
 * and the list of presses, while OnEvent fills a separate queue, so draining one leaves the others
 * alone. Input() owns the single shared instance.
 */
#include "platform/runtime/Input.h"

namespace plat {
namespace {
constexpr std::size_t kKeptPresses = 32;
bool InRange(int k) {
    return k >= 0 && k < vk::Count;
}
}  // namespace

void InputState::OnKey(int virtualKey, bool down) {
    // Codes outside 0 to vk::Count - 1 are dropped here, since they would index past both tables.
    if (!InRange(virtualKey)) return;
    if (down) {
        held_[virtualKey] = true;
        latch_[virtualKey] = true;
        presses_.push_back(virtualKey);
        if (presses_.size() > kKeptPresses) presses_.pop_front();
    } else {
        held_[virtualKey] = false;
    }
}

void InputState::OnEvent(const HostEvent& event) {
    events_.push_back(event);
}

std::int16_t InputState::Poll(int virtualKey) {
    if (!InRange(virtualKey)) return 0;
    // A key tapped and released between two polls gives 1, then 0 on the next poll.
    std::uint16_t state = (held_[virtualKey] ? 0x8000u : 0u) | (latch_[virtualKey] ? 1u : 0u);
    latch_[virtualKey] = false;
    return static_cast<std::int16_t>(state);
}

bool InputState::Held(int virtualKey) const {
    return InRange(virtualKey) && held_[virtualKey];
}

bool InputState::PopEvent(HostEvent& out) {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

std::vector<int> InputState::TakeKeyPresses() {
    std::vector<int> out(presses_.begin(), presses_.end());
    presses_.clear();
    return out;
}

void InputState::Reset() {
    for (int k = 0; k < vk::Count; ++k)
        held_[k] = latch_[k] = false;
    events_.clear();
    presses_.clear();
}

InputState& Input() {
    static InputState state;
    return state;
}

}  // namespace plat
