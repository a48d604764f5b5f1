// One story frame: the room, then the floor items, the enemies, the player, the missiles and, over all
// of them, the fixtures.
#include "game/MissilesAndConsole.h"
#include "game/items_fixture.h"

namespace {

class StoryFrameTest : public ItemsTest {};

TEST_F(StoryFrameTest, ThePlayerLiesOverTheEnemiesAndTheFixturesOverThePlayerAndTheMissiles) {
    Fixtures.push_back(Fixture{"DESK", 90, 125});
    FixtureCount = 1;
    ActorRecord& e = AddEnemy(1, 111, 99);  // over the player's head, clear of the feet box
    e.Speed = 0;                            // so it stays there
    PlacePlayer(100, 100);
    // A missile flying low, behind the desk.
    HomingMode = -1;
    Missiles.assign(kMissileSlots, ActorRecord{});
    Missiles[0].Alive = -1;
    Missiles[0].X = 100, Missiles[0].Y = 135;
    Missiles[0].Width = Missiles[0].Height = 20;
    Missiles[0].TurnRate = 8;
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
    for (int y = 125; y < 150; ++y)
        for (int x = 90; x < 166; ++x)
            ASSERT_EQ(back.Raw(x, y), room.Raw(x, y)) << "the desk at " << x << "," << y;
}

}  // namespace
