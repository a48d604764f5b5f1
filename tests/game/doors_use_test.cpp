// Doors: who passes, what a locked one says and how often, and where a passage leaves the player.
#include "game/items_fixture.h"

namespace {

class DoorsTest : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        WriteRoom(3, "0,0,0,1,1,0\n\"新しい部屋\",10,10,6\n0,0,20,0,20,20,0,20,4,2,\"NO\",\"\",100,100\n");
    }
};

// The player at (100, 100): its box is (110, 120) to (130, 140).
TEST_F(DoorsTest, ALockedDoorSaysSoAtEveryTouchingCornerAndTheNextDoorStillOpens) {
    HoldX();
    // Holds corners 0 and 1 (the top edge of the box), not 2 and 3.
    AddDoor({100, 115, 140, 125}, 6, 9, "カードキー", "鍵がかかっている", 0, 0);
    AddDoor({100, 110, 140, 130}, 6, 3, "NO", "", 40, 150);
    PlacePlayer(100, 100);
    Player.Facing = 6;
    UseDoors();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"鍵がかかっている", "鍵がかかっている"}));
    EXPECT_EQ(CurrentRoom, 3);
    EXPECT_EQ(Player.X, 40);
    EXPECT_EQ(Player.Y, 150);
}

TEST_F(DoorsTest, WhoPasses) {
    const struct {
        const char* key;
        std::vector<std::string> inventory;
        std::uint8_t facing;
        bool opens;
        bool speaks;
    } cases[] = {
        {"NO", {}, 6, true, false},
        {"カードキー", {"救急パック", "カードキー"}, 6, true, false},
        {"カードキー", {"古いカードキー"}, 6, false, true},  // whole entries only
        {"マスターキー", {}, 6, false, true},
        {"no", {}, 6, false, true},   // only "NO" opens for everyone
        {"NO", {}, 7, false, false},  // the wrong side
        {"NO", {}, 0, false, false},  // not moved yet
    };
    HoldX();
    for (const auto& t : cases) {
        ClearRoom();
        CurrentRoom = 2;
        SetInventory(t.inventory);
        Player.X = Player.Y = 100;
        const std::size_t messages = Messages().size();
        // Touched at two corner indices: the player's corner 0 lies in the door, the door's corner 2
        // in the player's box.
        AddDoor({105, 115, 115, 125}, 6, 3, t.key, "開かない", 250, 30);
        PlacePlayer(100, 100);
        Player.Facing = t.facing;
        UseDoors();
        EXPECT_EQ(CurrentRoom, t.opens ? 3 : 2) << t.key << " facing " << int(t.facing);
        EXPECT_EQ(Messages().size() - messages, t.speaks ? 2u : 0u) << t.key;
        // The key stays where it was, and the passage keeps the facing.
        EXPECT_EQ(Inventory(), t.inventory);
        EXPECT_EQ(Player.Facing, t.facing);
        if (t.opens) {
            EXPECT_EQ(Player.X, 250);
            EXPECT_EQ(Player.Y, 30);
            // The new room is loaded; the player's box waits for the next move.
            EXPECT_EQ(SpotCount, 1);
            EXPECT_EQ(Spots[0].Text, "新しい部屋");
            EXPECT_EQ(PlayerRegion, 0);
        }
    }
}

TEST_F(DoorsTest, ASmallDoorInsideThePlayersBoxTouchesWithItsOwnCorners) {
    AddDoor({118, 128, 122, 132}, 6, 3, "NO", "", 70, 70);
    PlacePlayer(100, 100);
    Player.Facing = 6;
    UseDoors();
    EXPECT_EQ(CurrentRoom, 3);
}

TEST_F(DoorsTest, ADoorIntoAMissingRoomEndsTheProgramWithTheReport) {
    AddDoor({100, 110, 140, 130}, 6, 9, "NO", "", 40, 150);
    PlacePlayer(100, 100);
    Player.Facing = 6;
    sim_->AnswerMsgBox(true);
    EXPECT_THROW(UseDoors(), plat::EndProgram);
    ASSERT_FALSE(sim_->Boxes().empty());
    EXPECT_EQ(sim_->Boxes().back().text, ErrorMessage(53));
}

}  // namespace
