// Examine spots: the side they are seen from, which one speaks, the fuel's code in room 8, and a
// frame in which F finds an item, a spot and a door at once.
#include "game/items_fixture.h"
#include "platform/toolkit/Dialogs.h"
#include "window/frmMain_GameEvents.h"

namespace {

class SpotsTest : public ItemsTest {};

// The player at (100, 100): its box is (110, 120) to (130, 140); a spot at (110, 100) holds corner 0.
TEST_F(SpotsTest, ASpotSpeaksOnlyWhenFacedFromItsSide) {
    HoldX();
    AddSpot("壁に何か書いてある", 110, 100, 6);
    PlacePlayer(100, 100);
    for (std::uint8_t facing : {0, 4, 5, 7}) {
        Player.Facing = facing;
        ExamineSpots();
        EXPECT_TRUE(Messages().empty()) << int(facing);
    }
    Player.Facing = 6;
    ExamineSpots();
    ExamineSpots();  // F still held in the next frame: it says it again
    EXPECT_EQ(Messages(), (std::vector<std::string>{"壁に何か書いてある", "壁に何か書いてある"}));
}

TEST_F(SpotsTest, ASpotTouchesByACornerOfEitherSquare) {
    // The spot's square runs from (X - 10, Y - 10) to (X + 30, Y + 30). A spot at (80, 90) reaches
    // the player's box only with its own bottom-right corner (110, 120), which is the box's top-left
    // pixel; none of the player's corners lies in the square. One pixel further off it misses.
    HoldX();
    Player.Facing = 6;
    const struct {
        std::int16_t x, y;
        bool speaks;
    } cases[] = {{80, 90, true}, {79, 90, false}, {80, 89, false}, {120, 130, true}};
    for (const auto& c : cases) {
        ClearRoom();
        PlacePlayer(100, 100);
        AddSpot("棚", c.x, c.y, 6);
        const std::size_t before = Messages().size();
        ExamineSpots();
        EXPECT_EQ(Messages().size() - before, c.speaks ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST_F(SpotsTest, OneSpotSpeaksPerPress) {
    HoldX();
    AddSpot("左の棚", 110, 100, 4);
    AddSpot("上の棚", 112, 102, 6);
    AddSpot("もう一つの上の棚", 114, 104, 6);
    AddSpot("遠くの棚", 250, 20, 6);
    PlacePlayer(100, 100);
    Player.Facing = 6;
    ExamineSpots();
    EXPECT_EQ(Messages(), std::vector<std::string>{"上の棚"});
    Player.Facing = 4;
    ExamineSpots();
    EXPECT_EQ(Messages().back(), "左の棚");
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(SpotsTest, TheTerminalSpotsOpenTheirTerminals) {
    HoldX();
    const struct {
        const char* text;
        const char* firstMessage;
    } cases[] = {{"PC", "カードキーを更新できる"}, {"PC2", "ここでロックが外せそうだ"}, {"pc", "pc"}};
    for (const auto& t : cases) {
        ClearRoom();
        AddSpot(t.text, 110, 100, 6);
        PlacePlayer(100, 100);
        Player.Facing = 6;
        sim_->CancelInputBox();
        sim_->CancelInputBox();
        const std::size_t before = Messages().size();
        ExamineSpots();
        ASSERT_GT(Messages().size(), before) << t.text;
        EXPECT_EQ(Messages()[before], t.firstMessage);
        while (sim_->PendingInputBoxAnswers() > 0)
            plat::InputBox("drain");
    }
}

TEST_F(SpotsTest, TheFuelInRoom8ChangesSpot0UntilTheRoomIsLoadedAgain) {
    HoldX();
    WriteRoom(8, "0,0,0,2,0,0\n\"発電機は燃料切れだ\",110,100,6\n\"机\",250,20,6\n");
    CurrentRoom = 8;
    LoadRoom();
    SetInventory({"救急パック", "Pu燃料"});
    frmMain.lstItem.SetListIndex(1);
    lstItem_DblClick();
    EXPECT_EQ(Spots[0].Text, "EXXT: Dprzsmysm");
    EXPECT_EQ(Spots[1].Text, "机");
    EXPECT_EQ(Inventory(), std::vector<std::string>{"救急パック"});

    PlacePlayer(100, 100);
    Player.Facing = 6;
    ExamineSpots();
    EXPECT_EQ(Messages().back(), "EXXT: Dprzsmysm");

    // Back into the room: the file's text again.
    LoadRoom();
    PlacePlayer(100, 100);
    ExamineSpots();
    EXPECT_EQ(Messages().back(), "発電機は燃料切れだ");
}

TEST_F(SpotsTest, OneFrameWithFOverAnItemASpotAndAnOpenDoor) {
    HoldX();
    sim_->KeyDown('F');
    WriteRoom(3, "0,0,0,0,0,0\n");
    AddItem("弾", 100, 110);
    AddSpot("壁に何か書いてある", 110, 100, 6);
    AddDoor({105, 115, 135, 125}, 6, 3, "NO", "", 50, 60);
    PlacePlayer(100, 100);
    Player.Facing = 6;

    ASSERT_TRUE(StoryFrame());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"弾を手に入れた", "壁に何か書いてある"}));
    EXPECT_EQ(Player.Ammo, 80);
    EXPECT_EQ(CurrentRoom, 3);
    EXPECT_EQ(Player.X, 50);
    EXPECT_EQ(Player.Y, 60);
    EXPECT_EQ(Player.Facing, 6);
    EXPECT_EQ(DoorCount, 0);
}

}  // namespace
