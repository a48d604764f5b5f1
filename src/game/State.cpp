// The module's variables. They start empty; the start-up sequence, the game starts and the room load
// fill them.
#include "game/ZorvekMdl.h"
#include "platform/runtime/Errors.h"

// Holds the state that the frame loop, room load, gun and terminals share through plain globals,
// with no locking or access checks. A room's contents sit in parallel arrays beside byte-sized
// counts, so one index must mean the same thing in each array of a kind. The presence table
// outlives the room and carries kills from one visit to the next. ResetModuleState empties
// everything at once.
std::uint8_t CurrentRoom = 0;
std::uint8_t ItemCount = 0;
std::uint8_t EnemyCount = 0;
std::uint8_t SpotCount = 0;
std::uint8_t DoorCount = 0;
std::uint8_t WallCount = 0;

plat::HRGN PlayerRegion = 0;
std::vector<plat::HRGN> WallRegions;
std::vector<plat::HRGN> EnemyRegions;
std::vector<plat::HRGN> ItemRegions;
std::vector<plat::HRGN> SpotRegions;
std::vector<plat::HRGN> DoorRegions;

PlayerRecord Player;
// PerFrame divides by this and raises while it is 0, so it must be set before any speed is worked
// out.
std::uint8_t FrameWait = 0;
std::int16_t GunVolume = 0;
std::uint8_t AnimFrame = 0;

std::int16_t GameRunning = 0;
std::int16_t MenuRunning = 0;
// StoryGameOver clears GameRunning itself, so its fade tests this flag to notice a close.
std::int16_t AppAlive = 0;

std::uint8_t SparkFrame = 0;
std::int32_t SparkX = 0, SparkY = 0;
std::int16_t SparkVisible = 0;
std::int16_t HomingMode = 0;
std::int16_t StickmanMode = 0;

PresenceTable RoomPresence;

std::int16_t StoryCleared = 0;
std::int16_t CommandEnabled = 0;
std::int32_t StoryStartTick = 0;

plat::DirectDrawSurface7 BackgroundSurface;
plat::DirectDrawSurface7 ItemSheetSurface;
plat::DirectDrawSurface7 PlayerSheetSurface;
plat::DirectDrawSurface7 EnemySheetSurface;
plat::DirectDrawSurface7 TextSurface;

SoundSet MenuSound;
SoundSet AmbientBangSound;
SoundSet GunSound;
SoundSet DamageSound;
SoundSet AmbientCrash1Sound;
SoundSet AmbientCrash2Sound;

std::uint8_t FixtureCount = 0;
Corners PlayerCorners{};
std::vector<Corners> ItemCorners;
// EnemyCorners[i] is the box of Enemies[i]; the hit test pairs them by index.
std::vector<Corners> EnemyCorners;
std::vector<Corners> SpotCorners;
std::vector<Corners> WallCorners;
std::vector<Corners> DoorCorners;

std::vector<FloorItem> FloorItems;
std::vector<ActorRecord> Enemies;
std::vector<Fixture> Fixtures;
std::vector<ExamineSpot> Spots;
std::vector<DoorRecord> Doors;
std::vector<ActorRecord> Missiles;

std::uint8_t MiniGameLevel = 0;
std::int16_t MirrorZone = 0;
std::int16_t TargetZone = 0;

void PresenceTable::Resize(int slots, int rooms) {
    if (slots < 0 || rooms < 0) plat::Raise(plat::err::Subscript);
    slots_ = slots;
    rooms_ = rooms;
    // Earlier contents are lost. The sign check comes first because a negative size would turn
    // huge in the cast.
    cells_.assign(static_cast<std::size_t>(slots) * static_cast<std::size_t>(rooms), 0);
}

void PresenceTable::Fill(std::int16_t value) {
    for (auto& c : cells_)
        c = value;
}

std::int16_t& PresenceTable::operator()(int slot, int room) {
    // The room needs its own check: with 16 rooms, slot 0 room 16 would land on slot 1 room 0.
    if (slot < 0 || slot >= slots_ || room < 0 || room >= rooms_) plat::Raise(plat::err::Subscript);
    // One row per slot: with 16 rooms, slot 3 room 5 is cell 53. The reference dies at the next
    // Resize.
    return cells_[static_cast<std::size_t>(slot) * static_cast<std::size_t>(rooms_) +
                  static_cast<std::size_t>(room)];
}

void ResetModuleState() {
    CurrentRoom = ItemCount = EnemyCount = SpotCount = DoorCount = WallCount = 0;
    // Handles are only forgotten here. DeleteRoomRegions must run earlier, while the handles and
    // counts still stand.
    PlayerRegion = 0;
    WallRegions.clear();
    EnemyRegions.clear();
    ItemRegions.clear();
    SpotRegions.clear();
    DoorRegions.clear();
    Player = PlayerRecord{};
    FrameWait = 0;
    GunVolume = 0;
    AnimFrame = 0;
    GameRunning = MenuRunning = AppAlive = 0;
    SparkFrame = 0;
    SparkX = SparkY = 0;
    SparkVisible = HomingMode = StickmanMode = 0;
    RoomPresence = PresenceTable{};
    StoryCleared = CommandEnabled = 0;
    StoryStartTick = 0;
    BackgroundSurface = nullptr;
    ItemSheetSurface = nullptr;
    PlayerSheetSurface = nullptr;
    EnemySheetSurface = nullptr;
    TextSurface = nullptr;
    MenuSound = SoundSet{};
    AmbientBangSound = SoundSet{};
    GunSound = SoundSet{};
    DamageSound = SoundSet{};
    AmbientCrash1Sound = SoundSet{};
    AmbientCrash2Sound = SoundSet{};
    FixtureCount = 0;
    PlayerCorners = Corners{};
    ItemCorners.clear();
    EnemyCorners.clear();
    SpotCorners.clear();
    WallCorners.clear();
    DoorCorners.clear();
    FloorItems.clear();
    Enemies.clear();
    Fixtures.clear();
    Spots.clear();
    Doors.clear();
    Missiles.clear();
    MiniGameLevel = 0;
    MirrorZone = TargetZone = 0;
}
