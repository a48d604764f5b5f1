// One story frame: the room, then the floor items, the enemies, the player, the missiles, over all of
// them the fixtures, and the hit spark last.
#include "game/MissilesAndConsole.h"
#include "game/items_fixture.h"
#include "platform/runtime/Convert.h"

namespace {

class StoryFrameTest : public ItemsTest {};

// Homing mode with one live missile in slot 0 at (x, y), the other slots empty.
void LaunchOneMissile(float x, float y) {
    HomingMode = -1;
    Missiles.assign(kMissileSlots, ActorRecord{});
    Missiles[0].Alive = -1;
    Missiles[0].X = x, Missiles[0].Y = y;
    Missiles[0].Width = Missiles[0].Height = 20;
    Missiles[0].TurnRate = 8;
}

TEST_F(StoryFrameTest, TheLayersOfAFrameLieInTheirOrder) {
    Fixtures.push_back(Fixture{"DESK", 90, 125});
    FixtureCount = 1;
    ActorRecord& e = AddEnemy(1, 111, 99);  // over the player's head, clear of the feet box
    e.Speed = 0;                            // so it stays there
    PlacePlayer(100, 100);
    // A missile flying low, behind the desk.
    LaunchOneMissile(100, 135);
    // And one in the open.
    Missiles[1] = Missiles[0];
    Missiles[1].X = 200, Missiles[1].Y = 150;
    // A box of rounds on the floor and a spark showing, both where nothing else is drawn.
    AddItem("弾", 200, 40);
    SparkVisible = -1;
    SparkX = 150, SparkY = 118;  // over the desk's right end
    ASSERT_TRUE(StoryFrame());
    ASSERT_EQ(Missiles[0].Alive, -1);
    ASSERT_EQ(Enemies[0].X, 111);

    const plat::PixelView back = BackBuffer.View(), sheet = PlayerSheetSurface.View(),
                          room = BackgroundSurface.View();
    const auto key = static_cast<std::uint32_t>(GetSourceColorKey(PlayerSheetSurface));
    int shown = 0;
    for (int y = 0; y < 25; ++y)  // the player's rows above the desk
        for (int x = 0; x < 42; ++x) {
            const std::uint32_t p = sheet.Raw(42 * Player.SpriteCol + x, 40 * Player.SpriteRow + y);
            if (p == key) continue;
            ++shown;
            ASSERT_EQ(back.Raw(100 + x, 100 + y), p) << "the player at " << x << "," << y;
        }
    EXPECT_GT(shown, 0);
    // The icon, the spark's first frame and the missile in the open, each cell as it is on its sheet.
    const plat::PixelView items = ItemSheetSurface.View();
    const auto itemKey = static_cast<std::uint32_t>(GetSourceColorKey(ItemSheetSurface));
    const plat::PixelView enemies = EnemySheetSurface.View();
    const auto enemyKey = static_cast<std::uint32_t>(GetSourceColorKey(EnemySheetSurface));
    const struct {
        int x, y, cellX, cellY, size;
        const plat::PixelView* sheet;
        std::uint32_t key;
    } cells[] = {{200, 40, 268, 59, 20, &items, itemKey},
                 {150, 118, 152, 60, 32, &items, itemKey},
                 {plat::CLng(Missiles[1].X), plat::CLng(Missiles[1].Y), 20 * Missiles[1].SpriteCol,
                  140 + 20 * Missiles[1].SpriteRow, 20, &enemies, enemyKey}};
    for (const auto& c : cells) {
        int drawn = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const std::uint32_t p = c.sheet->Raw(c.cellX + x, c.cellY + y);
                if (p == c.key) continue;
                ++drawn;
                ASSERT_EQ(back.Raw(c.x + x, c.y + y), p) << "cell " << c.cellX << " at " << x << "," << y;
            }
        EXPECT_GT(drawn, 0) << "cell " << c.cellX;
    }
    for (int y = 125; y < 150; ++y)
        for (int x = 90; x < 166; ++x)
            if (x < 150 || y < 118) {  // the spark lies over the desk's right end
                ASSERT_EQ(back.Raw(x, y), room.Raw(x, y)) << "the desk at " << x << "," << y;
            }
}

TEST_F(StoryFrameTest, TheMissilesMoveBeforeTheEnemies) {
    // The missile's next point (about 105, 99) lies where the figure will be after its own step of 18
    // to the left, not where it stands: moved first, the missile misses.
    PlacePlayer(250, 150);
    ActorRecord& e = AddEnemy(3, 120, 95);  // keeps its velocity
    e.VX = -18;
    LaunchOneMissile(100, 100);
    ASSERT_TRUE(StoryFrame());
    EXPECT_FLOAT_EQ(Enemies[0].X, 102);
    EXPECT_EQ(Enemies[0].Health, 100);
    EXPECT_EQ(Missiles[0].Alive, -1);
}

TEST_F(StoryFrameTest, TheWalkFrameCountsZeroToThreeAndAgain) {
    const int next[] = {1, 2, 3, 0};
    for (int frame = 0; frame < 4; ++frame) {
        AnimFrame = static_cast<std::uint8_t>(frame);
        AdvanceAnimFrame();
        EXPECT_EQ(AnimFrame, next[frame]) << frame;
    }
}

}  // namespace
