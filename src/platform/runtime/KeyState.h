// The asynchronous key-state poll (GetAsyncKeyState). It reads the host's input directly and never runs
// an event handler.
#pragma once

#include <cstdint>

namespace plat {

// Non-zero while the key is held (bit 0x8000) or when it was pressed since the previous poll of that key
// (bit 1). Each poll clears that key's "pressed since" latch. Reading and discarding the result is how
// the game forgets a press from the previous screen.
std::int16_t GetAsyncKeyState(int virtualKey);

// True when the key is held or was pressed since the last poll (the game's usual test).
inline bool KeyHit(int virtualKey) { return GetAsyncKeyState(virtualKey) != 0; }

}  // namespace plat
