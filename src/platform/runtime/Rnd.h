// The runtime's pseudo-random generator.
//
// A 24-bit linear congruential generator: x = (x * 1140671485 + 12820163) mod 2^24, and each draw
// returns x / 2^24, a float fraction in [0, 1). A program starts from the fixed seed 327680, so the
// sequence is the same on every run until Randomize reseeds it from the clock.
#pragma once

#include <cstdint>

namespace plat {

constexpr std::uint32_t kRndInitialSeed = 327680;  // 0x50000

// The next fraction in [0, 1).
float Rnd();
// With an argument, as the runtime had it: negative reseeds from the number and then draws, 0 repeats
// the last fraction, positive draws the next one.
float Rnd(float n);

// Reseeds from the clock: the seconds since midnight of the tick count (a float, as the runtime's
// timer gave them), mixed in by Randomize(seed).
void Randomize();
// Reseeds from a number the way the runtime did: the two 16-bit halves of the upper 32 bits of the
// double's bit pattern are xor-ed together and replace the middle 16 bits of the 24-bit state; the
// low 8 bits stay. The same state and seed give the same sequence.
void Randomize(double seed);

// The generator's 24-bit state, for tests and for replays that must restart a sequence. A platform
// reset (ResetPlatformState) puts it back to the initial seed.
std::uint32_t RndState();
void SetRndState(std::uint32_t state);

}  // namespace plat
