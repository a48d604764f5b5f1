// The player's gun: the aiming pose and fire interval, the hit-scan shot, a hit on an enemy, and the
// hit spark.
#include <vector>

#include "game/MissilesAndConsole.h"
#include "game/FinalRoomAndEnding.h"
#include "game/StoryAction.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "window/frmMain.h"

using plat::GetTickCount;

namespace {
std::int32_t Now() {
    return static_cast<std::int32_t>(GetTickCount());
}
}  // namespace

void FireWeapon() {
    try {
        // The pose and the idle clock follow the key, shot or no shot.
        Player.SpriteRow = 4;
        Player.LastActionTime = Now();
        if (Player.Ammo <= 0) return;
        // Strictly more than the interval since the last shot.
        if (GetTickCount() - static_cast<std::uint32_t>(Player.LastShotTime) <=
            static_cast<std::uint32_t>(Player.FireInterval))
            return;
        Player.LastShotTime = Now();
        // The homing weapon spends no ammunition; its sound comes with the launch.
        if (HomingMode != 0) {
            LaunchMissile();
            return;
        }
        PlaySoundSetEx(GunSound, GunVolume, -500, 0);
        FireHitscan();
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void FireHitscan() {
    try {
        Player.Ammo = plat::CLng(static_cast<double>(Player.Ammo) - 1);
        frmMain.lblGunLimit.SetCaption(plat::CStr(Player.Ammo));
        // The double cannot be hit like an enemy.
        if (CurrentRoom == 12) {
            FireAtMirror();
            return;
        }

        if (EnemyCount == 0) return;
        // Candidates are the live enemies in front of the player and overlapping the line of fire.
        std::vector<ShotCandidate> candidates(EnemyCount);
        for (int i = 0; i < EnemyCount; ++i) {
            const Corners& c = EnemyCorners[i];
            candidates[i].candidate =
                Enemies[i].Alive != 0 && InLineOfFire(Player.Facing, Player.X, Player.Y, c[0].x, c[0].y,
                                                      c[1].x, c[2].y, PlayerCorners[1].x, PlayerCorners[2].y);
            candidates[i].e0x = c[0].x;
            candidates[i].e0y = c[0].y;
        }
        const int target = NearestCandidate(Player.X, Player.Y, candidates.data(), EnemyCount);
        if (target >= 0) HitEnemy(static_cast<std::int16_t>(target));
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void HitEnemy(std::int16_t index) {
    try {
        ActorRecord& e = Enemies.at(static_cast<std::size_t>(index));
        e.Health = plat::CInt(static_cast<double>(e.Health) - Player.Attack);
        if (e.Health <= 0) {
            // Killed for the rest of the story: the room load brings it back dead.
            e.Alive = 0;
            RoomPresence(ItemCount + index, CurrentRoom) = 0;
        }
        // Knocked back by five frames of its own velocity; its next move sorts out walls and edges.
        e.X = e.X - 5 * e.VX;
        e.Y = e.Y - 5 * e.VY;
        // The spark goes where the box was before the knock-back.
        SparkX = EnemyCorners[index][0].x;
        SparkY = EnemyCorners[index][0].y;
        SparkVisible = plat::kTrue;
        frmMain.Timer2.SetEnabled(true);
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    } catch (const std::out_of_range&) {
        ReportError(plat::err::Subscript);
    }
}

void DrawHitSpark(std::int32_t x, std::int32_t y) {
    const std::int32_t size = CurrentRoom == 0 ? 16 : 32;
    BltStretch(BackBuffer, x, y, size, size, ItemSheetSurface, 152 + 32 * SparkFrame, 60, 32, 32,
               plat::kTrue);
}
