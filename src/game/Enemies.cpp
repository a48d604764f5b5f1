// The enemies: their values by kind, one frame of movement for each live one, their boxes and what
// pushes them, contact damage, and drawing with their shadows.
#include <algorithm>
#include <bit>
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
    // Four roundings for eight coordinates, made and stored in the order the corners name them.
    const std::int32_t left = CLng(e.X), top = CLng(e.Y);
    c[0] = {left, top};
    const std::int32_t right = CLng(e.X + e.Width);
    c[1] = {right, top};
    const std::int32_t bottom = CLng(e.Y + e.Height);
    c[2] = {right, bottom};
    c[3] = {left, bottom};
}

// Enemies are pushed out a tenth of a pixel at a time; the sum is made in double precision and kept
// as a float, as the position is stored. The enemy's own region is only read by the others, so
// MoveEnemies makes it again once the pushing of this enemy is over rather than at every tenth of a
// pixel (a crowded wave takes many thousands of steps a frame).
inline float StepOnce(float v, double step) {
    return static_cast<float>(v + step);
}

// How many steps from v can be taken at once as v + n * delta, with delta what one step adds. While
// |v| and |v + step| stay in one binade, v is a whole multiple of that binade's float spacing and the
// sum a whole multiple of the double spacing, so both roundings fall the same way at every step and
// each step adds the same amount. A margin of a step and 2^-10 keeps the next sum, exact or
// rounded to double, in the binade too. 0 below 1 and from 8192 on, where the steps are taken one by one.
inline int EvenSteps(float v, double step, double& delta) {
    // The binade from the float's exponent field: |v| lies in [lo, 2 lo).
    const std::uint32_t exponent = (std::bit_cast<std::uint32_t>(v) >> 23) & 0xFF;
    if (exponent < 127 || exponent >= 140) return 0;  // below 1 or from 8192 on
    const double lo = std::bit_cast<float>(exponent << 23), a = std::fabs(static_cast<double>(v));
    delta = static_cast<double>(StepOnce(v, step)) - v;
    if (delta == 0) return 0;
    const bool outward = (v > 0) == (step > 0);
    constexpr double kMargin = 0.1 + 1.0 / 1024;
    const double room = outward ? (2 * lo - kMargin) - a : a - (lo + kMargin);
    if (room < 0) return 0;
    // Below 8192 a step adds at most 0.1 and half a float spacing (2^-12), less than 1 / 9.97, so the
    // last of these steps starts inside the room.
    return static_cast<int>(room * 9.97) + 1;
}

// CLng(v) >= n, without rounding: v rounds to n or above when it lies above n - 0.5, or on it with n
// even (halves go to the even neighbour).
inline bool RoundsToAtLeast(double v, std::int32_t n) {
    const double half = n - 0.5;
    return v > half || (v == half && (n & 1) == 0);
}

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

// One axis of a push out of a rectangle: the coordinate's step, the size a far corner adds (a float
// sum, as PlaceEnemyCorners makes it) and the bound the corner moves toward.
struct PushAxis {
    double step;
    float size;
    std::int32_t bound;

    // The rounded corner coordinate for the position v has reached or passed the bound.
    bool Past(float v) const { return RoundsToAtLeast(v + size, bound) == (step > 0); }

    // The first of the even steps 1..n from v0 (each adding delta) that is past the bound, or n + 1.
    // The guess from the bound (a step is a tenth of a pixel give or take a rounding) is off by a step
    // or so; the two searches make it exact, since a step past the bound is followed only by steps
    // past it.
    int FirstPast(double v0, double delta, int n) const {
        auto past = [&](int k) { return Past(static_cast<float>(v0 + k * delta)); };
        const double steps = (bound - 0.5 - size - v0) * (delta > 0 ? 10 : -10);
        int k = steps < 0 ? 1 : steps >= n ? n + 1 : static_cast<int>(steps) + 1;
        while (k > 1 && past(k - 1))
            --k;
        while (k <= n && !past(k))
            ++k;
        return k;
    }
};

// Pushing out of a rectangle. The corner moves the same way on both axes at every step, and its
// rounded coordinates never turn back, so it stays inside the two bounds it moves away from and is out
// from the first step that takes either coordinate to a bound it moves toward. Within a run of even
// steps that step is worked out rather than walked to.
void StepOutOfRectangle(const plat::RECT& b, std::uint8_t j, int corner) {
    ActorRecord& e = Enemies[j];
    const bool right = corner == 1 || corner == 2, bottom = corner >= 2;
    const double sx = 0.1 * kInwardStepX[corner], sy = 0.1 * kInwardStepY[corner];
    // A near corner adds 0.0f, which leaves every float as it is.
    const PushAxis ax{sx, right ? static_cast<float>(e.Width) : 0.0f, sx > 0 ? b.right : b.left};
    const PushAxis ay{sy, bottom ? static_cast<float>(e.Height) : 0.0f, sy > 0 ? b.bottom : b.top};
    float x = e.X, y = e.Y;
    // Even steps still ahead on each axis, with what each adds; a count is worked out again only
    // once it has run out (one by one it stays at 0).
    int leftX = 0, leftY = 0;
    double dx = 0, dy = 0;
    for (;;) {
        if (leftY <= 0) leftY = EvenSteps(y, sy, dy);
        if (leftX <= 0) leftX = EvenSteps(x, sx, dx);
        const int n = std::min(leftX, leftY);
        if (n <= 1) {
            x = StepOnce(x, sx);
            y = StepOnce(y, sy);
            --leftX, --leftY;
            if (ax.Past(x) || ay.Past(y)) break;
            continue;
        }
        const int k = std::min(ax.FirstPast(x, dx, n), ay.FirstPast(y, dy, n));
        const int taken = std::min(k, n);
        x = static_cast<float>(x + taken * dx);
        y = static_cast<float>(y + taken * dy);
        if (k <= n) break;
        leftX -= n, leftY -= n;
    }
    e.X = x;
    e.Y = y;
    PlaceEnemyCorners(j);
}

// Only the corner under test changes its test while it is pushed, so the loop follows that corner
// alone and places the other three once it is out. Called once the corner is known to be inside.
void StepOut(const Pusher& pusher, std::uint8_t j, int corner) {
    if (pusher.rectangle) return StepOutOfRectangle(pusher.bounds, j, corner);
    ActorRecord& e = Enemies[j];
    const bool right = corner == 1 || corner == 2, bottom = corner >= 2;
    plat::POINT p;
    do {
        e.X = StepOnce(e.X, 0.1 * kInwardStepX[corner]);
        e.Y = StepOnce(e.Y, 0.1 * kInwardStepY[corner]);
        p = {CLng(right ? e.X + e.Width : e.X), CLng(bottom ? e.Y + e.Height : e.Y)};
    } while (pusher.Holds(p));
    PlaceEnemyCorners(j);
}

// The test stays inline: in a crowded wave nearly every one of the many corner-box pairs misses.
inline void PushOut(const Pusher& pusher, std::uint8_t j, int corner) {
    if (pusher.Holds(EnemyCorners[j][corner])) StepOut(pusher, j, corner);
}

// Which enemies' boxes can hold a point, by 8-pixel cell: one bit per enemy in every cell its box
// overlaps. Points and boxes beyond the grid fall to its edge cells. A corner is then tested only
// against the boxes of its cell, in index order, which finds the same boxes in the same order as
// testing every one.
class BoxGrid {
  public:
    void Reset(int count) {
        words_ = (count + 63) / 64;
        bits_.assign(static_cast<std::size_t>(kCols * kRows * words_), 0);
        spans_.assign(static_cast<std::size_t>(count), Span{});
    }
    // Enemy k's box from now on (its old one, if any, is taken out).
    void Place(int k, const Pusher& pusher) {
        Span next;
        if (pusher.rectangle) {
            const plat::RECT& b = pusher.bounds;
            if (b.left < b.right && b.top < b.bottom)
                next = {Col(b.left), Col(b.right - 1), Row(b.top), Row(b.bottom - 1)};
        } else if (pusher.region != 0) {
            next = {0, kCols - 1, 0, kRows - 1};  // a region of some other shape may hold any point
        }
        Span& s = spans_[static_cast<std::size_t>(k)];
        if (next == s) return;  // a box seldom leaves its cells in one frame
        Mark(k, s, false);
        s = next;
        Mark(k, s, true);
    }
    // The first enemy after `after` whose box may hold p, or -1.
    int Next(const plat::POINT& p, int after) const {
        const std::uint64_t* cell = &bits_[static_cast<std::size_t>((Row(p.y) * kCols + Col(p.x)) * words_)];
        const int from = after + 1;
        for (int w = from >> 6; w < words_; ++w) {
            std::uint64_t m = cell[w];
            if (w == from >> 6) m &= ~0ull << (from & 63);
            if (m != 0) return w * 64 + std::countr_zero(m);
        }
        return -1;
    }

  private:
    static constexpr int kCols = 40, kRows = 28;  // 8-pixel cells over 320 x 224: the field and a margin
    struct Span {
        int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
        bool operator==(const Span&) const = default;
    };
    static int Col(std::int32_t x) { return std::clamp(x >> 3, 0, kCols - 1); }
    static int Row(std::int32_t y) { return std::clamp(y >> 3, 0, kRows - 1); }
    void Mark(int k, const Span& s, bool on) {
        const std::uint64_t bit = 1ull << (k & 63);
        for (int r = s.r0; r <= s.r1; ++r)
            for (int c = s.c0; c <= s.c1; ++c) {
                std::uint64_t& w = bits_[static_cast<std::size_t>((r * kCols + c) * words_ + (k >> 6))];
                w = on ? (w | bit) : (w & ~bit);
            }
    }
    int words_ = 0;
    std::vector<std::uint64_t> bits_;
    std::vector<Span> spans_;
};

// The enemies' regions as pushers, and the walls'; an enemy's entry is renewed when its region is
// made again.
std::vector<Pusher> g_enemyPushers;
std::vector<Pusher> g_wallPushers;
BoxGrid g_grid;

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
    // read once here and renewed as each enemy's region is made again below. Walls stand still all
    // through.
    g_enemyPushers.clear();
    g_grid.Reset(EnemyCount);
    for (int k = 0; k < EnemyCount; ++k) {
        g_enemyPushers.emplace_back(EnemyRegions[k]);
        // A dead enemy pushes nobody, and nothing in a turn brings one back or kills one.
        if (Enemies[k].Alive != 0) g_grid.Place(k, g_enemyPushers.back());
    }
    g_wallPushers.clear();
    for (int w = 0; w < WallCount; ++w)
        g_wallPushers.emplace_back(WallRegions[w]);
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
            for (const Pusher& wall : g_wallPushers)
                PushOut(wall, j, i);

        // The player: a touch hurts (at most once a second, HurtPlayer sees to that) and pushes back.
        const Pusher player(PlayerRegion);
        for (int i = 0; i < 4; ++i) {
            if (player.Holds(EnemyCorners[j][i])) {
                HurtPlayer(j);
                PushOut(player, j, i);
            }
        }

        // The other live enemies, as their boxes stand now; only those whose cell the corner is in can
        // hold it, and the search goes on from the same index once the corner has been pushed out.
        for (int i = 0; i < 4; ++i) {
            for (int k = g_grid.Next(EnemyCorners[j][i], -1); k >= 0;
                 k = g_grid.Next(EnemyCorners[j][i], k)) {
                if (k == j) continue;
                PushOut(g_enemyPushers[static_cast<std::size_t>(k)], j, i);
            }
        }
        // Its region as the pushing left it, for the enemies that move after it.
        BuildEnemyRegion(j);
        g_enemyPushers[j] = Pusher(EnemyRegions[j]);
        g_grid.Place(j, g_enemyPushers[j]);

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
