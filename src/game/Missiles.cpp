// The homing weapon: launching a missile, steering and flying it, its hits, and its two-frame sprite
// or, in stick-man mode, its letter.
#include <cmath>
#include <cstddef>

#include "game/MissilesAndConsole.h"
#include "game/StoryAction.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Rnd.h"

using plat::CInt;
using plat::CLng;

namespace {

constexpr float kMissileSpeed = 5;  // pixels per frame

// Only the slots "home" made; before it there are none, and HomingMode is off anyway.
std::size_t SlotCount() {
    return Missiles.size() < kMissileSlots ? Missiles.size() : static_cast<std::size_t>(kMissileSlots);
}

// The first live enemy, or -1. Missiles all chase the same one, whatever is nearer.
int FirstLiveEnemy() {
    for (int i = 0; i < EnemyCount && i < static_cast<int>(Enemies.size()); ++i)
        if (Enemies[i].Alive != 0) return i;
    return -1;
}

void Steer(ActorRecord& m, const ActorRecord& target) {
    const std::int32_t a = AngleToPoint(m.X, m.Y, target.X, target.Y);
    // Heading is never brought back into 0..360; the +720 and the truncating remainder keep the turn
    // the short way round as long as it stays near the target's angle.
    std::int32_t d = CLng(static_cast<double>(a) - m.Heading + 720);
    d %= 360;
    if (d > 180) d -= 360;
    if (static_cast<double>(d) > m.TurnRate)
        m.Heading += m.TurnRate;
    else if (static_cast<double>(d) < -m.TurnRate)
        m.Heading -= m.TurnRate;
    else
        m.Heading = static_cast<float>(a);  // close enough: locked on at once
}

}  // namespace

std::int32_t AngleToPoint(float x1, float y1, float x2, float y2) {
    const std::int16_t dx = CInt(static_cast<double>(x2) - x1);
    const std::int16_t dy = CInt(static_cast<double>(y2) - y1);
    if (dx == 0) {
        if (dy > 0) return 90;
        if (dy < 0) return 270;
        return 0;
    }
    const double t = std::atan(static_cast<double>(dy) / dx);
    std::int32_t result = CInt(t / kDegree);
    if (dx < 0) result += 180;
    return result;
}

std::string MissileLetter(std::int16_t index) {
    static const char* const kLetters[kMissileSlots] = {"あ", "ほ", "ん", "だ", "ら", "ぁ", "！", "わ",
                                                        "し", "ゃ", "人", "間", "じ", "ゃ", "！"};
    if (index < 0 || index >= kMissileSlots) return "怒";
    return kLetters[index];
}

void LaunchMissile() {
    std::size_t slot = 0;
    while (slot < SlotCount() && Missiles[slot].Alive == -1)
        ++slot;
    if (slot >= SlotCount()) return;  // all in flight: no missile and no sound

    PlaySoundSetEx(GunSound, GunVolume, -500, 0);
    ActorRecord& m = Missiles[slot];
    m.Alive = -1;
    m.X = Player.X;
    m.Y = Player.Y;
    m.TurnRate = 8 + 2 * plat::Rnd();
    switch (Player.Facing) {
        case 4:
            m.Heading = 180;
            break;
        case 6:
            m.Heading = 270;
            break;
        case 5:
            m.Heading = 0;
            break;
        case 7:
            m.Heading = 90;
            break;
        default:
            break;  // no facing yet: the slot's last heading (0, to the right, when fresh)
    }
    m.Width = m.Height = CurrentRoom == 0 ? 10 : 20;
}

void MoveMissiles() {
    if (HomingMode == 0) return;
    for (std::size_t j = 0; j < SlotCount(); ++j) {
        ActorRecord& m = Missiles[j];
        if (m.Alive == 0) continue;

        const int target = FirstLiveEnemy();
        if (target >= 0) Steer(m, Enemies[target]);

        m.VX = static_cast<float>(kMissileSpeed * std::cos(m.Heading * kDegree));
        m.VY = static_cast<float>(kMissileSpeed * std::sin(m.Heading * kDegree));
        m.X += m.VX;
        m.Y += m.VY;

        // Off the field the slot is freed, but the hit test below still runs for this frame.
        if (m.X < 0 || m.X + m.Width > 300 || m.Y < 0 || m.Y + m.Height > 200) m.Alive = 0;

        // Only the top-left point counts, and every box that holds it is hit, each with its sound.
        for (int i = 0; i < EnemyCount && i < static_cast<int>(Enemies.size()); ++i) {
            const ActorRecord& e = Enemies[i];
            if (e.Alive == 0) continue;
            if (e.X < m.X && m.X < e.X + e.Width && e.Y < m.Y && m.Y < e.Y + e.Height) {
                m.Alive = 0;
                PlaySoundSetEx(GunSound, -1000, 0, 0);
                HitEnemy(static_cast<std::int16_t>(i));
            }
        }

        EightWayCell(VectorAngle(m.VX, m.VY), m.SpriteCol, m.SpriteRow);
    }
}

void DrawMissiles() {
    if (HomingMode == 0) return;
    for (std::size_t j = 0; j < SlotCount(); ++j) {
        ActorRecord& m = Missiles[j];
        if (m.Alive != -1) continue;
        const std::int32_t x = CLng(m.X), y = CLng(m.Y);
        if (StickmanMode != 0) {
            // In the back buffer's colour and font as they stand; the toggle waits.
            BackBuffer.DrawText(x, y, MissileLetter(static_cast<std::int16_t>(j)), plat::kFalse);
            continue;
        }
        std::int32_t srcX, srcY;
        if (m.AnimToggle == 0) {
            srcX = 20 * m.SpriteCol;
            srcY = 140 + 20 * m.SpriteRow;
            m.AnimToggle = 1;
        } else {
            srcX = 80 + 20 * m.SpriteCol;
            srcY = 160 + 20 * m.SpriteRow;
            m.AnimToggle = 0;
        }
        // The 20 x 20 cell is stretched to the missile's size, so room 0 shows it at half size.
        BltStretch(BackBuffer, x, y, m.Width, m.Height, EnemySheetSurface, srcX, srcY, 20, 20, plat::kTrue);
    }
}
