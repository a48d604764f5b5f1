// The command console: its box, how the typed word is matched, and what each command does to the
// inventory, the weapon, the player, the settings, the enemies and the room.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/MissilesAndConsole.h"
#include "items_fixture.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Rnd.h"
#include "platform/settings/Settings.h"

namespace {

// Adds scripted console input and two readers of the simulator's logs to the item fixture. The
// tests set game state, queue the answer to the input box, run the console, then check the globals
// it changed.
class ConsoleTest : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so without this
        // check the set-up would go on and write into a folder that may not have been made.
        if (HasFatalFailure()) return;
        // The base fixture writes gun.wav but not gun2.wav, which "magnum" and "pxpg" load as
        // their shot sound.
        WriteWav(dir_ / "data" / "gun2.wav");
    }

    // The console opened once, with `typed` entered in its box.
    void Enter(const std::string& typed) {
        // The answer has to be queued first, because the box opens and is answered inside
        // CommandConsole().
        sim_->AnswerInputBox(typed);
        CommandConsole();
    }

    // Which shot sound GunSound plays now, and how many copies it has.
    std::string GunFile() {
        // The file is found by playing the set and reading the newest sound record, so each call
        // leaves one more entry in the sound log. An unexpected file comes back as the whole
        // record, which then shows in the failure text.
        PlaySoundSet(GunSound);
        const std::string line = sim_->Records("sound").back();
        return line.find("gun2.wav") != std::string::npos  ? "gun2.wav"
               : line.find("gun.wav") != std::string::npos ? "gun.wav"
                                                           : line;
    }

    std::vector<std::string> SettingsLog() { return sim_->Records("settings"); }
};

TEST_F(ConsoleTest, TheBoxAsksForACommandWithAnEmptyDefault) {
    Enter("card");
    ASSERT_EQ(sim_->Boxes().size(), 1u);
    const plat::SimBox& box = sim_->Boxes()[0];
    EXPECT_EQ(box.kind, "inputbox");
    EXPECT_EQ(box.text, "コマンドを入力して下さい。");
    EXPECT_EQ(box.title, "コマンド入力");
    EXPECT_EQ(box.defaultText, "");
}

// The typed text is not trimmed, and neither a shorter nor a longer word matches: "CARD" gives the
// key card, while "card ", "car" and "cards" give nothing.
TEST_F(ConsoleTest, TheWordIsLowerCasedAndMatchedWhole) {
    const struct {
        const char* typed;
        bool known;
    } cases[] = {
        {"card", true},   {"CARD", true}, {"cArD", true}, {"card ", false},    {" card", false},
        {"cards", false}, {"car", false}, {"", false},    {"ｃａｒｄ", false},  // full width stays a
                                                                                // different word
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that a card won by an earlier word can't pass for the result of
        // this one.
        SetInventory({});
        Enter(c.typed);
        EXPECT_EQ(Inventory(), c.known ? std::vector<std::string>{"カードキー"} : std::vector<std::string>{})
            << "'" << c.typed << "'";
    }
    // Cancel is the empty answer: nothing happens, and no message either.
    SetInventory({});
    sim_->CancelInputBox();
    CommandConsole();
    EXPECT_TRUE(Inventory().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ConsoleTest, ItemCommandsAddToTheInventoryTheMasterKeyOnlyOnce) {
    // Card and herb stack as duplicates in the order typed. The second master key is spelled in
    // mixed case, so the check for one already held has to work after lower-casing too.
    for (const char* word : {"card", "card", "herb", "herb", "masterkey", "MasterKey"})
        Enter(word);
    EXPECT_EQ(Inventory(), (std::vector<std::string>{"カードキー", "カードキー", "救急パック", "救急パック",
                                                     "マスターキー"}));
}

TEST_F(ConsoleTest, AmmunitionCommandsAddAndShowTheCount) {
    // The totals run on from row to row, so the order matters: from the fixture's 50 rounds,
    // "bullet" adds 100 (150), "gatling" 1000 (1150), "pxpg" another 1000 (2150) and "airgun"
    // none.
    const struct {
        const char* word;
        int ammo;
    } cases[] = {{"bullet", 150}, {"gatling", 1150}, {"pxpg", 2150}, {"airgun", 2150}};
    for (const auto& c : cases) {
        Enter(c.word);
        EXPECT_EQ(Player.Ammo, c.ammo) << c.word;
        EXPECT_EQ(frmMain.lblGunLimit.Caption(), std::to_string(c.ammo)) << c.word;
    }
}

TEST_F(ConsoleTest, WeaponCommandsSetIntervalAttackHomingAndShotSound) {
    const struct {
        const char* word;
        int interval, attack;
        bool homing;
        const char* sound;  // the set afterwards, from the fixture's 7 copies of gun.wav
        int copies;
    } cases[] = {
        {"magnum", 900, 50, false, "gun2.wav", 10}, {"gatling", 50, 5, false, "gun.wav", 10},
        {"airgun", 250, 1, false, "gun.wav", 7},    {"handgun", 700, 10, false, "gun.wav", 10},
        {"home", 100, 10, true, "gun.wav", 7},      {"pxpg", 5, 50, false, "gun2.wav", 10},
    };
    for (const auto& c : cases) {
        // Each row starts again from 7 copies of gun.wav. A count of 10 afterwards shows that the
        // command loaded a new set, and 7 that it left the old one in place, as "airgun" and
        // "home" do.
        ReleaseSoundSet(GunSound);
        GunSound = LoadSoundSet(DataPath("gun.wav"), 7);
        HomingMode = c.homing ? 0 : -1;  // each command flips it
        // 1234 and 77 are values that no row expects, so a command that fails to write the
        // interval or the attack is caught.
        Player.FireInterval = 1234;
        Player.Attack = 77;
        Enter(c.word);
        EXPECT_EQ(Player.FireInterval, c.interval) << c.word;
        EXPECT_EQ(Player.Attack, c.attack) << c.word;
        EXPECT_EQ(HomingMode, c.homing ? -1 : 0) << c.word;
        EXPECT_EQ(GunSound.Count, c.copies) << c.word;
        EXPECT_EQ(GunFile(), c.sound) << c.word;
    }
}

// The interval falls from the fixture's 700 to 200 in the first pass and stays there in the
// second. Attack is set to 50, unlike the fixture's 10, to show that the command keeps the
// weapon's own strength, and both homing states must survive.
TEST_F(ConsoleTest, FastOnlyShortensTheInterval) {
    for (std::int16_t homing : {std::int16_t{0}, std::int16_t{-1}}) {
        HomingMode = homing;
        Player.Attack = 50;
        Enter("fast");
        EXPECT_EQ(Player.FireInterval, 200);
        EXPECT_EQ(Player.Attack, 50);
        EXPECT_EQ(HomingMode, homing);
    }
}

TEST_F(ConsoleTest, HomeMakesFreshSlotsAndTheOtherWeaponsKeepThemStill) {
    Enter("home");
    ASSERT_EQ(Missiles.size(), 15u);
    PlacePlayer(100, 100);
    Player.Facing = 5;
    LaunchMissile();
    LaunchMissile();
    // Marks the second slot, so that a heading of 0 after the next "home" proves that the slot was
    // made anew and not merely switched off.
    Missiles[1].Heading = 45;

    // A weapon command keeps missiles in flight where they are, neither moved nor drawn.
    Enter("handgun");
    // With homing off this call must change nothing: the first missile stays alive at x = 100,
    // where it was launched.
    MoveMissiles();
    EXPECT_EQ(Missiles[0].Alive, -1);
    EXPECT_EQ(Missiles[0].X, 100);

    // "home" again: every slot fresh, so missiles in flight vanish.
    Enter("home");
    ASSERT_EQ(Missiles.size(), 15u);
    for (const ActorRecord& m : Missiles) {
        EXPECT_EQ(m.Alive, 0);
        EXPECT_EQ(m.Heading, 0);
    }
    // "fast" after "home" keeps the homing weapon.
    Enter("fast");
    // The shot goes through the real frame. It is due because the fixture puts the last shot 5000
    // ms back, and a live missile in slot 0 shows that homing is still on.
    sim_->KeyDown('Z');
    ASSERT_TRUE(StoryFrame());
    EXPECT_EQ(Missiles[0].Alive, -1);
    EXPECT_EQ(Player.FireInterval, 200);
}

// Size depends on the room as well as the figure: in room 0 both are halved, 42 x 40 to 21 x 20
// and 32 x 32 to 16 x 16. The room must therefore be set before the command runs.
TEST_F(ConsoleTest, StickmanAndHumanSetTheFigureAndItsSize) {
    const struct {
        std::uint8_t room;
        const char* word;
        bool stickman;
        int w, h;
    } cases[] = {
        {2, "stickman", true, 32, 32},
        {0, "stickman", true, 16, 16},
        {2, "human", false, 42, 40},
        {0, "human", false, 21, 20},
    };
    for (const auto& c : cases) {
        CurrentRoom = c.room;
        // Starts in the opposite mode, so the command has to make the change itself.
        StickmanMode = c.stickman ? 0 : -1;
        Enter(c.word);
        EXPECT_EQ(StickmanMode, c.stickman ? -1 : 0) << c.word << " in room " << int(c.room);
        EXPECT_EQ(Player.Width, c.w) << c.word << " in room " << int(c.room);
        EXPECT_EQ(Player.Height, c.h) << c.word << " in room " << int(c.room);
    }
}

// In memory the flag is -1 or 0, but the stored setting is the word "True" or "False".
TEST_F(ConsoleTest, CommandOnAndOffAreSavedAsTrueAndFalse) {
    Enter("command-on");
    EXPECT_EQ(CommandEnabled, -1);
    EXPECT_EQ(plat::GetSetting("ZorvekQR", "setting", "command"), "True");
    Enter("COMMAND-OFF");
    EXPECT_EQ(CommandEnabled, 0);
    EXPECT_EQ(plat::GetSetting("ZorvekQR", "setting", "command"), "False");
    // Comparing the whole log also shows that the two commands write no other setting.
    EXPECT_EQ(SettingsLog(),
              (std::vector<std::string>{"write setting/command=True", "write setting/command=False"}));
}

TEST_F(ConsoleTest, DeleteAllSettingsWritesTmpThenDeletesEverySectionButNotTheRunningValues) {
    plat::SaveSetting("ZorvekQR", "setting", "clearQR", "True");
    plat::SaveSetting("ZorvekQR", "setting", "command", "True");
    plat::SaveSetting("ZorvekQR", "Settings", "Wait", "20");
    plat::SaveSetting("ZorvekQR", "ranking", "1", "100");
    plat::SaveSetting("ZorvekQR", "Survival", "1", "5");
    plat::SaveSetting("ZorvekQR", "Absurd", "1", "5");
    StoryCleared = CommandEnabled = -1;
    FrameWait = 20;
    Enter("deleteallsettings");

    const std::vector<std::string> log = SettingsLog();
    // Guards the size() - 2 below, which is unsigned and would wrap round on a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "write tmp/tmp=tmp");
    EXPECT_EQ(log.back(), "delete all");
    // "gone" is the default passed to GetSetting, so reading it back means that the key no longer
    // exists. The tmp entry written just before the deletion must vanish as well.
    for (const auto& [section, key] : std::vector<std::pair<const char*, const char*>>{{"setting", "clearQR"},
                                                                                       {"setting", "command"},
                                                                                       {"Settings", "Wait"},
                                                                                       {"ranking", "1"},
                                                                                       {"Survival", "1"},
                                                                                       {"Absurd", "1"},
                                                                                       {"tmp", "tmp"}})
        EXPECT_EQ(plat::GetSetting("ZorvekQR", section, key, "gone"), "gone") << section << "/" << key;
    // The command clears the stored settings alone; the values already loaded stay in force for
    // the running game.
    EXPECT_EQ(StoryCleared, -1);
    EXPECT_EQ(CommandEnabled, -1);
    EXPECT_EQ(FrameWait, 20);
}

// The P key opens the console inside StoryFrame(). "reset" leaves the health at 0, and that same
// call already returns false.
TEST_F(ConsoleTest, ResetEndsTheStoryInTheSameFrame) {
    sim_->KeyDown('P');
    sim_->AnswerInputBox("reset");
    EXPECT_FALSE(StoryFrame());
    EXPECT_EQ(Player.Health, 0);
}

// The second enemy is alive with the 100 health of its kind, so the test also shows that living
// enemies are raised to 500.
TEST_F(ConsoleTest, ReviveBringsBackEveryEnemyWith500HealthButNotItsPresence) {
    AddEnemy(1, 50, 60);
    AddEnemy(4, 150, 60);
    Enemies[0].Alive = 0;
    Enemies[0].Health = -5;
    // Enemy slots follow the item slots in the presence table, so enemy 0 is at ItemCount + 0; a 0
    // there marks it as killed.
    RoomPresence(ItemCount + 0, CurrentRoom) = 0;
    Enter("revive");
    for (const ActorRecord& e : Enemies) {
        EXPECT_EQ(e.Alive, -1);
        EXPECT_EQ(e.Health, 500);
    }
    // The revival holds for the present enemy records alone: with the slot still 0, InitEnemy
    // would create this enemy dead again.
    EXPECT_EQ(RoomPresence(ItemCount + 0, CurrentRoom), 0);
}

TEST_F(ConsoleTest, ReviveInTheFinalRoomGivesTheDouble500Health) {
    CurrentRoom = 12;
    // AddEnemy returns a reference to the stored record, so the 20 reaches the room's own enemy.
    AddEnemy(3, 150, 100).Health = 20;
    Enter("revive");
    EXPECT_EQ(Enemies[0].Health, 500);
}

TEST_F(ConsoleTest, TheFuelCodeWorksOnlyInRoom6WithoutTheFuelOrTheMasterKey) {
    const struct {
        std::uint8_t room;
        std::vector<std::string> held;
        bool gives;
    } cases[] = {
        {6, {}, true},          {6, {"救急パック"}, true},
        {6, {"Pu燃料"}, false}, {6, {"マスターキー"}, false},
        {5, {}, false},         {7, {}, false},
    };
    for (const auto& c : cases) {
        CurrentRoom = c.room;
        SetInventory(c.held);
        Enter("957");
        // The expected list starts as what was held, so the fuel must come last and nothing may be
        // lost.
        std::vector<std::string> want = c.held;
        if (c.gives) want.push_back("Pu燃料");
        EXPECT_EQ(Inventory(), want) << "room " << int(c.room) << ", " << c.held.size() << " held";
    }
}

TEST_F(ConsoleTest, TheSupplyWordMakesFourItemsInRoom14Only) {
    // In the wrong room the word must leave the floor as it is, so the single item placed here has
    // to survive.
    CurrentRoom = 13;
    AddItem("弾", 200, 150);
    Enter("hovdfqghgu");
    EXPECT_EQ(ItemCount, 1);
    EXPECT_EQ(FloorItems[0].X, 200);

    // In room 14 the room's own items go, regions and all.
    ClearRoom();
    CurrentRoom = 14;
    AddItem("古いカードキー", 200, 150);
    AddItem("弾", 240, 150);
    BuildItemRegion(0);
    BuildItemRegion(1);
    // Counted with both item regions built, so that a drop of exactly 2 later proves that the old
    // handles were released and no new ones made.
    const int regions = plat::LiveRegionCount();
    // The same seed is set twice: first to work out the four names here, then for the command to
    // draw them itself. This fixes one draw per item, in item order. A draw of 0.7 gives
    // floor(1.05) = 1, a first-aid pack; 0.5 gives floor(0.75) = 0, ammunition.
    plat::SetRndState(0x2468AC);
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(std::floor(1.5 * plat::Rnd()) == 1 ? "救急パック" : "弾");
    plat::SetRndState(0x2468AC);
    Enter("hovdfqghgu");

    EXPECT_EQ(plat::LiveRegionCount(), regions - 2);
    ASSERT_EQ(ItemCount, 4);
    ASSERT_EQ(FloorItems.size(), 4u);
    ASSERT_EQ(ItemRegions.size(), 4u);
    ASSERT_EQ(ItemCorners.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FloorItems[i].Name, names[i]) << i;
        // The items lie in a row at x = 50, 70, 90 and 110.
        EXPECT_EQ(FloorItems[i].X, 50 + 20 * i) << i;
        EXPECT_EQ(FloorItems[i].Y, 100) << i;
        EXPECT_EQ(FloorItems[i].Visible, -1) << i;
        // A region of 0 means not built yet; the command sets out the items without making their
        // boxes.
        EXPECT_EQ(ItemRegions[i], 0) << i;
    }
}

TEST_F(ConsoleTest, TheSupplyItemsAreOneInThreeFirstAidPacks) {
    CurrentRoom = 14;
    int packs = 0, all = 0;
    for (int round = 0; round < 300; ++round) {
        Enter("hovdfqghgu");
        for (const FloorItem& item : FloorItems) {
            ASSERT_TRUE(item.Name == "救急パック" || item.Name == "弾") << item.Name;
            packs += item.Name == "救急パック";
            ++all;
        }
    }
    // 300 rounds of four items make 1200, about 400 of them packs; the tolerance allows roughly
    // 340 to 460.
    EXPECT_NEAR(static_cast<double>(packs) / all, 1.0 / 3, 0.05);
}

TEST_F(ConsoleTest, TheSupplyItemsArePickedUpLikeAnyOthers) {
    ClearRoom();
    CurrentRoom = 14;
    Enter("hovdfqghgu");
    // The names are drawn at random, so the first is forced to ammunition to make the gain
    // predictable: 50 + 30 = 80.
    FloorItems[0].Name = "弾";
    HoldX();
    // The player's box starts 10 right of and 20 below its position, so from (40, 80) it begins at
    // (50, 100), exactly where the first item lies.
    PlacePlayer(40, 80);
    PickUpItem();
    EXPECT_EQ(Player.Ammo, 80);
    EXPECT_EQ(FloorItems[0].Visible, 0);
    EXPECT_EQ(RoomPresence(0, 14), 0);
}

TEST_F(ConsoleTest, DrawWritesTheTextAsTypedOnTheBackgroundAtThePlayer) {
    // Halves round to the even number: 60.5 goes down to 60 and 81.5 up to 82. Truncating would
    // give 81 for y, and rounding halves up would give 61 for x.
    PlacePlayer(60.5f, 81.5f);  // (60, 82) in whole pixels
    // The expected picture is copied from the background before the command draws on it, then gets
    // the same text by a direct call.
    plat::DirectDrawSurface7 want = CreateOffscreenSurface(300, 200, 0);
    BltFastRect(want, 0, 0, 300, 200, BackgroundSurface, 0, 0, 0);
    want.DrawText(60, 82, "Hello ZQ", 0);

    // Two answers are queued, the command and then the text. The command word is lower-cased for
    // matching, but the text must keep its capitals.
    sim_->AnswerInputBox("DRAW");
    sim_->AnswerInputBox("Hello ZQ");
    CommandConsole();
    ASSERT_EQ(sim_->Boxes().size(), 2u);
    EXPECT_EQ(sim_->Boxes()[1].text, "文字");
    EXPECT_EQ(sim_->Boxes()[1].defaultText, "");

    const plat::PixelView got = BackgroundSurface.View(), expected = want.View();
    // ASSERT stops at the first differing pixel instead of reporting up to 60000 of them.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(got.Raw(x, y), expected.Raw(x, y)) << x << "," << y;
}

TEST_F(ConsoleTest, DrawWithAnEmptyAnswerLeavesTheBackgroundAlone) {
    plat::DirectDrawSurface7 before = CreateOffscreenSurface(300, 200, 0);
    BltFastRect(before, 0, 0, 300, 200, BackgroundSurface, 0, 0, 0);
    sim_->AnswerInputBox("draw");
    // Cancelling the second box gives an empty text, so the background must match the copy taken
    // beforehand, pixel for pixel.
    sim_->CancelInputBox();
    CommandConsole();
    const plat::PixelView got = BackgroundSurface.View(), expected = before.View();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(got.Raw(x, y), expected.Raw(x, y)) << x << "," << y;
}

TEST_F(ConsoleTest, AMissingShotSoundEndsInTheErrorReport) {
    std::filesystem::remove(dir_ / "data" / "gun2.wav");
    sim_->AnswerInputBox("magnum");
    // This answers the error report, which opens after the input box; EndProgram is thrown after
    // that.
    sim_->AnswerMsgBox(true);
    EXPECT_THROW(CommandConsole(), plat::EndProgram);
    ASSERT_FALSE(sim_->Boxes().empty());
    EXPECT_EQ(sim_->Boxes().back().text, "ファイルが見つかりません　");
    EXPECT_EQ(sim_->Boxes().back().title, "Error");
}

// The last shot lies 60 ms back: long enough for the gatling's interval of 50, too short for the
// fixture's 700. A shot therefore goes off only if the console has run first.
TEST_F(ConsoleTest, PInTheStoryFrameOpensTheConsoleBeforeTheShot) {
    // The gatling's interval is already in force for the shot of the same frame.
    Player.LastShotTime = Now() - 60;
    sim_->KeyDown('P');
    sim_->KeyDown('Z');
    PlacePlayer(100, 100);
    Player.Facing = 5;
    sim_->AnswerInputBox("gatling");
    ASSERT_TRUE(StoryFrame());
    // 50 rounds, plus 1000 from the gatling, less the one fired in this frame.
    EXPECT_EQ(Player.Ammo, 1049);
    EXPECT_EQ(sim_->PendingInputBoxAnswers(), 0u);
}

}  // namespace
