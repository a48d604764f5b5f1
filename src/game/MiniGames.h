// The two mini-games that clearing the story unlocks: "Survival" and the one the player sees as
// "変ゲーム" (kept in the settings as "Absurd"). Each is a bare field with waves of enemies, one more
// per level; the game ends when the player falls, and the level reached goes into that game's
// ranking of the three best levels.
//
// A start sets up the field, the player and the sounds, shows the introduction and runs the loop.
// The loops return only when the window is closing; a lost game ends in its game over, which shows
// the ranking and restarts the program's start-up sequence.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/ZorvekMdl.h"

// ---------------------------------------------------------------------------------------------------
// Starts

void StartSurvivalGame();
void StartAbsurdGame();

// ---------------------------------------------------------------------------------------------------
// Loops and levels

// Frames until the player falls (then the game over) or GameRunning is cleared (then they return).
void SurvivalLoop();
void AbsurdLoop();
// One frame between its pacing wait and its presentation: background, level text, wave test, keys,
// moves and drawing. Returns false when the player's health is gone, so the frame must not be
// shown. `phase` is Survival's wave counter, counted up here; `black` the pixel value of black.
bool SurvivalFrame(std::int32_t& phase, std::int32_t black);
bool AbsurdFrame(std::int32_t black);
// Survival's background: every row of BackgroundSurface shifted sideways by up to MiniGameLevel
// pixels, a sine wave that climbs one row per frame.
void DrawWaveBackground(std::int32_t phase);

// The wave is cleared: next level, its screen and bonus, and the new wave.
void NextSurvivalLevel();
void NextAbsurdLevel();
// MiniGameLevel enemies in a row along the top edge.
void SpawnSurvivalLevel();
void SpawnAbsurdLevel();
// The Absurd game's enemy stats by kind: three times Survival's size, less contact damage.
void InitAbsurdEnemy(ActorRecord& enemy, std::int16_t slot);
// The screen that hands out a console code on entering level 11 (argument 10) or 31 (30). Waits for X.
void ShowCodeReward(std::uint8_t level);

// RoomPresence for a wave of `level` enemies: rooms 0 and 1, every slot of room 1 alive.
void ResetWavePresence(std::uint8_t level);

// ---------------------------------------------------------------------------------------------------
// Game over and rankings

// The three best levels of one mini-game, as stored under its section ("Survival" or "Absurd").
struct LevelRanking {
    std::array<std::uint8_t, 3> Levels{};
    std::array<std::string, 3> Names;
};

// Reads the section's six keys (levels default to 1, names to "???"). A stored level that is no
// number raises 13, one outside 0..255 raises 6.
LevelRanking ReadLevelRanking(const std::string& section);
// Saves all six keys of the section: "1st", "2nd", "3rd", "1stN", "2ndN", "3rdN".
void SaveLevelRanking(const std::string& section, const LevelRanking& ranking);
// Puts `level` into the ranking; returns the place won (1 to 3) or 0. A tie with place 1 or 2 goes
// above it, a tie with place 3 replaces it. The name of the place won is left to the caller.
int PlaceLevel(LevelRanking& ranking, std::uint8_t level);

void SurvivalGameOver();
void AbsurdGameOver();

// The table of one mini-game's ranking. Returns on X, or after Del and a confirmed deletion of the
// saved results of `section`; ends the program on Esc or when the window has been closed.
void ShowResultsTable(const std::uint8_t& level1, const std::uint8_t& level2, const std::uint8_t& level3,
                      const std::string& name1, const std::string& name2, const std::string& name3,
                      const std::string& section);
