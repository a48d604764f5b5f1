#include "platform/runtime/Rnd.h"

#include <cstring>

#include "platform/runtime/System.h"

namespace plat {

namespace {
constexpr std::uint32_t kMask = 0xFFFFFF;
std::uint32_t state = kRndInitialSeed;

float Fraction() {
    return static_cast<float>(state) / 16777216.0f;
}  // exact: 24 bits fit a float

// A platform reset (between tests) puts the generator back to the program's start as well.
void HookReset() {
    static const bool hooked = (OnPlatformReset([] { state = kRndInitialSeed; }), true);
    (void)hooked;
}
}  // namespace

float Rnd() {
    HookReset();
    state = (state * 1140671485u + 12820163u) & kMask;  // unsigned arithmetic wraps mod 2^32 first
    return Fraction();
}

float Rnd(float n) {
    if (n < 0) {
        // A negative argument restarts the sequence from the float's bit pattern.
        std::uint32_t bits;
        std::memcpy(&bits, &n, sizeof bits);
        state = ((bits & kMask) + (bits >> 24)) & kMask;
        return Rnd();
    }
    if (n == 0) return Fraction();
    return Rnd();
}

void Randomize(double seed) {
    HookReset();
    std::uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    auto high = static_cast<std::uint32_t>(bits >> 32);
    std::uint32_t mixed = ((high & 0xFFFF) ^ (high >> 16)) << 8;
    state = (state & 0xFF) | mixed;
}

void Randomize() {
    // The runtime's timer: seconds since midnight as a float. Our clock is the tick count, which the
    // simulated host advances deterministically, so reseeding repeats in replays.
    std::uint32_t ms = GetTickCount() % 86400000u;
    float seconds = static_cast<float>(ms) / 1000.0f;
    Randomize(static_cast<double>(seconds));
}

std::uint32_t RndState() {
    return state;
}
void SetRndState(std::uint32_t s) {
    HookReset();
    state = s & kMask;
}

}  // namespace plat
