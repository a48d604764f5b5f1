// The story's start, what a new game sets whatever the last one left and the keys it forgets, and
// where the story loop leads: the game over, or the final room.
#include "game/items_fixture.h"
#include "platform/settings/Settings.h"

namespace {

class StoryStartTest : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        CopyData("map01.jpg", "map01.jpg");
        WriteRoom(1, "0,0,1,0,0,0\n1,250,20\n");
    }
    // Starts a story game and lets it run its first frames; the run is stopped from outside.
    void RunStoryFor(std::uint64_t ms) {
        sim_->SetTimeLimit(sim_->Elapsed() + ms);
        EXPECT_THROW(StartStoryGame(), plat::SimStop);
    }
};

TEST_F(StoryStartTest, ANewGameSetsEverythingAfreshWhateverTheLastOneLeft) {
    plat::SaveSetting("ZorvekQR", "Settings", "Wait", "20");
    // What a game that ended in room 5 with the console's help may leave behind.
    StickmanMode = -1;
    HomingMode = -1;
    SetInventory({"カードキー", "救急パック"});
    frmMain.lblGunLimit.SetCaption("3");
    RoomPresence.Fill(0);
    CurrentRoom = 5;
    Player.Health = 7, Player.Attack = 50, Player.Ammo = 3, Player.FireInterval = 5;
    Player.Width = Player.Height = 32;
    Player.X = Player.Y = 77;
    frmMain.Timer1.SetEnabled(false);

    const std::int32_t start = Now();
    RunStoryFor(100);
    // The clear time counts from the room's load, not from the program's start.
    EXPECT_GE(StoryStartTick, start);
    EXPECT_LT(StoryStartTick, start + 50);
    EXPECT_EQ(StickmanMode, 0);
    EXPECT_EQ(HomingMode, 0);
    EXPECT_TRUE(Inventory().empty());
    EXPECT_EQ(frmMain.lblGunLimit.Caption(), "50");
    EXPECT_EQ(CurrentRoom, 1);
    for (int room = 0; room < 16; ++room)
        for (int slot = 0; slot < 10; ++slot)
            ASSERT_EQ(RoomPresence(slot, room), -1) << "slot " << slot << " of room " << room;
    EXPECT_EQ(Enemies[0].Alive, -1) << "room 1's enemy is there";
    EXPECT_EQ(Player.Health, 100);
    EXPECT_EQ(Player.Attack, 10);
    EXPECT_EQ(Player.Ammo, 50);
    EXPECT_EQ(Player.FireInterval, 700);
    EXPECT_EQ(Player.Width, 42);
    EXPECT_EQ(Player.Height, 40);
    EXPECT_EQ(Player.X, 18);
    EXPECT_EQ(Player.Y, 156);
    // 200 pixels a second at 20 ms a frame.
    EXPECT_EQ(FrameWait, 20);
    EXPECT_EQ(Player.SpeedX, 4);
    EXPECT_EQ(Player.SpeedY, 4);
    EXPECT_EQ(GunSound.Count, 7);
    EXPECT_EQ(DamageSound.Count, 2);
    EXPECT_TRUE(frmMain.Timer1.Enabled());
}

TEST_F(StoryStartTest, KeysPressedBeforeTheStartAreForgotten) {
    // Presses left over from the title: none of them may fire, walk or open the console.
    for (int key :
         {static_cast<int>('Z'), static_cast<int>('P'), plat::vk::Left, plat::vk::Up, plat::vk::Right,
          plat::vk::Down, plat::vk::Numpad2, plat::vk::Numpad4, plat::vk::Numpad6, plat::vk::Numpad8})
        sim_->TapKey(key);
    sim_->AnswerInputBox("bullet");  // what a console would be given
    RunStoryFor(100);
    EXPECT_EQ(Player.Ammo, 50);
    EXPECT_EQ(SoundsPlayed("gun.wav"), 0u);
    EXPECT_EQ(Player.X, 18);
    EXPECT_EQ(Player.Y, 156);
    EXPECT_EQ(sim_->PendingInputBoxAnswers(), 1u) << "no console";
}

TEST_F(StoryStartTest, HealthAtZeroEndsInTheGameOver) {
    sim_->KeyDown('P');  // still held in the first frame, so the console opens
    sim_->AnswerInputBox("reset");
    RunStoryFor(300);
    EXPECT_EQ(Player.Health, 0);
    EXPECT_EQ(GameRunning, 0) << "the game over";
    EXPECT_EQ(TargetZone, 0) << "not the final room";
}

TEST_F(StoryStartTest, ADoorIntoRoom12LeadsToTheFinalRoom) {
    // A door over the player's feet at the start, passed facing down: the first frame's idle look.
    WriteRoom(1, "0,0,0,0,1,0\n20,170,60,170,60,200,20,200,7,12,\"NO\",\"\",150,140\n");
    WriteRoom(12, "0,0,1,0,0,0\n3,150,40\n");
    CopyData("map012.jpg", "map012.jpg");
    Player.LastActionTime = Now() - 20000;
    sim_->KeyDown('F');
    RunStoryFor(300);
    EXPECT_EQ(CurrentRoom, 12);
    EXPECT_NE(GameRunning, 0);
    EXPECT_GE(TargetZone, 1) << "the final room's loop has begun";
}

}  // namespace
