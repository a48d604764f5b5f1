// The story game and the action every game mode shares: the frame loop, the player, the enemies and
// the gun. All of it works on the module state of ZorvekMdl.h.
#pragma once

#include <cstdint>

#include "game/ActionGeometry.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/host/Host.h"
#include "platform/runtime/Convert.h"

// ---------------------------------------------------------------------------------------------------
// Frame loop, shared by the story, the final room and the two mini-games

// Waits for the next frame, pumping messages: returns once more than limitMs have passed since
// lastFrameStart, with lastFrameStart set to a fresh tick count. Returns false, without waiting any
// further, when GameRunning was found cleared after a pump. A loop enters with lastFrameStart 0, so
// its first frame starts at once.
bool WaitForFrame(std::uint32_t& lastFrameStart, std::uint32_t limitMs);
// Advances the walk-animation counter 0, 1, 2, 3, 0, ...
void AdvanceAnimFrame();
// The end of a presented frame: advances AnimFrame, presents BackBuffer, pumps messages. Returns
// false when GameRunning was found cleared after the pump.
bool FinishFrame();

// ---------------------------------------------------------------------------------------------------
// Story game

// Starts a story game from the title: player, presence table, sounds, room 1, then StoryLoop. Does not
// come back; the game ends in the restart of the start-up sequence.
void StartStoryGame();
// Frames in every room but the final one, until the player dies or a door leads into room 12.
void StoryLoop();
// The work of one story frame between its pacing and its presentation: the minimise pause, the
// background, the keys, the moves and the drawing. Returns false when the player's health is gone,
// so the frame must not be shown.
bool StoryFrame();
// The fading "GAME OVER", then the restart. Never returns.
void StoryGameOver();

// ---------------------------------------------------------------------------------------------------
// Player

// One frame of walking: direction keys, idle poses, the feet box, push-back from enemies and walls,
// and the clamp to the play area.
void MovePlayer();
// Remakes PlayerCorners and PlayerRegion from the player's position.
void BuildPlayerRegion();
// One scripted step of the ending's walk (code 4 to 7; any other code does nothing).
void StepPlayer(std::uint8_t code);
// Draws the player's cell into BackBuffer.
void DrawPlayer();
// Contact damage from an enemy, at most once per 1000 ms.
void HurtPlayer(std::uint8_t enemyIndex);
// Paints the health gauge and its number on the window, for a health of 1 to 100.
void DrawHealthBar();

// ---------------------------------------------------------------------------------------------------
// Enemies (InitEnemy is declared with the room load in ZorvekMdl.h)

// One frame of every live enemy.
void MoveEnemies();
// Remakes EnemyCorners(index) and EnemyRegions(index) from the enemy's position and size.
void BuildEnemyRegion(std::uint8_t index);
// Draws every live enemy, with its shadow, into BackBuffer.
void DrawEnemies();
// Sets a dodger's velocity for this frame from the player's facing.
void MoveDodger(std::uint8_t index);

// ---------------------------------------------------------------------------------------------------
// Gun and hit spark

// Called in every frame with Z held: the aiming pose and, when one is due, a shot.
void FireWeapon();
// Spends one round and hits the nearest live enemy in the line of fire, within 300 pixels.
void FireHitscan();
// A hit on enemy `index`: damage, kill, knock-back, spark.
void HitEnemy(std::int16_t index);
// Draws the spark's current frame at (x, y) into BackBuffer.
void DrawHitSpark(std::int32_t x, std::int32_t y);
