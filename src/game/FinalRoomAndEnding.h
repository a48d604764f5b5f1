// The final room with the mirror double, the story's ending and the clear-time ranking.
//
// Room 12's first enemy is the double: it copies the player's walk frame and pose, faces the other
// way and steps against the arrow keys. A shot hurts it only while it stands in the target zone
// facing up; a shot that has it in the line of fire comes back at the player. Its death leads to
// the ending, which saves the clear, plays the closing scene, offers a place in the ranking of the
// three fastest clears and restarts the program at the title.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------------------
// Final room

// Frames of room 12 (already loaded) until one side's health is gone; then the story's game over or
// the ending.
void FinalRoomLoop();
// The double's turn, its push out of the walls and the player, and the clamp to the play area.
void MoveMirrorDouble();
// A shot in room 12: a rebound onto the player, a hit from the target zone, or nothing.
void FireAtMirror();
// The marker over zone `zoneNumber` (1..5), while the double stands in it and it is the target.
void DrawZoneMarker(std::int16_t zoneNumber);
// The zone of a double standing with its left edge at x: 1..5, or 0 for none. Where zones 3 to 5
// overlap the higher one wins.
std::int16_t ZoneAt(float x);

// ---------------------------------------------------------------------------------------------------
// Ending and ranking

// The ending after the double's death. Does not come back, except when the window is closed while
// the closing lines are typed.
void StoryEnding();

// The three fastest clears, place 1 first, as the settings hold them (defaults when a key is
// absent). A time that is no number raises 13, one beyond 32 bits raises 6.
struct ClearTimeRanking {
    std::array<std::string, 3> names;
    std::array<std::int32_t, 3> times;
};
ClearTimeRanking ReadClearTimeRanking();
// Writes all six keys, names first.
void SaveClearTimeRanking(const ClearTimeRanking& ranking);
// Puts a clear time of `seconds` into the table and returns the place it took (1..3), or 0 when it
// is not fast enough. The name of the place won is left as it was, for the caller to fill in.
int PlaceClearTime(ClearTimeRanking& ranking, std::int32_t seconds);
// A time as the ranking shows it: "0時間12分5秒".
std::string ClearTimeText(std::int32_t seconds);
// The whole seconds from the story's start tick to `nowTick`, fractions dropped.
std::int32_t ClearSeconds(std::uint32_t nowTick, std::int32_t startTick);
