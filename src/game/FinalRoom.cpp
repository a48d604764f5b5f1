// Room 12: the frame loop around the mirror double, its moves, the zones and their marker, and the
// shot that either comes back at the player or hurts the double from the target zone.
#include <cmath>

#include "game/FinalRoomAndEnding.h"
#include "game/ItemsAndDoors.h"
#include "game/MissilesAndConsole.h"
#include "game/StoryAction.h"
#include "platform/gdi/Region.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/Rnd.h"
#include "platform/runtime/System.h"
#include "window/frmMain.h"

using plat::CLng;
using plat::GetAsyncKeyState;
using plat::KeyHit;
namespace vk = plat::vk;

namespace {

// The bands of the double's left edge, both bounds exclusive, and where each zone's marker goes.
struct Zone {
    float above, below;
    int markerX;
};
constexpr Zone kZones[5] = {{40, 70, 65}, {80, 110, 100}, {120, 190, 143}, {160, 230, 182}, {200, 270, 222}};

bool InZone(int zone, float x) {
    const Zone& z = kZones[zone - 1];
    return x > z.above && x < z.below;
}

// The double is whatever room 12's file gives as its first enemy; a room without one is a broken
// file, and fails like any missing array entry.
ActorRecord& Double() {
    if (EnemyCount == 0 || Enemies.empty() || EnemyCorners.empty() || EnemyRegions.empty())
        plat::Raise(plat::err::Subscript);
    return Enemies[0];
}

std::int16_t RandomZone() {
    return plat::CInt(plat::Int(5.0 * plat::Rnd() + 1));
}

bool Holds(plat::HRGN region, const plat::POINT& p) {
    return plat::PtInRegion(region, p.x, p.y) != 0;
}

// A tenth of a pixel toward the inside of the box from corner k, then the box again.
void StepInward(int k) {
    ActorRecord& d = Enemies[0];
    d.X = static_cast<float>(d.X + 0.1 * kInwardStepX[k]);
    d.Y = static_cast<float>(d.Y + 0.1 * kInwardStepY[k]);
    BuildEnemyRegion(0);
}

// The double's step against the arrow keys. The keypad moves the player alone.
void MirrorPlayerStep() {
    ActorRecord& d = Double();
    if (KeyHit(vk::Left)) d.X += Player.SpeedX;
    if (KeyHit(vk::Right)) d.X -= Player.SpeedX;
    if (KeyHit(vk::Up)) d.Y += Player.SpeedY;
    if (KeyHit(vk::Down)) d.Y -= Player.SpeedY;
}

// One frame of the final room between its pacing and its presentation. False when the frame must
// not be shown because one side's health is gone.
bool FinalRoomFrame() {
    // No pause while minimised: the fight goes on.
    BltFastRect(BackBuffer, 0, 0, 300, 200, BackgroundSurface, 0, 0, plat::kFalse);

    if (KeyHit('P')) CommandConsole();
    if (KeyHit('Z')) {
        FireWeapon();
    } else {
        MovePlayer();
        MirrorPlayerStep();
    }

    // The double instead of the enemies, and the missiles after it. The other enemies never move.
    MoveMirrorDouble();
    MoveMissiles();

    MirrorZone = ZoneAt(Double().X);

    // No floor items and no fixtures in this room.
    DrawEnemies();
    DrawPlayer();
    DrawMissiles();
    DrawZoneMarker(MirrorZone);
    if (SparkVisible != 0) DrawHitSpark(SparkX, SparkY);

    if (KeyHit('F')) {
        PickUpItem();
        ExamineSpots();
        UseDoors();
    }

    return Player.Health > 0 && Double().Health > 0;
}

}  // namespace

std::int16_t ZoneAt(float x) {
    std::int16_t zone = 0;
    for (int z = 1; z <= 5; ++z)
        if (InZone(z, x)) zone = static_cast<std::int16_t>(z);
    return zone;
}

void FinalRoomLoop() {
    try {
        TargetZone = RandomZone();
        std::uint32_t lastFrameStart = 0;
        // Only the two healths end the fight; the room number is never looked at again.
        for (;;) {
            if (!WaitForFrame(lastFrameStart, FrameWait)) plat::End();
            if (!FinalRoomFrame()) break;
            GetAsyncKeyState('P');
            if (!FinishFrame()) plat::End();
        }
        // Both gone at once: the player's death wins.
        if (Player.Health <= 0) {
            StoryGameOver();
            return;
        }
        StoryEnding();
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void MoveMirrorDouble() {
    ActorRecord& d = Double();
    BuildEnemyRegion(0);

    // It faces the other way: left and right swapped, up and down swapped, in the player's pose.
    static constexpr std::int16_t kOpposite[4] = {2, 3, 0, 1};
    if (Player.SpriteCol >= 0 && Player.SpriteCol <= 3) d.SpriteCol = kOpposite[Player.SpriteCol];
    d.SpriteRow = Player.SpriteRow;

    for (int k = 0; k < 4; ++k)
        for (int w = 0; w < WallCount; ++w)
            while (Holds(WallRegions[w], EnemyCorners[0][k]))
                StepInward(k);

    // Pushed out of the player's feet box, but it never hurts on contact.
    const bool alive = d.Alive != 0;
    for (int k = 0; k < 4; ++k) {
        if (alive && Holds(PlayerRegion, EnemyCorners[0][k])) {
            while (Holds(PlayerRegion, EnemyCorners[0][k]))
                StepInward(k);
        }
    }

    // The box keeps the place of the last push until the next move, as for the enemies.
    if (d.X < 0) d.X = 0;
    if (d.X + d.Width > 300) d.X = static_cast<float>(300 - d.Width);
    if (d.Y < 0) d.Y = 0;
    if (d.Y + d.Height > 200) d.Y = static_cast<float>(200 - d.Height);
}

void FireAtMirror() {
    try {
        ActorRecord& d = Double();
        const Corners& c = EnemyCorners[0];
        // Shot straight at it, the shot comes back: every time, with no grace and no sound.
        if (d.Alive != 0 && InLineOfFire(Player.Facing, Player.X, Player.Y, c[0].x, c[0].y, c[1].x, c[2].y,
                                         PlayerCorners[1].x, PlayerCorners[2].y)) {
            SparkX = CLng(Player.X);
            SparkY = CLng(Player.Y);
            SparkVisible = plat::kTrue;
            frmMain.Timer2.SetEnabled(true);
            Player.Health = plat::CInt(static_cast<double>(Player.Health) - d.Damage);
            DrawHealthBar();
            return;
        }
        // It can be hurt only from the target zone, facing up (the player facing down).
        if (MirrorZone == TargetZone && d.SpriteCol == 1) {
            SparkX = CLng(d.X);
            SparkY = CLng(d.Y);
            SparkVisible = plat::kTrue;
            frmMain.Timer2.SetEnabled(true);
            d.Health = plat::CInt(static_cast<double>(d.Health) - Player.Attack);
            TargetZone = RandomZone();
        }
        // Anything else is a wasted round.
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void DrawZoneMarker(std::int16_t zoneNumber) {
    if (zoneNumber < 1 || zoneNumber > 5) return;
    if (!InZone(zoneNumber, Double().X) || MirrorZone != TargetZone) return;
    BltFastRect(BackBuffer, kZones[zoneNumber - 1].markerX, 60, 14, 36, ItemSheetSurface, 300, 100,
                plat::kTrue);
}
