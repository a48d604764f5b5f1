// The enemies: their values by kind, one frame of movement for each live one, their boxes and what
// pushes them, contact damage, and drawing with their shadows.
#include <cmath>
#include <vector>

#include "game/StoryAction.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Rnd.h"

using plat::CLng;
using plat::PtInRegion;
using plat::Rnd;

namespace {

// The corners of an enemy's box from its position, as BuildEnemyRegion makes them.
void PlaceEnemyCorners(std::uint8_t index) {
    const ActorRecord& e = Enemies[index];
    Corners& c = EnemyCorners[index];
    c[0] = {CLng(e.X), CLng(e.Y)};
    c[1] = {CLng(e.X + e.Width), CLng(e.Y)};
    c[2] = {CLng(e.X + e.Width), CLng(e.Y + e.Height)};
    c[3] = {CLng(e.X), CLng(e.Y + e.Height)};
}

// Enemies are pushed out a tenth of a pixel at a time; the sum is made in double precision and kept
// as a float, as the position is stored. The enemy's own region is only read by the others, so
// MoveEnemies makes it again once the pushing of this enemy is over rather than at every tenth of a
// pixel (a crowded wave takes many thousands of steps a frame).
// A region that pushes, with its bounds when it is a plain rectangle (every actor's box is), so the
// many point tests of a crowded wave are two comparisons each; exactly what PtInRegion answers.
struct Pusher {
    plat::HRGN region = 0;
    plat::RECT bounds;
    bool rectangle = false;

    explicit Pusher(plat::HRGN h = 0) : region(h) { rectangle = plat::GetRectRegionBounds(h, &bounds); }
    bool Holds(const plat::POINT& p) const {
        if (rectangle)
            return p.x >= bounds.left && p.x < bounds.right && p.y >= bounds.top && p.y < bounds.bottom;
        return PtInRegion(region, p.x, p.y) != 0;
    }
};

// Only the corner under test changes its test while it is pushed, so the loop follows that corner
// alone and places the other three once it is out. Called once the corner is known to be inside.
void StepOut(const Pusher& pusher, std::uint8_t j, int corner) {
    ActorRecord& e = Enemies[j];
    const bool right = corner == 1 || corner == 2, bottom = corner >= 2;
    plat::POINT p;
    do {
        e.X = static_cast<float>(e.X + 0.1 * kInwardStepX[corner]);
        e.Y = static_cast<float>(e.Y + 0.1 * kInwardStepY[corner]);
        p = {CLng(right ? e.X + e.Width : e.X), CLng(bottom ? e.Y + e.Height : e.Y)};
    } while (pusher.Holds(p));
    PlaceEnemyCorners(j);
}

// The test stays inline: in a crowded wave nearly every one of the many corner-box pairs misses.
inline void PushOut(const Pusher& pusher, std::uint8_t j, int corner) {
    if (pusher.Holds(EnemyCorners[j][corner])) StepOut(pusher, j, corner);
}

// The enemies' regions as pushers; an enemy's entry is renewed when its region is made again.
std::vector<Pusher> g_enemyPushers;

// The chaser heads for a point near the player's top left on a jittering path: each axis gets its own
// random share of the speed.
void MoveChaser(ActorRecord& e) {
    const float dx = Player.X + 10 - e.X;
    const float dy = Player.Y + 5 - e.Y;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const float r1 = Rnd();
    // Standing on its aim point it has no direction to take: it stays put for the frame. Both draws
    // are still made, so the random sequence does not depend on where the enemies stand.
    e.VX = d == 0 ? 0.0f : static_cast<float>(e.Speed * r1 * dx / d);
    const float r2 = Rnd();
    e.VY = d == 0 ? 0.0f : static_cast<float>(e.Speed * r2 * dy / d);
}

// The accelerating chaser gains speed toward the player but never flies faster than the player walks;
// it overshoots and swings back when the player gets past it.
void MoveAccelerator(ActorRecord& e) {
    if (Player.X > e.X) e.VX += e.Speed;
    if (Player.X < e.X) e.VX -= e.Speed;
    if (Player.Y > e.Y) e.VY += e.Speed;
    if (Player.Y < e.Y) e.VY -= e.Speed;
    const float length =
        static_cast<float>(std::sqrt(static_cast<double>(e.VX) * e.VX + static_cast<double>(e.VY) * e.VY));
    if (length > Player.SpeedX) {
        const float scale = Player.SpeedX / length;
        e.VX *= scale;
        e.VY *= scale;
    }
}

}  // namespace

void InitEnemy(ActorRecord& enemy, std::int16_t index) {
    // An enemy killed earlier in this room stays dead.
    enemy.Alive = RoomPresence(ItemCount + index, CurrentRoom);
    switch (enemy.Kind) {
        case 1:
            enemy.Health = 50;
            enemy.Damage = 5;
            enemy.Width = enemy.Height = CurrentRoom == 0 ? 10 : 20;
            enemy.Speed = PerFrame(CurrentRoom == 0 ? 40 : 80);
            break;
        case 2:
            enemy.Health = 100;
            enemy.Damage = 10;
            enemy.Width = 20;
            enemy.Height = 30;
            enemy.Speed = PerFrame(4);
            break;
        case 3:
            enemy.Health = 100;
            enemy.Damage = 10;
            enemy.Width = 42;
            enemy.Height = 40;
            break;
        case 4:
            // The dodger's step does not follow the frame wait.
            enemy.Health = 100;
            enemy.Damage = 5;
            enemy.Width = 20;
            enemy.Height = 20;
            enemy.Speed = 3;
            break;
        default:
            break;
    }
}

void BuildEnemyRegion(std::uint8_t index) {
    PlaceEnemyCorners(index);
    DeleteRegion(EnemyRegions[index]);
    EnemyRegions[index] = plat::CreatePolygonRgn(EnemyCorners[index].data(), 4, plat::WINDING);
}

void MoveDodger(std::uint8_t index) {
    ActorRecord& e = Enemies[index];
    const Corners& c = EnemyCorners[index];
    // Seen down the barrel, it side-steps across the line of fire and does nothing else.
    if (InLineOfFire(Player.Facing, Player.X, Player.Y, c[0].x, c[0].y, c[1].x, c[2].y, PlayerCorners[1].x,
                     PlayerCorners[2].y)) {
        switch (Player.Facing) {
            case 4:
                e.VX = 0, e.VY = -e.Speed;
                break;
            case 6:
                e.VX = -e.Speed, e.VY = 0;
                break;
            case 5:
                e.VX = 0, e.VY = e.Speed;
                break;
            case 7:
                e.VX = e.Speed, e.VY = 0;
                break;
        }
        return;
    }
    // Otherwise it closes in along the axis the player faces and drifts across it toward the aim point.
    // On the aim point itself (d = 0) the drift is 0.
    const float ax = Player.X + 10 - e.X;
    const float ay = Player.Y + 5 - e.Y;
    const double d = std::sqrt(static_cast<double>(ax) * ax + static_cast<double>(ay) * ay);
    switch (Player.Facing) {
        case 4:
        case 5: {
            if (Player.X > e.X) e.VX = e.Speed;
            if (Player.X < e.X) e.VX = -e.Speed;
            const float r = Rnd();
            e.VY = d == 0 ? 0.0f : static_cast<float>(e.Speed * r * ay / d);
            break;
        }
        case 6:
        case 7: {
            if (Player.Y > e.Y) e.VY = e.Speed;
            if (Player.Y < e.Y) e.VY = -e.Speed;
            const float r = Rnd();
            e.VX = d == 0 ? 0.0f : static_cast<float>(e.Speed * r * ax / d);
            break;
        }
        default:
            break;  // no facing yet: it keeps its velocity
    }
}

void MoveEnemies() {
    // During one enemy's turn only that enemy moves, so the others' regions stand still; they are
    // read once here and renewed as each enemy's region is made again below.
    g_enemyPushers.clear();
    for (int k = 0; k < EnemyCount; ++k)
        g_enemyPushers.emplace_back(EnemyRegions[k]);
    for (int jj = 0; jj < EnemyCount; ++jj) {
        const auto j = static_cast<std::uint8_t>(jj);
        if (Enemies[j].Alive == 0) continue;
        ActorRecord& e = Enemies[j];

        switch (e.Kind) {
            case 1:
                MoveChaser(e);
                break;
            case 2:
                MoveAccelerator(e);
                break;
            case 4:
                MoveDodger(j);
                break;
            default:
                break;  // the double and unknown kinds do not move by themselves
        }
        e.X += e.VX;
        e.Y += e.VY;
        PlaceEnemyCorners(j);
        EightWayCell(VectorAngle(e.VX, e.VY), e.SpriteCol, e.SpriteRow);

        // Walls: every wall against every corner.
        for (int i = 0; i < 4; ++i)
            for (int w = 0; w < WallCount; ++w)
                PushOut(Pusher(WallRegions[w]), j, i);

        // The player: a touch hurts (at most once a second, HurtPlayer sees to that) and pushes back.
        const Pusher player(PlayerRegion);
        for (int i = 0; i < 4; ++i) {
            if (player.Holds(EnemyCorners[j][i])) {
                HurtPlayer(j);
                PushOut(player, j, i);
            }
        }

        // The other live enemies, as their boxes stand now.
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < EnemyCount; ++k) {
                if (k == j || Enemies[k].Alive == 0) continue;
                PushOut(g_enemyPushers[static_cast<std::size_t>(k)], j, i);
            }
        }
        // Its region as the pushing left it, for the enemies that move after it.
        BuildEnemyRegion(j);
        g_enemyPushers[j] = Pusher(EnemyRegions[j]);

        // Keep it in the field; the box stays unclamped until its next move.
        if (e.X < 0) e.X = 0;
        if (e.X + e.Width > 300) e.X = static_cast<float>(300 - e.Width);
        if (e.Y < 0) e.Y = 0;
        if (e.Y + e.Height > 200) e.Y = static_cast<float>(200 - e.Height);
    }
}

void DrawEnemies() {
    for (int i = 0; i < EnemyCount; ++i) {
        const ActorRecord& e = Enemies[i];
        if (e.Alive != plat::kTrue) continue;
        int cellY;
        switch (e.Kind) {
            case 1:
                cellY = 20 * e.SpriteRow;
                break;
            case 2:
                cellY = 40 + 30 * e.SpriteRow;
                break;
            case 4:
                cellY = 100 + 20 * e.SpriteRow;
                break;
            case 3:
                BltFastRect(BackBuffer, CLng(e.X), CLng(e.Y), e.Width, e.Height, PlayerSheetSurface,
                            e.SpriteCol * e.Width, e.SpriteRow * e.Height, plat::kTrue);
                continue;
            default:
                continue;
        }
        const int cellH = e.Kind == 2 ? 30 : 20;
        // The shadow lies under the feet, over whatever was drawn before it.
        BltStretch(BackBuffer, CLng(e.X + 0.15 * e.Width), CLng(e.Y + 0.9 * e.Height), CLng(0.7 * e.Width),
                   CLng(0.35 * e.Height), EnemySheetSurface, 0, 180, 14, 7, plat::kTrue);
        BltStretch(BackBuffer, CLng(e.X), CLng(e.Y), e.Width, e.Height, EnemySheetSurface, 20 * e.SpriteCol,
                   cellY, 20, cellH, plat::kTrue);
    }
}
