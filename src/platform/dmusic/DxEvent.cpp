/*
 * Keeps one process-wide table from integer handles to callback objects it does not own. The
 * platform's reset hook empties the table and starts the numbering at 1 again.
 */
#include "platform/dmusic/DxEvent.h"

#include <map>

#include "platform/runtime/System.h"

namespace plat {
namespace {

struct Events {
    std::map<std::int32_t, DirectXEvent*> sinks;
    std::int32_t next = 1;
};
Events& TheEvents() {
    static Events events;
    // A static's initializer runs once, so later calls do not add a second reset hook.
    static const bool registered = [] {
        OnPlatformReset([] { TheEvents() = Events{}; });
        return true;
    }();
    (void)registered;
    return events;
}

}  // namespace

std::int32_t CreateEvent(DirectXEvent* sink) {
    if (!sink) return 0;
    Events& e = TheEvents();
    std::int32_t handle = e.next++;
    e.sinks[handle] = sink;
    return handle;
}

void DestroyEvent(std::int32_t handle) {
    TheEvents().sinks.erase(handle);
}

DirectXEvent* EventSink(std::int32_t handle) {
    Events& e = TheEvents();
    auto it = e.sinks.find(handle);
    return it == e.sinks.end() ? nullptr : it->second;
}

}  // namespace plat
