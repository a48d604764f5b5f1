// The mouse cursor's display count, as ShowCursor keeps it: each call moves the count up or down by
// one, and the cursor shows while the count is 0 or more.
#pragma once

namespace plat {

// Returns the new display count.
int ShowCursor(bool show);
int CursorDisplayCount();

}  // namespace plat
