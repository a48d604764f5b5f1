// Loading rooms from their files: every field in its place and type, the quoting rules, rooms without
// walls or doors, the presence table, the scale of rooms 0, 1 and 8, and every way a load can fail.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/ZorvekMdl.h"
#include "platform/gdi/Region.h"
#include "room_fixture.h"

namespace {

using plat::PtInRegion;

TEST_F(RoomTest, RoomWithEveryKindOfEntryFillsTheRoomState) {
    AddRoomFile(3, "full.std");
    AddRoomPicture(3);
    GunVolume = 123;  // room 3 sets no scale: whatever the last scaled room left stays
    Player.Width = 7;
    Player.SpeedX = 1.5f;
    ASSERT_EQ(Load(3), -1);

    EXPECT_EQ(ItemCount, 3);
    EXPECT_EQ(FixtureCount, 2);
    EXPECT_EQ(EnemyCount, 4);
    EXPECT_EQ(SpotCount, 2);
    EXPECT_EQ(DoorCount, 2);
    EXPECT_EQ(WallCount, 3);

    ASSERT_EQ(FloorItems.size(), 3u);
    EXPECT_EQ(FloorItems[0].Name, "救急パック");
    EXPECT_EQ(FloorItems[1].Name, "弾");
    EXPECT_EQ(FloorItems[2].Name, "古いカードキー");
    EXPECT_EQ(FloorItems[2].X, 150);
    EXPECT_EQ(FloorItems[2].Y, 60);
    for (const auto& item : FloorItems)
        EXPECT_EQ(item.Visible, -1);

    ASSERT_EQ(Fixtures.size(), 2u);
    EXPECT_EQ(Fixtures[1].Name, "DESK");
    EXPECT_EQ(Fixtures[1].X, 200);
    EXPECT_EQ(Fixtures[1].Y, 10);

    ASSERT_EQ(Enemies.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Enemies[i].Kind, i + 1);
        EXPECT_EQ(Enemies[i].Alive, -1);
        EXPECT_EQ(Enemies[i].VX, 0.0f);
    }
    EXPECT_EQ(Enemies[0].X, 50.5f);  // enemy positions are floats
    EXPECT_EQ(Enemies[0].Y, 70.0f);
    EXPECT_EQ(Enemies[0].Health, 50);  // the stats come from the enemy's kind
    EXPECT_EQ(Enemies[3].Speed, 3.0f);

    ASSERT_EQ(Spots.size(), 2u);
    EXPECT_EQ(Spots[0].Text, "机の上に何かある");
    EXPECT_EQ(Spots[0].X, 60);
    EXPECT_EQ(Spots[0].Y, 40);
    EXPECT_EQ(Spots[0].Facing, 6);
    EXPECT_EQ(Spots[1].Text, "PC");

    ASSERT_EQ(Doors.size(), 2u);
    EXPECT_EQ(Doors[0].KeyName, "NO");
    EXPECT_EQ(Doors[0].LockedText, "");
    EXPECT_EQ(Doors[0].DestX, 250);
    EXPECT_EQ(Doors[0].DestY, 150);
    const DoorRecord& door = Doors[1];
    EXPECT_EQ(door.Facing, 5);
    EXPECT_EQ(door.TargetRoom, 4);
    EXPECT_EQ(door.KeyName, "カードキー");
    EXPECT_EQ(door.LockedText, "鍵がかかっている、ドアを開けるにはカードキーが必要だ, たぶん");
    EXPECT_EQ(door.DestX, 10);
    EXPECT_EQ(door.DestY, 120);
    const Corners expectedDoor{{{280, 100}, {300, 100}, {300, 140}, {280, 140}}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(DoorCorners[1][c].x, expectedDoor[c].x) << c;
        EXPECT_EQ(DoorCorners[1][c].y, expectedDoor[c].y) << c;
    }

    // Doors and walls get their regions at once; the others are made later by their own code.
    ASSERT_EQ(DoorRegions.size(), 2u);
    EXPECT_NE(PtInRegion(DoorRegions[1], 290, 120), 0);
    EXPECT_EQ(PtInRegion(DoorRegions[1], 270, 120), 0);
    ASSERT_EQ(WallRegions.size(), 3u);
    EXPECT_NE(PtInRegion(WallRegions[0], 150, 5), 0);
    EXPECT_EQ(PtInRegion(WallRegions[0], 150, 50), 0);
    EXPECT_NE(PtInRegion(WallRegions[2], 5, 100), 0);
    EXPECT_EQ(WallCorners[1][3].y, 200);
    EXPECT_EQ(PlayerRegion, 0);
    for (auto r : EnemyRegions)
        EXPECT_EQ(r, 0);
    for (auto r : ItemRegions)
        EXPECT_EQ(r, 0);
    for (auto r : SpotRegions)
        EXPECT_EQ(r, 0);
    EXPECT_EQ(LiveRegions(), 5);
    BuildWallRegions();  // made again: the old ones go first
    EXPECT_EQ(LiveRegions(), 5);

    EXPECT_TRUE(static_cast<bool>(BackgroundSurface));
    EXPECT_EQ(IsSurfaceInVideoMemory(BackgroundSurface), -1);
    EXPECT_EQ(frmMain.imgBack.Picture().Width(), 300);
    EXPECT_EQ(GunVolume, 123);
    EXPECT_EQ(Player.Width, 7);
    EXPECT_EQ(Player.SpeedX, 1.5f);
}

TEST_F(RoomTest, FieldsMaySpreadOverLinesInAnyWay) {
    AddRoomFile(5, "oneline.std");
    AddRoomPicture(5);
    ASSERT_EQ(Load(5), -1);
    ASSERT_EQ(ItemCount, 1);
    EXPECT_EQ(FloorItems[0].Name, "弾");
    EXPECT_EQ(FloorItems[0].X, 5);
    EXPECT_EQ(Enemies[0].X, 7.0f);
    ASSERT_EQ(WallCount, 1);
    EXPECT_EQ(WallCorners[0][0].x, 1);
    EXPECT_EQ(WallCorners[0][3].y, 8);
}

TEST_F(RoomTest, RoomWithoutWallsOrDoorsKeepsNoRegionsOfThePreviousRoom) {
    AddRoomFile(3, "full.std");
    AddRoomPicture(3);
    AddRoomFile(5, "bare.std");
    AddRoomPicture(5);
    ASSERT_EQ(Load(3), -1);
    ASSERT_EQ(Load(5), -1);

    EXPECT_EQ(WallCount, 0);
    EXPECT_EQ(DoorCount, 0);
    EXPECT_EQ(SpotCount, 0);
    // The arrays of a count of 0 keep their size, but the clean-up has emptied every handle.
    for (auto r : WallRegions)
        EXPECT_EQ(r, 0);
    for (auto r : DoorRegions)
        EXPECT_EQ(r, 0);
    EXPECT_EQ(LiveRegions(), 0);
    // The arrays of the kinds the new room has none of keep the previous room's size.
    EXPECT_EQ(Fixtures.size(), 2u);
    EXPECT_EQ(Spots.size(), 2u);
    EXPECT_EQ(SpotRegions.size(), 2u);
    EXPECT_EQ(Doors.size(), 2u);
    EXPECT_EQ(DoorCorners.size(), 2u);
    EXPECT_EQ(WallCorners.size(), 3u);
    EXPECT_EQ(WallRegions.size(), 3u);
    ASSERT_EQ(EnemyCount, 1);
    EXPECT_EQ(Enemies.size(), 1u);
    EXPECT_EQ(Enemies[0].X, 100.0f);
    ASSERT_EQ(ItemCount, 1);
    EXPECT_EQ(FloorItems.size(), 1u);

    // A room with nothing at all keeps the enemies and items of the one before too.
    WriteRoomFile(6, "0,0,0,0,0,0\r\n");
    AddRoomPicture(6);
    ASSERT_EQ(Load(6), -1);
    EXPECT_EQ(Enemies.size(), 1u);
    EXPECT_EQ(EnemyRegions.size(), 1u);
    EXPECT_EQ(FloorItems.size(), 1u);
    EXPECT_EQ(ItemRegions.size(), 1u);
}

TEST_F(RoomTest, TakenItemsAndKilledEnemiesStayGoneLivingEnemiesComeBackFromTheFile) {
    AddRoomFile(3, "full.std");
    AddRoomPicture(3);
    ASSERT_EQ(Load(3), -1);
    // Item 1 taken; enemy 1 killed (its slot follows the 3 items); enemy 0 hurt and moved.
    RoomPresence(1, 3) = 0;
    RoomPresence(3 + 1, 3) = 0;
    Enemies[0].Health = 10;
    Enemies[0].X = 280;
    Enemies[0].VX = 4;
    ASSERT_EQ(Load(3), -1);

    EXPECT_EQ(FloorItems[0].Visible, -1);
    EXPECT_EQ(FloorItems[1].Visible, 0);
    EXPECT_EQ(FloorItems[2].Visible, -1);
    EXPECT_EQ(Enemies[0].Alive, -1);
    EXPECT_EQ(Enemies[1].Alive, 0);
    EXPECT_EQ(Enemies[2].Alive, -1);
    EXPECT_EQ(Enemies[0].Health, 50);
    EXPECT_EQ(Enemies[0].X, 50.5f);
    for (const ActorRecord& e : Enemies)
        EXPECT_EQ(e.VX, 0.0f) << "every record starts afresh";
    // The other rooms' columns are not this room's.
    EXPECT_EQ(RoomPresence(1, 4), -1);
}

TEST_F(RoomTest, RoomsZeroOneAndEightSetTheScaleTheOthersKeepIt) {
    // Room 0 gets a room file below but no picture, since it loads without one.
    for (int room : {1, 3, 8})
        AddRoomPicture(room);
    for (int room : {0, 1, 3, 8})
        AddRoomFile(room, "bare.std");

    struct Step {
        int room;
        std::int16_t width, height;
        float speed;
        std::int16_t gunVolume;
    };
    // Room 3 entered from room 0 stays at half scale; room 8 restores the full one.
    const std::vector<Step> steps = {
        {1, 42, 40, 6.0f, -500},  {0, 21, 20, 3.0f, -1000}, {1, 42, 40, 6.0f, -500},
        {0, 21, 20, 3.0f, -1000}, {3, 21, 20, 3.0f, -1000}, {8, 42, 40, 6.0f, -500},
    };
    // The steps share one running state, so their order matters: room 3 sets no scale and shows
    // whatever the step before it left, here room 0's 21 x 20.
    for (const Step& s : steps) {
        ASSERT_EQ(Load(s.room), -1) << "room " << s.room;
        EXPECT_EQ(Player.Width, s.width) << "room " << s.room;
        EXPECT_EQ(Player.Height, s.height) << "room " << s.room;
        EXPECT_FLOAT_EQ(Player.SpeedX, s.speed) << "room " << s.room;
        EXPECT_FLOAT_EQ(Player.SpeedY, s.speed) << "room " << s.room;
        EXPECT_EQ(GunVolume, s.gunVolume) << "room " << s.room;
    }

    StickmanMode = -1;
    // The expected speeds keep the ratio to the frame wait: 6.0 at 30 ms and 0.2 at 1 ms are both
    // 0.2 per ms. Room 0 halves that to 0.1, as it halves the size from 32 to 16.
    FrameWait = 1;
    ASSERT_EQ(Load(0), -1);
    EXPECT_EQ(Player.Width, 16);
    EXPECT_EQ(Player.Height, 16);
    EXPECT_FLOAT_EQ(Player.SpeedX, 0.1f);
    ASSERT_EQ(Load(1), -1);
    EXPECT_EQ(Player.Width, 32);
    EXPECT_EQ(Player.Height, 32);
    EXPECT_FLOAT_EQ(Player.SpeedY, 0.2f);
}

TEST_F(RoomTest, RoomZeroNeedsNoPictureFile) {
    AddRoomFile(0, "bare.std");
    ASSERT_EQ(Load(0), -1);
    EXPECT_TRUE(static_cast<bool>(BackgroundSurface));
    // Even without a file, the background must have the 300 x 200 size of the field.
    EXPECT_EQ(frmMain.imgBack.Picture().Width(), 300);
    EXPECT_EQ(frmMain.imgBack.Picture().Height(), 200);
}

TEST_F(RoomTest, TwoDigitRoomsReadTheirOwnNames) {
    AddRoomFile(12, "oneline.std");
    // The picture name puts a fixed 0 before the number rather than padding to two digits, while
    // the room file is plain map12.std.
    AddRoomPicture(12);  // map012.jpg
    ASSERT_EQ(Load(12), -1);
    EXPECT_EQ(WallCorners[0][0].x, 1);
}

// The play area is 300 x 200; walls and enemies may lie up to one play area beyond each of its edges.
TEST_F(RoomTest, WallsAndEnemiesMayReachOnePlayAreaBeyondItsEdges) {
    AddRoomFile(3, "edges.std");
    AddRoomPicture(3);
    ASSERT_EQ(Load(3), -1);
    ASSERT_EQ(EnemyCount, 2);
    EXPECT_EQ(Enemies[0].X, -300.0f);
    EXPECT_EQ(Enemies[0].Y, 400.0f);
    EXPECT_EQ(Enemies[1].X, 600.0f);
    EXPECT_EQ(Enemies[1].Y, -200.0f);
    ASSERT_EQ(WallCount, 1);
    EXPECT_EQ(WallCorners[0][0].x, -300);
    EXPECT_EQ(WallCorners[0][0].y, -200);
    EXPECT_EQ(WallCorners[0][2].x, 600);
    EXPECT_EQ(WallCorners[0][2].y, 400);
}

struct BadRoom {
    const char* what;
    int room;
    const char* file;     // fixture copied as the room file, or null for none
    const char* picture;  // fixture copied as the room picture, or null for none
    // The number that Load must return, taken from the text of the error box.
    int error;
};

void PrintTo(const BadRoom& c, std::ostream* os) {
    *os << c.what;
}

class BadRoomTest : public RoomTest, public ::testing::WithParamInterface<BadRoom> {};

TEST_P(BadRoomTest, LoadReportsTheErrorAndEndsTheProgram) {
    const BadRoom& c = GetParam();
    if (c.file) AddRoomFile(c.room, c.file);
    if (c.picture) AddRoomPicture(c.room, c.picture);
    EXPECT_EQ(Load(c.room), c.error) << c.what;
    // Whatever was made before the failure is still reachable for the clean-up.
    DeleteRoomRegions();
    EXPECT_EQ(LiveRegions(), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, BadRoomTest,
    ::testing::Values(BadRoom{"6 items and 5 enemies", 3, "crowded.std", "room.jpg", 9},
                      BadRoom{"a count above 255", 3, "bigcount.std", "room.jpg", 6},
                      BadRoom{"a text where a number stands", 3, "textnumber.std", "room.jpg", 13},
                      BadRoom{"the file ends early", 3, "short.std", "room.jpg", 62},
                      BadRoom{"a door text with an unquoted comma", 3, "unquoted.std", "room.jpg", 13},
                      BadRoom{"a spot position beyond 16 bits", 3, "bigspot.std", "room.jpg", 6},
                      BadRoom{"a door facing beyond a byte", 3, "bigfacing.std", "room.jpg", 6},
                      BadRoom{"a wall 20 million pixels tall", 3, "bigwall.std", "room.jpg", 6},
                      BadRoom{"an enemy just beyond reach", 3, "bigenemy.std", "room.jpg", 6},
                      BadRoom{"no room file", 3, nullptr, "room.jpg", 53},
                      BadRoom{"no room picture", 3, "full.std", nullptr, 53},
                      BadRoom{"no picture for a scaled room", 8, "full.std", nullptr, 53},
                      BadRoom{"a damaged room picture", 3, "full.std", "damaged.jpg", 481},
                      BadRoom{"items in a room above 15", 16, "bare.std", "room.jpg", 9}),
    [](const ::testing::TestParamInfo<BadRoom>& info) { return "case" + std::to_string(info.index); });

}  // namespace
