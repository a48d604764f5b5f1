#include "game/ActionGeometry.h"

#include <cmath>

float VectorAngle(float vx, float vy) {
    // No division when vx is 0: straight up or down is decided by the sign of vy alone.
    double t = 0;
    if (vx != 0) t = std::atan(std::fabs(static_cast<double>(vy) / vx)) / kDegree;
    double angle;
    if (vy <= 0) {
        angle = vx > 0 ? t : (vx == 0 ? 0.0 : 180.0 - t);
    } else {
        angle = vx > 0 ? 360.0 - t : (vx == 0 ? 270.0 : 180.0 + t);
    }
    return static_cast<float>(angle);
}

bool EightWayCell(float a, std::int16_t& spriteCol, std::int16_t& spriteRow) {
    int col, row;
    if ((a >= 0 && a < 22.5f) || (a > 337.5f && a < 360)) {
        col = 2, row = 0;
    } else if (a >= 22.5f && a < 67.5f) {
        col = 2, row = 1;
    } else if (a >= 67.5f && a < 112.5f) {
        col = 1, row = 0;
    } else if (a >= 112.5f && a < 157.5f) {
        col = 1, row = 1;
    } else if (a >= 157.5f && a < 202.5f) {
        col = 0, row = 0;
    } else if (a >= 202.5f && a < 247.5f) {
        col = 0, row = 1;
    } else if (a >= 247.5f && a < 292.5f) {
        col = 3, row = 0;
    } else if (a >= 292.5f && a < 337.5f) {
        col = 3, row = 1;
    } else {
        return false;  // exactly 337.5 falls between the two right-hand rows and keeps the old cell
    }
    spriteCol = static_cast<std::int16_t>(col);
    spriteRow = static_cast<std::int16_t>(row);
    return true;
}

bool InLineOfFire(int facing, double x, double y, int e0x, int e0y, int e1x, int e2y, int f1x, int f2y) {
    // Sideways the band runs from the sprite's top to the bottom of the feet box; up and down from the
    // sprite's left edge to the right edge of the feet box.
    switch (facing) {
        case 4:
            return e0x < x && e0y < f2y && y < e2y;
        case 5:
            return x < e0x && e0y < f2y && y < e2y;
        case 6:
            return e0y < y && e0x < f1x && x < e1x;
        case 7:
            return y < e0y && e0x < f1x && x < e1x;
        default:
            return false;
    }
}

int NearestCandidate(double x, double y, const ShotCandidate* enemies, int count) {
    double best = 300;
    int target = -1;
    for (int i = 0; i < count; ++i) {
        const double dx = x - enemies[i].e0x, dy = y - enemies[i].e0y;
        const double dist = std::sqrt(dx * dx + dy * dy);
        if (enemies[i].candidate && dist < best) {
            best = dist;
            target = i;
        }
    }
    return target;
}
