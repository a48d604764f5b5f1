// Floor items: which one a press takes, what each gives, and how items and fixtures are drawn.
#include "game/items_fixture.h"

namespace {

class PickUpTest : public ItemsTest {};

// The player at (100, 100) has its box corners at (110, 120), (130, 120), (130, 140), (110, 140).
TEST_F(PickUpTest, OnePressTakesOneItemInCornerOrder) {
    HoldX();
    Player.Ammo = 50;
    AddItem("弾", 125, 100);         // its square holds only corner 1
    AddItem("救急パック", 90, 100);  // its square holds corner 0
    PlacePlayer(100, 100);

    // Corner 0 is tried against every item before corner 1: the higher index goes first.
    PickUpItem();
    EXPECT_EQ(Messages(), std::vector<std::string>{"救急パックを手に入れた"});
    EXPECT_EQ(Inventory(), std::vector<std::string>{"救急パック"});
    EXPECT_EQ(Player.Ammo, 50);
    EXPECT_EQ(FloorItems[1].Visible, 0);
    EXPECT_EQ(RoomPresence(1, 2), 0);
    EXPECT_EQ(RoomPresence(0, 2), -1);

    PickUpItem();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"救急パックを手に入れた", "弾を手に入れた"}));
    EXPECT_EQ(Player.Ammo, 80);
    EXPECT_EQ(frmMain.lblGunLimit.Caption(), "80");

    // Nothing left: a press is silent.
    PickUpItem();
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(PickUpTest, WhatEachItemGives) {
    const struct {
        const char* name;
        std::vector<std::string> inventory;
        std::int32_t ammo;
    } cases[] = {
        {"救急パック", {"救急パック"}, 50},
        {"弾", {}, 80},
        {"古いカードキー", {"古いカードキー"}, 50},
        // Never drawn, but taken like the others.
        {"救急パックと弾", {"救急パック"}, 80},
        {"謎の箱", {}, 50},
    };
    HoldX();
    for (const auto& t : cases) {
        ClearRoom();
        SetInventory({});
        RoomPresence.Fill(-1);
        Player.Ammo = 50;
        frmMain.lblGunLimit.SetCaption("50");
        const std::size_t before = Messages().size();
        AddItem(t.name, 100, 110);
        PlacePlayer(100, 100);
        PickUpItem();
        ASSERT_EQ(Messages().size(), before + 1) << t.name;
        EXPECT_EQ(Messages().back(), std::string(t.name) + "を手に入れた");
        EXPECT_EQ(Inventory(), t.inventory) << t.name;
        EXPECT_EQ(Player.Ammo, t.ammo) << t.name;
        EXPECT_EQ(frmMain.lblGunLimit.Caption(), std::to_string(t.ammo)) << t.name;
        EXPECT_EQ(RoomPresence(0, 2), 0) << t.name;
    }
}

TEST_F(PickUpTest, TheSquareReachesTenPixelsAroundTheIcon) {
    HoldX();
    // Just out of reach: the square ends at x + 30 exclusive, so corner 0 at 110 misses an item at 80.
    AddItem("弾", 80, 100);
    PlacePlayer(100, 100);
    PickUpItem();
    EXPECT_TRUE(Messages().empty());
    // Standing one pixel further left reaches it.
    PlacePlayer(99, 100);
    PickUpItem();
    EXPECT_EQ(Messages(), std::vector<std::string>{"弾を手に入れた"});
}

TEST_F(PickUpTest, TheSquareTakesInItsFourCornerPixels) {
    // An item at (100, 100): its square covers x and y from 90 to 129. One player corner at a time is
    // put on the square's corner pixel, or one pixel outside it.
    HoldX();
    const struct {
        float x, y;  // the player
        bool takes;
        const char* what;
    } cases[] = {
        {60, 50, true, "its bottom-right corner on (90, 90)"},  {59, 50, false, "on (89, 90)"},
        {119, 50, true, "its bottom-left corner on (129, 90)"}, {120, 50, false, "on (130, 90)"},
        {119, 109, true, "its top-left corner on (129, 129)"},  {119, 110, false, "on (129, 130)"},
        {60, 109, true, "its top-right corner on (90, 129)"},   {60, 110, false, "on (90, 130)"},
    };
    for (const auto& c : cases) {
        ClearRoom();
        RoomPresence(0, CurrentRoom) = -1;  // lying there again
        AddItem("弾", 100, 100);
        PlacePlayer(c.x, c.y);
        const std::size_t before = Messages().size();
        PickUpItem();
        EXPECT_EQ(Messages().size() - before, c.takes ? 1u : 0u) << c.what;
    }
}

TEST_F(PickUpTest, ItemsAreDrawnFromTheirIconCells) {
    const std::int32_t fill = ColorToPixel(0x00204060);
    FillSurface(BackBuffer, fill);
    AddItem("救急パック", 10, 10);
    AddItem("弾", 40, 10);
    AddItem("古いカードキー", 70, 10);
    AddItem("救急パックと弾", 100, 10);
    AddItem("救急パック", 130, 10);
    FloorItems[4].Visible = 0;  // taken
    DrawFloorItems();

    const plat::PixelView back = BackBuffer.View();
    const plat::PixelView sheet = ItemSheetSurface.View();
    const std::uint32_t key = static_cast<std::uint32_t>(GetSourceColorKey(ItemSheetSurface));
    const struct {
        int x;
        int cellX;  // -1: not drawn
    } icons[] = {{10, 248}, {40, 268}, {70, 288}, {100, -1}, {130, -1}};
    for (const auto& icon : icons) {
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const std::uint32_t got = back.Raw(icon.x + x, 10 + y);
                std::uint32_t want = static_cast<std::uint32_t>(fill);
                if (icon.cellX >= 0 && sheet.Raw(icon.cellX + x, 59 + y) != key)
                    want = sheet.Raw(icon.cellX + x, 59 + y);
                ASSERT_EQ(got, want) << "item at " << icon.x << ": " << x << "," << y;
                drawn += got != static_cast<std::uint32_t>(fill);
            }
        if (icon.cellX >= 0) {
            EXPECT_GT(drawn, 0) << "item at " << icon.x;
        }
    }
    // Nothing outside the icons.
    EXPECT_EQ(back.Raw(9, 10), static_cast<std::uint32_t>(fill));
    EXPECT_EQ(back.Raw(30, 10), static_cast<std::uint32_t>(fill));
}

TEST_F(PickUpTest, FixturesLieOverTheSprites) {
    const std::int32_t fill = ColorToPixel(0x00FF00FF);  // stands for the sprites drawn this frame
    FillSurface(BackBuffer, fill);
    Fixtures = {{"TABLE", 10, 10}, {"DESK", 100, 50}, {"DESK2", 50, 150}, {"CHAIR", 200, 10}};
    FixtureCount = 4;
    DrawFixtures();

    const plat::PixelView back = BackBuffer.View();
    const plat::PixelView room = BackgroundSurface.View();
    const plat::PixelView sheet = ItemSheetSurface.View();
    const std::uint32_t key = static_cast<std::uint32_t>(GetSourceColorKey(ItemSheetSurface));
    const std::uint32_t sprite = static_cast<std::uint32_t>(fill);
    // The desks: the room picture's own pixels, unkeyed, at the same place.
    for (int y = 50; y < 75; ++y)
        for (int x = 100; x < 176; ++x)
            ASSERT_EQ(back.Raw(x, y), room.Raw(x, y)) << x << "," << y;
    for (int y = 150; y < 185; ++y)
        for (int x = 50; x < 250; ++x)
            ASSERT_EQ(back.Raw(x, y), room.Raw(x, y)) << x << "," << y;
    EXPECT_EQ(back.Raw(176, 60), sprite);
    EXPECT_EQ(back.Raw(120, 75), sprite);
    EXPECT_EQ(back.Raw(120, 185), sprite);
    // The table: the item sheet's 68 x 60 cell with its colour key.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 68; ++x) {
            const std::uint32_t s = sheet.Raw(252 + x, y);
            ASSERT_EQ(back.Raw(10 + x, 10 + y), s == key ? sprite : s) << x << "," << y;
        }
    // Any other name draws nothing.
    for (int x = 200; x < 280; ++x)
        ASSERT_EQ(back.Raw(x, 20), sprite);
}

}  // namespace
