// ZorvekMdl: the game module's whole state and the services every part of the game shares.
//
// The game keeps its state in plain module variables and records, read and written directly by the
// game code and by the window (frmMain). Everything here starts at 0, False, empty or "none" when the
// program starts; the game starts and the room load fill it. Types matter: bytes wrap or overflow at
// 255, 16-bit values at 32767, and floats round like the original's Single.
//
//   byte   -> std::uint8_t          16-bit -> std::int16_t        32-bit -> std::int32_t
//   float  -> float                 flag   -> std::int16_t (-1 true, 0 false; any non-zero is true)
//   text   -> std::string (UTF-8)   region -> plat::HRGN (0 = none)
//   point  -> plat::POINT           surface -> plat::DirectDrawSurface7 (a reference, empty = none)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Region.h"
#include "platform/win/Window.h"
#include "sound/Dx7DSndSupport.h"

// ---------------------------------------------------------------------------------------------------
// Records

struct PlayerRecord {
    std::int16_t Health = 0;    // 100 at a game start; 0 or less ends the game
    std::int16_t Attack = 0;    // damage per hit
    std::int32_t Reserved = 0;  // declared, never used
    float X = 0, Y = 0;         // top left of the sprite
    std::int16_t Width = 0, Height = 0;
    std::int16_t SpriteCol = 0;    // 0 left, 1 up, 2 right, 3 down
    std::int16_t SpriteRow = 0;    // walk frame 0..3, 4 the shooting / idle pose
    float SpeedX = 0, SpeedY = 0;  // pixels per frame
    std::uint8_t Facing = 0;       // 4 left, 5 right, 6 up, 7 down; 0 before the first move
    std::int32_t LastHurtTime = 0;
    std::int32_t Ammo = 0;
    std::int32_t LastShotTime = 0;
    std::int32_t LastActionTime = 0;
    std::int16_t FireInterval = 0;  // ms between two shots
};

// An enemy, the mirror double (room 12's enemy 0) or a homing missile.
struct ActorRecord {
    std::uint8_t Kind = 0;  // 1 chaser, 2 accelerating chaser, 3 double / figure, 4 dodger
    std::int16_t Health = 0;
    std::int16_t Damage = 0;
    std::int16_t Alive = 0;  // flag: alive, or missile in flight
    float X = 0, Y = 0;
    std::int16_t Width = 0, Height = 0;
    std::int16_t SpriteCol = 0, SpriteRow = 0;
    float VX = 0, VY = 0;
    float Speed = 0;
    float Reserved = 0;  // declared, never read
    float Heading = 0;   // missiles: degrees, 0 right, 90 down
    float TurnRate = 0;  // missiles: largest turn per frame in degrees
    std::uint8_t AnimToggle = 0;
};

struct FloorItem {
    std::string Name;
    std::int16_t Visible = 0;  // flag, copied from RoomPresence at the room load
    std::int32_t X = 0, Y = 0;
};

struct Fixture {
    std::string Name;  // "TABLE", "DESK", "DESK2"
    std::int32_t X = 0, Y = 0;
};

struct ExamineSpot {
    std::string Text;  // the message, or "PC" / "PC2" for the terminals
    std::int16_t X = 0, Y = 0;
    std::uint8_t Facing = 0;
};

struct DoorRecord {
    std::int16_t DestX = 0, DestY = 0;
    std::uint8_t Facing = 0;
    std::uint8_t TargetRoom = 0;
    std::string KeyName;  // the inventory entry needed, or "NO"
    std::string LockedText;
};

// Four corners: top left, top right, bottom right, bottom left (walls and doors: as read from the room
// file, in order around the shape).
using Corners = std::array<plat::POINT, 4>;

// The presence table: 16-bit flags by (slot, room). -1 present or alive, 0 taken or killed. An index
// outside the table (or any index before it is made) raises error 9, which is how a room with too many
// items and enemies, or a room number above 15, fails.
class PresenceTable {
  public:
    // Makes the table slots x rooms (indices 0..slots-1, 0..rooms-1), every entry 0.
    void Resize(int slots, int rooms);
    void Fill(std::int16_t value);
    std::int16_t& operator()(int slot, int room);
    int Slots() const { return slots_; }
    int Rooms() const { return rooms_; }

  private:
    int slots_ = 0, rooms_ = 0;
    std::vector<std::int16_t> cells_;
};

// ---------------------------------------------------------------------------------------------------
// Module variables, in the order the module declares them.

extern std::uint8_t CurrentRoom;  // 0..15; 12 the final room, 0 the half-scale room
extern std::uint8_t ItemCount;
extern std::uint8_t EnemyCount;
extern std::uint8_t SpotCount;
extern std::uint8_t DoorCount;
extern std::uint8_t WallCount;

extern plat::HRGN PlayerRegion;
extern std::vector<plat::HRGN> WallRegions;
extern std::vector<plat::HRGN> EnemyRegions;
extern std::vector<plat::HRGN> ItemRegions;
extern std::vector<plat::HRGN> SpotRegions;
extern std::vector<plat::HRGN> DoorRegions;

extern PlayerRecord Player;
extern std::uint8_t FrameWait;  // ms per frame: setting "Settings"/"Wait"
extern std::int16_t GunVolume;  // hundredths of a dB: -500, or -1000 in room 0
extern std::uint8_t AnimFrame;  // walk-animation counter 0..3

extern std::int16_t GameRunning;  // a game loop may go on
extern std::int16_t MenuRunning;  // the title and menu screens may go on
extern std::int16_t AppAlive;     // the window is open

extern std::uint8_t SparkFrame;
extern std::int32_t SparkX, SparkY;
extern std::int16_t SparkVisible;
extern std::int16_t HomingMode;
extern std::int16_t StickmanMode;

extern PresenceTable RoomPresence;

extern std::int16_t StoryCleared;    // setting "setting"/"clearQR"
extern std::int16_t CommandEnabled;  // setting "setting"/"command"
extern std::int32_t StoryStartTick;  // the ending turns it into the clear time in seconds

extern plat::DirectDrawSurface7 BackgroundSurface;
extern plat::DirectDrawSurface7 ItemSheetSurface;
extern plat::DirectDrawSurface7 PlayerSheetSurface;
extern plat::DirectDrawSurface7 EnemySheetSurface;
extern plat::DirectDrawSurface7 TextSurface;

extern SoundSet MenuSound;
extern SoundSet AmbientBangSound;
extern SoundSet GunSound;
extern SoundSet DamageSound;
extern SoundSet AmbientCrash1Sound;
extern SoundSet AmbientCrash2Sound;

extern std::uint8_t FixtureCount;
extern Corners PlayerCorners;
extern std::vector<Corners> ItemCorners;
extern std::vector<Corners> EnemyCorners;
extern std::vector<Corners> SpotCorners;
extern std::vector<Corners> WallCorners;
extern std::vector<Corners> DoorCorners;

extern std::vector<FloorItem> FloorItems;
extern std::vector<ActorRecord> Enemies;
extern std::vector<Fixture> Fixtures;
extern std::vector<ExamineSpot> Spots;
extern std::vector<DoorRecord> Doors;
extern std::vector<ActorRecord> Missiles;  // 15 slots

extern std::uint8_t MiniGameLevel;
extern std::int16_t MirrorZone;
extern std::int16_t TargetZone;

// Tests and headless runs: every variable above back to its program-start value (0, empty, none).
// Region handles are forgotten, not deleted.
void ResetModuleState();

// ---------------------------------------------------------------------------------------------------
// Common services

// Draws the message strip with `text` at the bottom of the play area, presents it and waits for X.
// Ends the program if GameRunning is cleared while it waits.
void ShowMessage(const std::string& text);
// The one error report: the message for `number`, title "Error", then the program ends.
[[noreturn]] void ReportError(std::int32_t number);
// The message ReportError shows for `number`.
std::string ErrorMessage(std::int32_t number);
// Releases the six sound sets, DirectDraw (when it exists) and DirectSound.
void ReleaseDirectX();
// Waits while the window is minimised, with Timer1 off meanwhile.
void PauseWhileMinimized();
// True when `name` is an entry of the inventory (whole text).
std::int16_t HasItem(const std::string& name);
// Deletes the regions of the current room: the player's, then walls, enemies, items, spots, doors.
// Every deleted handle becomes 0 and a 0 handle is never deleted, so running it twice is harmless.
void DeleteRoomRegions();
// Deletes one region handle and clears it; does nothing for 0.
void DeleteRegion(plat::HRGN& region);

// The full path of a file in the data folder beside the program: DataPath("map1.std").
std::string DataPath(std::string_view name);
// A speed given per second as pixels per frame at the current FrameWait. FrameWait 0 raises 11.
float PerFrame(double perSecond);

// ---------------------------------------------------------------------------------------------------
// Rooms

// Loads room CurrentRoom: regions, background, scale (rooms 0, 1, 8), the room file, enemy stats and
// the door and wall regions. A failure ends the program through ReportError.
void LoadRoom();
// Background and scale of room 0 or a full-scale room (1 and 8).
void LoadRoomPicture();
// One region per wall from WallCorners.
void BuildWallRegions();

// ---------------------------------------------------------------------------------------------------
// Enemies

// Gives an enemy read from a room file (or spawned in Survival) its stats by kind and room, and takes
// Alive from RoomPresence slot ItemCount + index of the current room.
void InitEnemy(ActorRecord& enemy, std::int16_t index);
