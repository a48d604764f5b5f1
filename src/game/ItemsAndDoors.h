// What a story room holds besides its walls and enemies: floor items, fixtures, examine spots and
// doors, and the two computer terminals behind the spots "PC" and "PC2" with the movie of the lock.
//
// The frame loops call, in every frame with F held: PickUpItem, ExamineSpots, UseDoors, in this
// order. The story loop draws the floor items under the enemies and the fixtures over everything.
// All of it works on the module state of ZorvekMdl.h.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
class PictureBox;
}

// ---------------------------------------------------------------------------------------------------
// Items, fixtures, spots and doors

// Takes at most one floor item under the player (corner 0 first, then the lower item index), with
// its message and its effect.
void PickUpItem();
// The first spot the player touches while facing its way shows its text or opens its terminal.
void ExamineSpots();
// A door the player touches while facing its way leads to its room, or shows its locked text once
// for every corner that touches.
void UseDoors();
// Draws the icons of the items still lying in the room into BackBuffer.
void DrawFloorItems();
// Draws the table from the item sheet and the desks from the room picture itself, over the sprites.
void DrawFixtures();
// Remakes ItemCorners(index) and ItemRegions(index): the item's icon widened by 10 on every side.
void BuildItemRegion(std::uint8_t index);
// Remakes SpotCorners(index) and SpotRegions(index): the same 40 x 40 square at the spot.
void BuildSpotRegion(std::uint8_t index);
// The fuel used in room 8: spot 0 reads the master key's code until the room is loaded again.
void RevealMasterkeyCode();

// ---------------------------------------------------------------------------------------------------
// Terminals and the movie

// The lock terminal: asks for the ID and the password; the right pair plays the movie and gives
// one more "胚サンプル".
void LockTerminal();
// The card-key terminal: offers to turn the first "古いカードキー" into "カードキー".
void CardKeyTerminal();
// Opens the movie in a child window of pictureBox, places it at placementRect ("left top width
// height" in the box's client pixels) and starts it without waiting. Failures pass silently.
void PlayMovie(plat::PictureBox& pictureBox, const std::string& moviePath, const std::string& movieAlias,
               const std::string& placementRect);
// Stops and closes the movie opened under movieAlias.
void CloseMovie(const std::string& movieAlias);
