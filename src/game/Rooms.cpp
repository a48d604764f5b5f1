// Rooms: the room file, the room picture, the half-scale room 0 and the door and wall regions.
//
// A room file holds, as comma- or line-separated fields:
//   ItemCount, FixtureCount, EnemyCount, SpotCount, DoorCount, WallCount   (bytes)
//   per item:    name, x, y                     (text, 32-bit, 32-bit)
//   per fixture: name, x, y                     (text, 32-bit, 32-bit)
//   per enemy:   kind, x, y                     (byte, float, float)
//   per spot:    text, x, y, facing             (text, 16-bit, 16-bit, byte)
//   per door:    x0, y0 .. x3, y3, facing, target room, key name, locked text, dest x, dest y
//                (8 x 32-bit, byte, byte, text, text, 16-bit, 16-bit)
//   per wall:    x0, y0 .. x3, y3               (8 x 32-bit)
// Nothing after the last wall is read.
#include <new>
#include <string>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/fileio/SeqFile.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "window/frmMain.h"
#include "window/frmPic.h"

using namespace plat;

namespace {

std::string RoomFilePath(std::uint8_t room) {
    return DataPath("map" + std::to_string(room) + ".std");
}
// Room 3's picture is map03.jpg and room 12's map012.jpg: the 0 is part of the name, not padding.
std::string RoomPicturePath(std::uint8_t room) {
    return DataPath("map0" + std::to_string(room) + ".jpg");
}

void BackgroundFromImgBack() {
    BackgroundSurface = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), kFalse);
}

void LoadRoomPictureFile() {
    frmMain.imgBack.SetPicture(LoadPicture(RoomPicturePath(CurrentRoom)));
    BackgroundFromImgBack();
}

// Walls push the player out a pixel at a time and the enemies a tenth of a pixel at a time, and every
// actor is back inside the 300 x 200 play area after each frame. So a wall reaching far beyond it costs
// every frame the whole way out (seconds for a wall millions of pixels tall) and never ends once a
// float position no longer changes by such a step. Walls and enemies must therefore lie within one
// play area's width and height of it, room enough for any wall that closes off an edge; beyond that
// the room cannot be played and its load fails as for any other value out of range (error 6). Doors
// push nothing and keep their full 32 bits.
struct Reach {
    double low, high;
};
constexpr Reach kReachX{-300, 600}, kReachY{-200, 400};

template <class T>
T WithinReach(T v, Reach reach) {
    if (!(v >= reach.low && v <= reach.high)) Raise(err::Overflow);
    return v;
}

void ReadCorners(SeqFile& file, Corners& corners, bool pushes) {
    for (auto& corner : corners) {
        corner.x = file.ReadInt32();
        if (pushes) WithinReach(corner.x, kReachX);
        corner.y = file.ReadInt32();
        if (pushes) WithinReach(corner.y, kReachY);
    }
}

void ReadRoomFile(SeqFile& file) {
    file.Open(RoomFilePath(CurrentRoom));
    ItemCount = file.ReadByte();
    FixtureCount = file.ReadByte();
    EnemyCount = file.ReadByte();
    SpotCount = file.ReadByte();
    DoorCount = file.ReadByte();
    WallCount = file.ReadByte();

    // An array whose count is 0 keeps its old size and contents; nothing reads it meanwhile.
    if (ItemCount > 0) {
        FloorItems.assign(ItemCount, FloorItem{});
        ItemCorners.assign(ItemCount, Corners{});
        ItemRegions.assign(ItemCount, 0);
    }
    for (int i = 0; i < ItemCount; ++i) {
        FloorItem& item = FloorItems[i];
        item.Name = file.ReadString();
        item.X = file.ReadInt32();
        item.Y = file.ReadInt32();
        // Taken earlier in this story game: stays gone.
        item.Visible = RoomPresence(i, CurrentRoom);
    }

    if (FixtureCount > 0) Fixtures.assign(FixtureCount, Fixture{});
    for (int i = 0; i < FixtureCount; ++i) {
        Fixture& fixture = Fixtures[i];
        fixture.Name = file.ReadString();
        fixture.X = file.ReadInt32();
        fixture.Y = file.ReadInt32();
    }

    if (EnemyCount > 0) {
        Enemies.assign(EnemyCount, ActorRecord{});
        EnemyCorners.assign(EnemyCount, Corners{});
        EnemyRegions.assign(EnemyCount, 0);
    }
    for (int i = 0; i < EnemyCount; ++i) {
        ActorRecord& enemy = Enemies[i];
        enemy.Kind = file.ReadByte();
        enemy.X = WithinReach(file.ReadSingle(), kReachX);
        enemy.Y = WithinReach(file.ReadSingle(), kReachY);
        InitEnemy(enemy, static_cast<std::int16_t>(i));
    }

    if (SpotCount > 0) {
        Spots.assign(SpotCount, ExamineSpot{});
        SpotCorners.assign(SpotCount, Corners{});
        SpotRegions.assign(SpotCount, 0);
    }
    for (int i = 0; i < SpotCount; ++i) {
        ExamineSpot& spot = Spots[i];
        spot.Text = file.ReadString();
        spot.X = file.ReadInt16();
        spot.Y = file.ReadInt16();
        spot.Facing = file.ReadByte();
    }

    if (DoorCount > 0) {
        Doors.assign(DoorCount, DoorRecord{});
        DoorCorners.assign(DoorCount, Corners{});
        DoorRegions.assign(DoorCount, 0);
    }
    for (int i = 0; i < DoorCount; ++i) {
        ReadCorners(file, DoorCorners[i], false);
        // The file gives the door's fields in another order than the record keeps them.
        DoorRecord& door = Doors[i];
        door.Facing = file.ReadByte();
        door.TargetRoom = file.ReadByte();
        door.KeyName = file.ReadString();
        door.LockedText = file.ReadString();
        door.DestX = file.ReadInt16();
        door.DestY = file.ReadInt16();
        DeleteRegion(DoorRegions[i]);
        DoorRegions[i] = CreatePolygonRgn(DoorCorners[i].data(), 4, WINDING);
    }

    if (WallCount > 0) {
        WallCorners.assign(WallCount, Corners{});
        WallRegions.assign(WallCount, 0);
    }
    for (int i = 0; i < WallCount; ++i)
        ReadCorners(file, WallCorners[i], true);
    file.Close();
}

}  // namespace

void LoadRoomPicture() {
    if (CurrentRoom == 0) {
        // Room 0 has no picture file: its background is built into the program.
        frmPic.Load();
        frmMain.imgBack.SetPicture(frmPic.Picture3.Picture());
        BackgroundFromImgBack();
        frmPic.Unload();
        GunVolume = -1000;
        if (StickmanMode) {
            Player.Width = 16;
            Player.Height = 16;
        } else {
            Player.Width = 21;
            Player.Height = 20;
        }
        Player.SpeedX = PerFrame(100);
        Player.SpeedY = PerFrame(100);
    } else {
        LoadRoomPictureFile();
        GunVolume = -500;
        if (StickmanMode) {
            Player.Width = 32;
            Player.Height = 32;
        } else {
            Player.Width = 42;
            Player.Height = 40;
        }
        Player.SpeedX = PerFrame(200);
        Player.SpeedY = PerFrame(200);
    }
}

void BuildWallRegions() {
    for (int i = 0; i < WallCount; ++i) {
        if (static_cast<std::size_t>(i) >= WallCorners.size() ||
            static_cast<std::size_t>(i) >= WallRegions.size())
            Raise(err::Subscript);
        DeleteRegion(WallRegions[i]);
        WallRegions[i] = CreatePolygonRgn(WallCorners[i].data(), 4, WINDING);
    }
}

void LoadRoom() {
    SeqFile file;
    try {
        DeleteRoomRegions();
        // Only rooms 0, 1 and 8 set the scale; the rooms between them keep what the last one set.
        if (CurrentRoom == 0 || CurrentRoom == 1 || CurrentRoom == 8)
            LoadRoomPicture();
        else
            LoadRoomPictureFile();
        ReadRoomFile(file);
        BuildWallRegions();
    } catch (const VbError& e) {
        file.Close();
        ReportError(e.Number());
    } catch (const std::bad_alloc&) {
        file.Close();
        ReportError(err::OutOfMemory);
    }
}
