// The small pieces of geometry the player, the enemies and the gun share: the direction of a velocity,
// the eight-way sprite cell, the inward steps that push a box out of something, the line of fire and
// the choice of the nearest target. They touch no game state, so they can be tested on their own.
#pragma once

#include <cstdint>

// Degrees to radians by multiplying, radians to degrees by dividing. It is 3.1415926535 / 180, not the
// exact pi / 180; the angles the game shows depend on it.
constexpr double kDegree = 0.017453292519444445;

// Direction of a velocity in degrees, counter-clockwise from right, with up on the screen at 90.
// Straight up and standing still both give 0.
float VectorAngle(float vx, float vy);

// Turns an angle from VectorAngle into a sprite cell (column 0 left, 1 up, 2 right, 3 down; row 0
// straight, 1 the diagonal counter-clockwise of it). Leaves the cell alone and returns false for an
// angle outside the table: exactly 337.5, 360 or more, or below 0.
bool EightWayCell(float angle, std::int16_t& spriteCol, std::int16_t& spriteRow);

// The step that moves corner i (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) toward the
// inside of its own box, for a 1-pixel step. Enemies take a tenth of it.
constexpr int kInwardStepX[4] = {+1, -1, -1, +1};
constexpr int kInwardStepY[4] = {+1, +1, -1, -1};

// Whether a box lies in the player's line of fire. (x, y) is the player's sprite top left, e0..e2 the
// first three corners of the target's box, f1 and f2 corners 1 and 2 of the player's collision box.
// Every comparison is strict and in double precision. Facing 0 (no move yet) hits nothing.
bool InLineOfFire(int facing, double x, double y, int e0x, int e0y, int e1x, int e2y, int f1x, int f2y);

// The nearest candidate for a shot: candidates[i] marks the enemies in the line of fire, and the
// distance is from (x, y) to each enemy's corner 0. Only a distance strictly under 300 counts, and a
// tie goes to the lower index. Returns the index, or -1 when nothing was close enough.
struct ShotCandidate {
    bool candidate;
    int e0x, e0y;
};
int NearestCandidate(double x, double y, const ShotCandidate* enemies, int count);
