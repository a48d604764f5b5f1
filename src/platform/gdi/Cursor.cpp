/*
 * Keeps the cursor's display count and tells the host only when a call crosses between -1 and 0.
 */
#include "platform/gdi/Cursor.h"

#include "platform/host/Host.h"
#include "platform/runtime/System.h"

namespace plat {
namespace {
int& Count() {
    static int count = 0;
    // Registered once, on first use, so that a platform reset returns the count to 0.
    static const bool registered = [] {
        OnPlatformReset([] { Count() = 0; });
        return true;
    }();
    (void)registered;
    return count;
}
}  // namespace

int ShowCursor(bool show) {
    int& count = Count();
    const bool wasVisible = count >= 0;
    count += show ? 1 : -1;
    if ((count >= 0) != wasVisible) TheHost().ShowCursor(count >= 0);
    return count;
}

int CursorDisplayCount() {
    return Count();
}

}  // namespace plat
