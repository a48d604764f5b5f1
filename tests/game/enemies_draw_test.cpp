// Drawing the enemies: each kind's cell of the enemy sheet with its shadow under it, the double from
// the player's sheet, and which enemies are drawn at all.
#include <gtest/gtest.h>

#include "action_fixture.h"

namespace {

class EnemyDrawTest : public ActionTest {
  protected:
    static constexpr std::int32_t kFloor = 0x203040;
};

struct Rect {
    int x, y, w, h;
};

TEST_F(EnemyDrawTest, ShadowThenBodyFromTheKindsCell) {
    struct Case {
        int room, kind;
        float x, y;
        std::int16_t col, row, width, height;  // width 0: the size the kind is made with
        Rect shadow, cell, body;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, 100, 50, 1, 1, 0, 0, {103, 68, 14, 7}, {20, 20, 20, 20}, {100, 50, 20, 20}, "chaser"},
        {1, 1, 101.5f, 49.5f, 3, 0, 0, 0, {104, 68, 14, 7}, {60, 0, 20, 20}, {102, 50, 20, 20}, "halves to even"},
        {0, 1, 10, 10, 0, 0, 0, 0, {12, 19, 7, 4}, {0, 0, 20, 20}, {10, 10, 10, 10}, "room 0"},
        {1, 2, 40, 60, 3, 1, 0, 0, {43, 87, 14, 10}, {60, 70, 20, 30}, {40, 60, 20, 30}, "accelerating chaser"},
        {1, 2, 40, 60, 0, 0, 40, 60, {46, 114, 28, 21}, {0, 40, 20, 30}, {40, 60, 40, 60}, "a large one"},
        {1, 4, 200, 120, 2, 0, 0, 0, {203, 138, 14, 7}, {40, 100, 20, 20}, {200, 120, 20, 20}, "dodger"},
        {1, 4, 200, 120, 1, 1, 0, 0, {203, 138, 14, 7}, {20, 120, 20, 20}, {200, 120, 20, 20}, "dodger, diagonal"},
    };
    // clang-format on
    for (const Case& c : cases) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        CurrentRoom = static_cast<std::uint8_t>(c.room);
        ActorRecord& e = AddEnemy(static_cast<std::uint8_t>(c.kind), c.x, c.y);
        e.SpriteCol = c.col, e.SpriteRow = c.row;
        if (c.width != 0) e.Width = c.width, e.Height = c.height;

        FillSurface(BackBuffer, ColorToPixel(kFloor));
        DrawEnemies();
        DirectDrawSurface7 want = Canvas(kFloor);
        BltStretch(want, c.shadow.x, c.shadow.y, c.shadow.w, c.shadow.h, EnemySheetSurface, 0, 180, 14, 7,
                   -1);
        BltStretch(want, c.body.x, c.body.y, c.body.w, c.body.h, EnemySheetSurface, c.cell.x, c.cell.y,
                   c.cell.w, c.cell.h, -1);
        EXPECT_EQ(Differences(want), 0) << c.what;
    }
}

TEST_F(EnemyDrawTest, TheDoubleIsThePlayersCellWithoutAShadow) {
    ActorRecord& d = AddEnemy(3, 121.5f, 60.5f);  // halves to even: (122, 60)
    d.SpriteCol = 2, d.SpriteRow = 4;
    FillSurface(BackBuffer, ColorToPixel(kFloor));
    DrawEnemies();
    DirectDrawSurface7 want = Canvas(kFloor);
    BltFastRect(want, 122, 60, 42, 40, PlayerSheetSurface, 84, 160, -1);
    EXPECT_EQ(Differences(want), 0);
}

TEST_F(EnemyDrawTest, EachShadowLiesOverTheBodiesDrawnBeforeIt) {
    // Enemy 1 stands a little below and right of enemy 0: its shadow lies on enemy 0's body, and its
    // body covers enemy 0's shadow.
    AddEnemy(2, 100, 100);
    AddEnemy(2, 104, 104);
    AddEnemy(1, 30, 30).Alive = 1;  // alive, but not -1: not drawn
    FillSurface(BackBuffer, ColorToPixel(kFloor));
    DrawEnemies();
    DirectDrawSurface7 want = Canvas(kFloor);
    BltStretch(want, 103, 127, 14, 10, EnemySheetSurface, 0, 180, 14, 7, -1);
    BltStretch(want, 100, 100, 20, 30, EnemySheetSurface, 0, 40, 20, 30, -1);
    BltStretch(want, 107, 131, 14, 10, EnemySheetSurface, 0, 180, 14, 7, -1);
    BltStretch(want, 104, 104, 20, 30, EnemySheetSurface, 0, 40, 20, 30, -1);
    EXPECT_EQ(Differences(want), 0);
}

}  // namespace
