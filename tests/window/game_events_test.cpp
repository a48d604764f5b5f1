// The window's handlers during play: the spark's two frames, the ambient noises and using an
// inventory entry by double-click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/action_fixture.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Rnd.h"
#include "platform/runtime/System.h"
#include "window/frmMain_GameEvents.h"

namespace {

using GameEventsTest = ActionTest;

// Calls the handler directly, so the order of ticks is exact and no clock is involved. The frame
// number doubles as the end marker: the tick that finds frame 1 wraps it to 0, hides the spark and
// stops the timer, which leaves frame 0 ready for the next hit.
TEST_F(GameEventsTest, TheSparkShowsTwoFramesThenHides) {
    SparkVisible = -1;
    SparkFrame = 0;
    frmMain.Timer2.SetEnabled(true);
    Timer2_Timer();
    EXPECT_EQ(SparkFrame, 1);
    EXPECT_NE(SparkVisible, 0);
    EXPECT_TRUE(frmMain.Timer2.Enabled());
    Timer2_Timer();
    EXPECT_EQ(SparkFrame, 0);
    EXPECT_EQ(SparkVisible, 0);
    EXPECT_FALSE(frmMain.Timer2.Enabled());
}

TEST_F(GameEventsTest, ASecondHitMovesTheSparkAndItsFrameGoesOn) {
    // Two hits 50 ms apart, with the timer running from the pump as in play.
    AddEnemy(1, 40, 40);
    // Placed away from the first enemy, so the spark's position tells which hit set it last.
    AddEnemy(1, 200, 150);
    const std::int32_t firstHit = Now();
    HitEnemy(0);
    // Half of Timer2's 100 ms interval. With ticks at about 100 and 200 ms after the first hit, a
    // second hit that restarted the timer would hide the spark near 250 ms and break the upper
    // bound of 220.
    sim_->Advance(50);
    HitEnemy(1);
    EXPECT_EQ(SparkX, 200);
    EXPECT_EQ(SparkY, 150);
    std::vector<int> frames;
    // The count of 1000 only ends the loop if the spark never hides. Frames are noted after the
    // events run and before visibility is tested again, so the hiding tick's return to 0 is
    // recorded as the last element.
    for (int i = 0; i < 1000 && SparkVisible != 0; ++i) {
        plat::DoEvents();
        if (frames.empty() || frames.back() != SparkFrame) frames.push_back(SparkFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(SparkVisible, 0) << "hidden about 200 ms after the first hit";
    EXPECT_GE(Now() - firstHit, 200);
    EXPECT_LT(Now() - firstHit, 220);
}

TEST_F(GameEventsTest, AmbientNoisesPlayOneAtATimeOrNotAtAll) {
    // Each tick reseeds from the clock, so ticks at different times give different draws: the draw
    // n of six picks the bang (0), the first crash (1), the second (2), or nothing.
    int bang = 0, crash1 = 0, crash2 = 0, silent = 0;
    const char* const byDraw[6] = {"ban.wav", "crash1.wav", "crash2.wav", "", "", ""};
    for (int tick = 0; tick < 120; ++tick) {
        // The step grows by 37 ms a round (10000, 10037, 10074 and so on), so the ticks don't all
        // fall at the same point within a second.
        sim_->Advance(10000 + 37 * tick);
        // The tick's draw, seen in advance: reseeded as the tick will, at the same time.
        const std::uint32_t state = plat::RndState();
        plat::Randomize();
        // Rnd is below 1, so n runs from 0 to 5 and is a valid index into byDraw.
        const int n = static_cast<int>(plat::Int(plat::Rnd() * 6));
        // Puts the generator back, so the handler starts from the same state as the prediction and
        // must arrive at the same n.
        plat::SetRndState(state);
        // Counts sound records of every name, so a noise other than the three expected is noticed
        // too.
        const std::size_t records = sim_->Records("sound").size();
        const std::size_t b = SoundsPlayed("ban.wav"), c1 = SoundsPlayed("crash1.wav"),
                          c2 = SoundsPlayed("crash2.wav");
        Timer1_Timer();
        const int played = static_cast<int>(SoundsPlayed("ban.wav") - b + SoundsPlayed("crash1.wav") - c1 +
                                            SoundsPlayed("crash2.wav") - c2);
        ASSERT_LE(played, 1);
        const auto sounds = sim_->Records("sound");
        if (*byDraw[n]) {
            ASSERT_EQ(sounds.size(), records + 1);
            EXPECT_EQ(sounds.back().find(byDraw[n]) != std::string::npos &&
                          sounds.back().find("vol=-500 pan=0") != std::string::npos,
                      true)
                << "draw " << n << ": " << sounds.back();
        } else {
            EXPECT_EQ(sounds.size(), records) << "draw " << n;
        }
        bang += SoundsPlayed("ban.wav") > b;
        crash1 += SoundsPlayed("crash1.wav") > c1;
        crash2 += SoundsPlayed("crash2.wav") > c2;
        silent += played == 0;
    }
    EXPECT_GT(bang, 0);
    EXPECT_GT(crash1, 0);
    EXPECT_GT(crash2, 0);
    // Three of the six draws are silent, so 120 ticks should give around 60; the limits leave room
    // for an uneven run.
    EXPECT_GT(silent, 30);  // about half
    EXPECT_LT(silent, 90);
}

TEST_F(GameEventsTest, DoubleClickUsesAFirstAidPackOnlyBelowFullHealth) {
    struct Case {
        std::vector<std::string> entries;
        // The list index to select, -1 for none.
        int selected;
        int health;
        int healthAfter;
        std::vector<std::string> entriesAfter;
        const char* why;
    };
    const std::string pack = "救急パック";
    // Health is tried on both sides of the limit, 99 and 100. No case sets CurrentRoom, so the
    // fuel's case depends on the fixture leaving it at something other than 8.
    const Case cases[] = {
        {{pack}, 0, 100, 100, {pack}, "full health keeps the pack"},
        {{pack}, 0, 99, 100, {}, "99 is restored and the pack goes"},
        {{pack, pack}, 1, 30, 100, {pack}, "two packs are two entries"},
        {{"カードキー", pack}, 1, 50, 100, {"カードキー"}, "the selected entry goes"},
        {{pack}, -1, 50, 50, {pack}, "no entry selected"},
        {{"カードキー", "古いカードキー", "マスターキー", "胚サンプル"},
         2,
         50,
         50,
         {"カードキー", "古いカードキー", "マスターキー", "胚サンプル"},
         "keys and the sample do nothing"},
        {{"Pu燃料"}, 0, 50, 50, {"Pu燃料"}, "the fuel outside room 8 stays"},
    };
    for (const Case& c : cases) {
        frmMain.lstItem.Clear();
        for (const std::string& e : c.entries)
            frmMain.lstItem.AddItem(e);
        // Set after the entries are added, because the index refers to one of them.
        frmMain.lstItem.SetListIndex(c.selected);
        Player.Health = static_cast<std::int16_t>(c.health);
        lstItem_DblClick();
        EXPECT_EQ(Player.Health, c.healthAfter) << c.why;
        std::vector<std::string> after;
        // Reads the list back in order, so a wrong entry removed fails as well as a wrong count.
        for (int i = 0; i < frmMain.lstItem.ListCount(); ++i)
            after.push_back(frmMain.lstItem.List(i));
        EXPECT_EQ(after, c.entriesAfter) << c.why;
    }
}

TEST_F(GameEventsTest, TheFuelInRoomEightRevealsTheMasterKeysCodeAndIsUsedUp) {
    CurrentRoom = 8;
    // Two spots, so the test can show that only the first is rewritten; SpotCount is set to match
    // the vector's size.
    Spots.assign(2, ExamineSpot{});
    Spots[0].Text = "from the room file";
    Spots[1].Text = "another spot";
    SpotCount = 2;
    frmMain.lstItem.Clear();
    frmMain.lstItem.AddItem("カードキー");
    frmMain.lstItem.AddItem("Pu燃料");
    // Selects the fuel at index 1, not the first entry, so removing entry 0 by mistake would leave
    // the wrong name behind.
    frmMain.lstItem.SetListIndex(1);
    lstItem_DblClick();
    EXPECT_EQ(Spots[0].Text, "EXXT: Dprzsmysm");
    EXPECT_EQ(Spots[1].Text, "another spot");
    ASSERT_EQ(frmMain.lstItem.ListCount(), 1);
    EXPECT_EQ(frmMain.lstItem.List(0), "カードキー");
}

TEST_F(GameEventsTest, ADoubleClickFromThePumpReachesTheHandler) {
    frmMain.lstItem.SetVisible(true);
    frmMain.lstItem.AddItem("救急パック");
    Player.Health = 40;
    // The test sets no list index itself: the row comes from this simulated double-click, and the
    // handler is reached through DoEvents instead of a direct call.
    sim_->DoubleClickList(0);
    plat::DoEvents();
    EXPECT_EQ(Player.Health, 100);
    EXPECT_EQ(frmMain.lstItem.ListCount(), 0);
}

}  // namespace
