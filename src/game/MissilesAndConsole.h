// The homing missiles and the command console.
//
// Every frame loop (the story, the final room and the two mini-games) calls, in its own order:
//   CommandConsole  when P reads as pressed (the mini-games only while CommandEnabled is set);
//   MoveMissiles    once per frame after the fire-or-move step;
//   DrawMissiles    once per frame right after DrawPlayer.
// FireWeapon calls LaunchMissile in place of the hit-scan shot while HomingMode is set. The console's
// "home" makes the 15 slots of Missiles; until then HomingMode is off and the missile code does
// nothing. All of it works on the module state of ZorvekMdl.h.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------------------
// Homing missiles

// The number of missile slots "home" makes.
constexpr int kMissileSlots = 15;

// Starts a missile from the player in the first free slot, heading the way the player faces, with
// the shot sound. With every slot in flight it does nothing, silently.
void LaunchMissile();
// One frame of every missile in flight: turns it toward the first live enemy by at most its turn
// rate, flies it 5 pixels, frees it when it leaves the field, and hits every live enemy whose box
// holds its top left. Does nothing while HomingMode is off.
void MoveMissiles();
// Draws every missile in flight into BackBuffer: the two-frame sprite, or its letter in stick-man
// mode. Does nothing while HomingMode is off.
void DrawMissiles();
// The letter slot `index` shows in stick-man mode; read in slot order the fifteen make one line.
std::string MissileLetter(std::int16_t index);
// Whole degrees from (x1, y1) toward (x2, y2), screen-oriented: 0 right, 90 down, 180 left, 270 up.
// The offsets are taken in whole pixels first, so a target less than half a pixel to the side counts
// as straight above or below.
std::int32_t AngleToPoint(float x1, float y1, float x2, float y2);

// ---------------------------------------------------------------------------------------------------
// Command console

// Asks for one command word in a modal input box and carries it out at once. Unknown words and
// Cancel do nothing; a failure (a missing shot sound, say) ends in ReportError.
void CommandConsole();
// Carries out one command as typed (it is lower-cased first); what CommandConsole does with the
// answer of its box.
void RunConsoleCommand(const std::string& typed);
