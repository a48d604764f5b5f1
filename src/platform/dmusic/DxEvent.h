// Event handles of the root object: a program gives a callback object, gets a handle back, and the
// platform calls the object with that handle when the event is signalled. Callbacks run only inside the
// message pump (DoEvents or a modal box), on the game's thread, like every other event.
#pragma once

#include <cstdint>

namespace plat {

class DirectXEvent {
  public:
    virtual ~DirectXEvent() = default;
    virtual void DXCallback(std::int32_t eventId) = 0;
};

// A new handle (never 0) for `sink`, or 0 when sink is null. The sink must outlive the handle.
std::int32_t CreateEvent(DirectXEvent* sink);
// Forgets a handle; signals still pending for it are dropped.
void DestroyEvent(std::int32_t handle);
// The callback object of a handle, or null.
DirectXEvent* EventSink(std::int32_t handle);

}  // namespace plat
