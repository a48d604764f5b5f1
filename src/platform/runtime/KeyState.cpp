#include "platform/runtime/KeyState.h"

#include "platform/host/Host.h"
#include "platform/runtime/Input.h"

namespace plat {

std::int16_t GetAsyncKeyState(int virtualKey) {
    // Fresh transitions from the host; other events wait in the queue for the pump, so no handler runs.
    TheHost().PumpInput(0);
    return Input().Poll(virtualKey);
}

}  // namespace plat
