// Room 12: the double's zones and their marker, the shot that rebounds or hurts, the double's own
// move, and frames of the loop with keys held.
#include <gtest/gtest.h>

#include <vector>

#include "game/FinalRoomAndEnding.h"
#include "game/action_fixture.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Rnd.h"

namespace {

class FinalRoomTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        CurrentRoom = 12;
    }
    // The double as room 12's file gives it, at (x, y).
    ActorRecord& AddDouble(float x, float y) { return AddEnemy(3, x, y); }

    // How many pixels of the back buffer in (x, y, w, h) are not `raw`.
    static int NotFilled(int x, int y, int w, int h, std::uint32_t raw) {
        const plat::PixelView v = BackBuffer.View();
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (v.Raw(i, j) != raw) ++n;
        return n;
    }

    // Runs the loop with `keys` held from the start until the window closes after `ms`; the close
    // ends the program, as it does in the game. Returns the number of frames shown.
    std::size_t RunLoopFor(std::initializer_list<int> keys, std::uint64_t ms) {
        for (int key : keys)
            sim_->KeyDown(key);
        plat::SimStep close;
        close.kind = plat::SimStep::Kind::Event;
        close.at = sim_->Elapsed() + ms;
        close.event = plat::HostEvent{plat::HostEvent::Type::Close, {}, 0, 0, 1, -1};
        sim_->Schedule(close);
        const std::size_t before = sim_->Frames().size();
        EXPECT_THROW(FinalRoomLoop(), plat::EndProgram);
        return sim_->Frames().size() - before;
    }
};

TEST_F(FinalRoomTest, ZonesOverlapAndTheHigherWins) {
    struct Case {
        float x;
        std::int16_t zone;
    };
    const Case cases[] = {{40, 0},     {40.5f, 1}, {69.9f, 1}, {70, 0},  {75, 0},  {81, 2},
                          {110, 0},    {115, 0},   {121, 3},   {160, 3}, {170, 4}, {200, 4},
                          {200.5f, 5}, {230, 5},   {269, 5},   {270, 0}, {0, 0},   {258, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoneAt(c.x), c.zone) << "x " << c.x;
}

TEST_F(FinalRoomTest, TheMarkerShowsOverTheZoneOnlyWhileItIsTheTarget) {
    AddDouble(170, 48);  // inside the bands of zones 3 and 4; the loop names it zone 4
    const std::uint32_t black = static_cast<std::uint32_t>(ColorToPixel(0));
    struct Case {
        std::int16_t mirrorZone, targetZone, drawn;
        int markerX;  // -1: nothing drawn
    };
    const Case cases[] = {{4, 4, 4, 182}, {4, 3, 4, -1}, {3, 3, 3, 143}, {4, 4, 5, -1},
                          {0, 0, 0, -1},  {4, 4, 6, -1}, {4, 4, -1, -1}};
    for (const Case& c : cases) {
        FillSurface(BackBuffer, ColorToPixel(0));
        MirrorZone = c.mirrorZone;
        TargetZone = c.targetZone;
        DrawZoneMarker(c.drawn);
        const int all = NotFilled(0, 0, 300, 200, black);
        if (c.markerX < 0) {
            EXPECT_EQ(all, 0) << "zone " << c.drawn << " target " << c.targetZone;
        } else {
            const int marked = NotFilled(c.markerX, 60, 14, 36, black);
            EXPECT_GT(marked, 0) << "zone " << c.drawn;
            EXPECT_EQ(all, marked) << "zone " << c.drawn;  // nothing outside its cell
        }
    }
}

TEST_F(FinalRoomTest, TheLoopFindsTheZoneAndShowsItsMarker) {
    // A generator state that makes zone 3 the target as the loop starts.
    std::uint32_t state = 1;
    for (;; ++state) {
        plat::SetRndState(state);
        if (plat::Int(5.0 * plat::Rnd() + 1) == 3) break;
    }
    plat::SetRndState(state);
    AddDouble(160, 100);  // the right end of zone 3's band
    PlacePlayer(20, 150);
    RunLoopFor({}, 200);
    EXPECT_EQ(MirrorZone, 3);
    // The last frame shown has the marker over zone 3: the 14 x 36 cell at (143, 60).
    const std::uint32_t floor = sim_->PixelAt(5, 5);
    int marked = 0;
    for (int y = 60; y < 96; ++y)
        for (int x = 143; x < 157; ++x)
            marked += sim_->PixelAt(x, y) != floor;
    EXPECT_GT(marked, 0);
}

TEST_F(FinalRoomTest, AShotAtTheDoubleComesBackEvenFromTheTargetZone) {
    ActorRecord& d = AddDouble(170, 20);
    PlacePlayer(170, 120);
    Player.Facing = 6;  // up, straight at it
    d.SpriteCol = 1;
    MirrorZone = TargetZone = 4;
    auto gauge = [] {
        std::vector<std::uint32_t> pixels;
        for (int y = 5; y < 35; ++y)
            for (int x = 304; x < 404; ++x)
                pixels.push_back(frmMain.Drawing().Row(y)[x]);
        return pixels;
    };
    DrawHealthBar();
    const std::vector<std::uint32_t> full = gauge();
    FireHitscan();
    EXPECT_EQ(Player.Health, 90);
    EXPECT_NE(gauge(), full) << "the gauge shows the loss";
    EXPECT_EQ(d.Health, 100);
    EXPECT_EQ(Player.Ammo, 49);
    EXPECT_EQ(SparkX, 170);
    EXPECT_EQ(SparkY, 120);
    EXPECT_NE(SparkVisible, 0);
    EXPECT_TRUE(frmMain.Timer2.Enabled());
    // No grace: the next rebound hurts at once, and no damage sound plays.
    FireHitscan();
    EXPECT_EQ(Player.Health, 80);
    EXPECT_EQ(SoundsPlayed("dm.wav"), 0u);
}

TEST_F(FinalRoomTest, OnlyAShotFromTheTargetZoneFacingUpHurtsTheDouble) {
    struct Case {
        std::int16_t mirrorZone, targetZone, spriteCol;
        bool hurts;
    };
    const Case cases[] = {{4, 4, 1, true}, {4, 3, 1, false}, {4, 4, 3, false}, {0, 0, 1, true}};
    for (const Case& c : cases) {
        DeleteRoomRegions();  // the last case's double, before its records go
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        ActorRecord& d = AddDouble(170, 20);
        PlacePlayer(30, 120);  // below and to the left, facing down: out of the line of fire
        Player.Facing = 7;
        Player.Ammo = 10;
        SparkVisible = 0;
        d.SpriteCol = c.spriteCol;
        MirrorZone = c.mirrorZone;
        TargetZone = c.targetZone;
        FireHitscan();
        EXPECT_EQ(d.Health, c.hurts ? 90 : 100) << "zone " << c.mirrorZone << " target " << c.targetZone;
        EXPECT_EQ(Player.Health, 100);
        EXPECT_EQ(Player.Ammo, 9);  // spent either way
        EXPECT_EQ(SparkVisible != 0, c.hurts);
        if (c.hurts) {
            EXPECT_EQ(SparkX, 170);
            EXPECT_EQ(SparkY, 20);
            EXPECT_GE(TargetZone, 1);
            EXPECT_LE(TargetZone, 5);
        }
    }
}

TEST_F(FinalRoomTest, TheDoubleFallsAtTheTenthHitAndEachHitDrawsANewTarget) {
    ActorRecord& d = AddDouble(170, 20);
    PlacePlayer(30, 120);
    Player.Facing = 7;
    d.SpriteCol = 1;
    int changed = 0;
    for (int hit = 1; hit <= 10; ++hit) {
        const std::int16_t before = TargetZone;
        MirrorZone = TargetZone;
        FireAtMirror();
        EXPECT_EQ(d.Health, 100 - 10 * hit);
        if (TargetZone != before) ++changed;
    }
    EXPECT_EQ(d.Health, 0);
    EXPECT_GT(changed, 0);
}

TEST_F(FinalRoomTest, TheDoubleTurnsTheOtherWayInThePlayersPose) {
    ActorRecord& d = AddDouble(129, 48);
    PlacePlayer(129, 150);
    const std::int16_t opposite[4] = {2, 3, 0, 1};
    for (std::int16_t col = 0; col < 4; ++col) {
        for (std::int16_t row : {0, 3, 4}) {
            Player.SpriteCol = col;
            Player.SpriteRow = row;
            MoveMirrorDouble();
            EXPECT_EQ(d.SpriteCol, opposite[col]);
            EXPECT_EQ(d.SpriteRow, row);
        }
    }
    EXPECT_FLOAT_EQ(d.X, 129);
    EXPECT_FLOAT_EQ(d.Y, 48);
}

TEST_F(FinalRoomTest, WallsAndThePlayerPushTheDoubleOutAndTheFieldHoldsIt) {
    AddWall(0, 0, 300, 36);
    ActorRecord& d = AddDouble(100, 30);
    MoveMirrorDouble();
    // A tenth at a time from corner 0, down and to the right, until its corner rounds to row 36.
    EXPECT_NEAR(d.Y, 35.6, 0.01);
    EXPECT_NEAR(d.X - 100, d.Y - 30, 0.01);
    for (const plat::POINT& p : EnemyCorners[0])
        EXPECT_EQ(plat::PtInRegion(WallRegions[0], p.x, p.y), 0);
    // Standing on the player's feet box, it steps off it and the player is not hurt.
    d.X = 100, d.Y = 100;
    PlacePlayer(110, 100);  // feet box (120, 120)-(140, 140)
    MoveMirrorDouble();
    BuildEnemyRegion(0);
    for (const plat::POINT& p : EnemyCorners[0])
        EXPECT_EQ(plat::PtInRegion(PlayerRegion, p.x, p.y), 0);
    EXPECT_EQ(Player.Health, 100);
    // Clamped to the play area after the push; the box stays where the push left it.
    d.X = 290, d.Y = 190;
    MoveMirrorDouble();
    EXPECT_FLOAT_EQ(d.X, 258);
    EXPECT_FLOAT_EQ(d.Y, 160);
    EXPECT_EQ(EnemyCorners[0][0].x, 290);
}

TEST_F(FinalRoomTest, WallsPushTheDoubleOutAtEveryCornerAndTheFieldHoldsItAtEveryEdge) {
    // The double's box is (100, 100)-(142, 140); each wall holds one of its corners.
    const struct {
        int x0, y0, x1, y1;
        int signX, signY;
    } walls[] = {{90, 90, 101, 101, +1, +1},
                 {142, 90, 152, 101, -1, +1},
                 {142, 140, 152, 150, -1, -1},
                 {90, 140, 101, 150, +1, -1}};
    for (const auto& w : walls) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        WallCorners.clear(), WallRegions.clear();
        AddWall(w.x0, w.y0, w.x1, w.y1);
        ActorRecord& d = AddDouble(100, 100);
        MoveMirrorDouble();
        EXPECT_GT((d.X - 100) * static_cast<float>(w.signX), 0.4f) << "wall at " << w.x0 << "," << w.y0;
        EXPECT_GT((d.Y - 100) * static_cast<float>(w.signY), 0.4f) << "wall at " << w.x0 << "," << w.y0;
    }
    const struct { float x, y, clampedX, clampedY; } edges[] = {{-4, -3, 0, 0}, {290, 190, 258, 160}};
    for (const auto& e : edges) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        WallCorners.clear(), WallRegions.clear();
        WallCount = 0;
        ActorRecord& d = AddDouble(e.x, e.y);
        MoveMirrorDouble();
        EXPECT_FLOAT_EQ(d.X, e.clampedX);
        EXPECT_FLOAT_EQ(d.Y, e.clampedY);
    }
}

TEST_F(FinalRoomTest, OnlyALiveDoubleStepsOffThePlayer) {
    for (bool alive : {true, false}) {
        DeleteRoomRegions();
        Enemies.clear(), EnemyCorners.clear(), EnemyRegions.clear();
        ActorRecord& d = AddDouble(90, 90);  // its corner 2 (132, 130) lies in the player's feet box
        d.Alive = alive ? -1 : 0;
        PlacePlayer(110, 100);  // feet box (120, 120)-(140, 140)
        MoveMirrorDouble();
        if (alive) {
            EXPECT_LT(d.X, 90);
            EXPECT_EQ(plat::PtInRegion(PlayerRegion, EnemyCorners[0][2].x, EnemyCorners[0][2].y), 0);
        } else {
            EXPECT_FLOAT_EQ(d.X, 90);
            EXPECT_FLOAT_EQ(d.Y, 90);
        }
    }
}

struct EndCase {
    int player, mirror;
    bool ending;
};

class FinalRoomEndTest : public FinalRoomTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FinalRoomEndTest, TheFightEndsInTheEndingOrInTheGameOverWhichWins) {
    // The ending begins by recording the clear; the game over does not. The close ends either.
    const EndCase& c = GetParam();
    StoryCleared = 0;
    ActorRecord& d = AddDouble(150, 40);
    d.Health = static_cast<std::int16_t>(c.mirror);
    PlacePlayer(150, 140);
    Player.Health = static_cast<std::int16_t>(c.player);
    RunLoopFor({}, 300);
    EXPECT_EQ(StoryCleared != 0, c.ending);
}

INSTANTIATE_TEST_SUITE_P(Healths, FinalRoomEndTest,
                         ::testing::Values(EndCase{50, 0, true}, EndCase{50, -5, true},
                                           EndCase{0, 100, false}, EndCase{-5, 100, false},
                                           EndCase{0, 0, false}));

struct KeyCase {
    int key;
    float dx, dy;  // the double's direction, 0 0 for none
    float px, py;  // the player's
};

class FinalRoomKeyTest : public FinalRoomTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FinalRoomKeyTest, ArrowKeysMoveTheDoubleAgainstThePlayerAndTheKeypadMovesThePlayerAlone) {
    const KeyCase& c = GetParam();
    ActorRecord& d = AddDouble(150, 60);
    PlacePlayer(150, 140);
    Player.SpeedX = Player.SpeedY = 1;
    const std::size_t frames = RunLoopFor({c.key}, 300);
    ASSERT_GT(frames, 3u);
    // Each presented frame moved both once; the frame cut short by the close may add one more.
    const float pMoved = (Player.X - 150) * c.px + (Player.Y - 140) * c.py;
    EXPECT_NEAR(pMoved, static_cast<float>(frames), 1.01f);
    if (c.dx == 0 && c.dy == 0) {
        EXPECT_FLOAT_EQ(d.X, 150);
        EXPECT_FLOAT_EQ(d.Y, 60);
    } else {
        EXPECT_NEAR((d.X - 150) * c.dx + (d.Y - 60) * c.dy, pMoved, 0.01f);
    }
    // It turns with the player all the same.
    EXPECT_EQ(d.SpriteCol, (Player.SpriteCol + 2) % 4);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FinalRoomKeyTest,
    ::testing::Values(KeyCase{plat::vk::Left, 1, 0, -1, 0}, KeyCase{plat::vk::Right, -1, 0, 1, 0},
                      KeyCase{plat::vk::Up, 0, 1, 0, -1}, KeyCase{plat::vk::Down, 0, -1, 0, 1},
                      KeyCase{plat::vk::Numpad4, 0, 0, -1, 0}, KeyCase{plat::vk::Numpad2, 0, 0, 0, 1}));

TEST_F(FinalRoomTest, HoldingZMovesNobodyAndTheDoubleTakesTheAimingPose) {
    ActorRecord& d = AddDouble(150, 60);
    PlacePlayer(150, 140);
    Player.Ammo = 0;  // the pose without shots
    RunLoopFor({'Z', plat::vk::Left}, 200);
    EXPECT_FLOAT_EQ(Player.X, 150);
    EXPECT_FLOAT_EQ(d.X, 150);
    EXPECT_EQ(d.SpriteRow, 4);
}

TEST_F(FinalRoomTest, PAndFWorkAsInTheStory) {
    AddDouble(150, 40);
    PlacePlayer(100, 100);
    // A box of rounds under the player's feet, picked up with F; the console gives 100 more.
    FloorItems.push_back(FloorItem{"弾", -1, 110, 120});
    ItemCorners.push_back(Corners{});
    ItemRegions.push_back(0);
    ItemCount = 1;
    sim_->AnswerInputBox("bullet");
    sim_->TapKey('P');
    sim_->KeyDown('X');  // the pick-up's message ends at once
    RunLoopFor({'F'}, 200);
    EXPECT_EQ(Player.Ammo, 50 + 100 + 30);
    EXPECT_EQ(FloorItems[0].Visible, 0);
}

TEST_F(FinalRoomTest, TheFightGoesOnWhileTheWindowIsMinimised) {
    ActorRecord& d = AddDouble(150, 60);
    PlacePlayer(150, 140);
    Player.SpeedX = 1;
    sim_->Minimize();
    RunLoopFor({plat::vk::Left}, 300);
    EXPECT_GT(d.X, 155);
    EXPECT_LT(Player.X, 145);
}

TEST_F(FinalRoomTest, ARoomWithoutTheDoubleIsReportedNotCrashed) {
    EXPECT_THROW(MoveMirrorDouble(), plat::VbError);
    sim_->AnswerMsgBox(true);
    EXPECT_THROW(FinalRoomLoop(), plat::EndProgram);
    ASSERT_FALSE(sim_->Boxes().empty());
    EXPECT_NE(sim_->Boxes().back().text.find("9"), std::string::npos);
}

}  // namespace
