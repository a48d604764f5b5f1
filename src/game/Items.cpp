// Floor items, fixtures, examine spots and doors of a story room.
//
// Items and spots are tested with a 40 x 40 square around their 20 x 20 icon, made again every time F
// is tested; doors are the polygons of the room file, made by the room load. Touching means a corner
// of one lies in the region of the other.
#include <string>

#include "game/ItemsAndDoors.h"
#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "window/frmMain.h"

using namespace plat;

namespace {

// Icon cells of the item sheet, 20 x 20 each.
constexpr int kIconSize = 20;
constexpr int kIconRow = 59;

// Where an item's icon sits on the item sheet; false for the items that are never drawn.
bool IconCell(const std::string& name, int& x) {
    if (name == "救急パック") {
        x = 248;
    } else if (name == "弾") {
        x = 268;
    } else if (name == "古いカードキー") {
        x = 288;
    } else {
        return false;
    }
    return true;
}

void AddAmmo(std::int32_t rounds) {
    Player.Ammo = CLng(static_cast<double>(Player.Ammo) + rounds);
    frmMain.lblGunLimit.SetCaption(CStr(Player.Ammo));
}

void ApplyItem(const std::string& name) {
    if (name == "救急パック") {
        frmMain.lstItem.AddItem("救急パック");
    } else if (name == "弾") {
        AddAmmo(30);
    } else if (name == "古いカードキー") {
        frmMain.lstItem.AddItem("古いカードキー");
    } else if (name == "救急パックと弾") {
        frmMain.lstItem.AddItem("救急パック");
        AddAmmo(30);
    }
    // Any other name only gives the message.
}

// The 40 x 40 square around a 20 x 20 icon at (x, y), corners top-left, top-right, bottom-right,
// bottom-left. The sums keep the width of their operands, so a position at the end of its type
// overflows (error 6) as it always did.
template <class Coord>
Corners PickUpSquare(Coord x, Coord y) {
    auto at = [](Coord v, int offset) -> std::int32_t {
        return ToInteger<Coord>(static_cast<double>(v) + offset);
    };
    return Corners{
        {{at(x, -10), at(y, -10)}, {at(x, 30), at(y, -10)}, {at(x, 30), at(y, 30)}, {at(x, -10), at(y, 30)}}};
}

void CheckIndex(std::size_t index, std::size_t size) {
    if (index >= size) Raise(err::Subscript);
}

bool InRegion(HRGN region, const POINT& p) {
    return PtInRegion(region, p.x, p.y) != 0;
}

}  // namespace

void BuildItemRegion(std::uint8_t index) {
    CheckIndex(index, FloorItems.size());
    CheckIndex(index, ItemCorners.size());
    CheckIndex(index, ItemRegions.size());
    ItemCorners[index] = PickUpSquare(FloorItems[index].X, FloorItems[index].Y);
    DeleteRegion(ItemRegions[index]);
    ItemRegions[index] = CreatePolygonRgn(ItemCorners[index].data(), 4, WINDING);
}

void BuildSpotRegion(std::uint8_t index) {
    CheckIndex(index, Spots.size());
    CheckIndex(index, SpotCorners.size());
    CheckIndex(index, SpotRegions.size());
    SpotCorners[index] = PickUpSquare(Spots[index].X, Spots[index].Y);
    DeleteRegion(SpotRegions[index]);
    SpotRegions[index] = CreatePolygonRgn(SpotCorners[index].data(), 4, WINDING);
}

void PickUpItem() {
    if (ItemCount == 0) return;
    // Corner-major: one press takes the first item found with corner 0, then corner 1, and so on.
    // Only the player's corners are tested against the item's square, not the other way round.
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < ItemCount; ++i) {
            CheckIndex(static_cast<std::size_t>(i), FloorItems.size());
            if (FloorItems[i].Visible != kTrue) continue;
            BuildItemRegion(static_cast<std::uint8_t>(i));
            if (!InRegion(ItemRegions[i], PlayerCorners[c])) continue;
            RoomPresence(i, CurrentRoom) = 0;
            const std::string name = FloorItems[i].Name;
            ShowMessage(name + "を手に入れた");
            ApplyItem(name);
            FloorItems[i].Visible = kFalse;
            return;
        }
    }
}

void ExamineSpots() {
    if (SpotCount == 0) return;
    for (int s = 0; s < SpotCount; ++s) {
        BuildSpotRegion(static_cast<std::uint8_t>(s));
        bool touches = false;
        for (int c = 0; c < 4; ++c) {
            if (InRegion(PlayerRegion, SpotCorners[s][c]) || InRegion(SpotRegions[s], PlayerCorners[c]))
                touches = true;
        }
        if (!touches || Player.Facing != Spots[s].Facing) continue;
        // Copied: a terminal or a message wait may let the fuel change the spot's text meanwhile.
        const std::string text = Spots[s].Text;
        if (text == "PC")
            CardKeyTerminal();
        else if (text == "PC2")
            LockTerminal();
        else
            ShowMessage(text);
        return;
    }
}

void UseDoors() {
    if (DoorCount == 0) return;
    for (int d = 0; d < DoorCount; ++d) {
        CheckIndex(static_cast<std::size_t>(d), Doors.size());
        CheckIndex(static_cast<std::size_t>(d), DoorCorners.size());
        CheckIndex(static_cast<std::size_t>(d), DoorRegions.size());
        // The key is looked for once per door, before its corners.
        const bool has = HasItem(Doors[d].KeyName) != 0;
        for (int c = 0; c < 4; ++c) {
            const bool touches =
                InRegion(PlayerRegion, DoorCorners[d][c]) || InRegion(DoorRegions[d], PlayerCorners[c]);
            if (!touches || Player.Facing != Doors[d].Facing) continue;
            if (has || Doors[d].KeyName == "NO") {
                // The passage keeps the player's facing; the box follows at the next move.
                CurrentRoom = Doors[d].TargetRoom;
                Player.X = Doors[d].DestX;
                Player.Y = Doors[d].DestY;
                LoadRoom();
                return;
            }
            // Deliberately once per touching corner: a locked door may say so up to four times.
            ShowMessage(Doors[d].LockedText);
        }
    }
}

void DrawFloorItems() {
    for (int i = 0; i < ItemCount && static_cast<std::size_t>(i) < FloorItems.size(); ++i) {
        const FloorItem& item = FloorItems[i];
        int cellX = 0;
        if (item.Visible != kTrue || !IconCell(item.Name, cellX)) continue;
        BltFastRect(BackBuffer, item.X, item.Y, kIconSize, kIconSize, ItemSheetSurface, cellX, kIconRow,
                    kTrue);
    }
}

void DrawFixtures() {
    for (int i = 0; i < FixtureCount && static_cast<std::size_t>(i) < Fixtures.size(); ++i) {
        const Fixture& f = Fixtures[i];
        if (f.Name == "TABLE") {
            BltFastRect(BackBuffer, f.X, f.Y, 68, 60, ItemSheetSurface, 252, 0, kTrue);
        } else if (f.Name == "DESK") {
            // The desks are part of the room picture: its own pixels copied back over the sprites.
            BltFastRect(BackBuffer, f.X, f.Y, 76, 25, BackgroundSurface, f.X, f.Y, kFalse);
        } else if (f.Name == "DESK2") {
            BltFastRect(BackBuffer, f.X, f.Y, 200, 35, BackgroundSurface, f.X, f.Y, kFalse);
        }
    }
}

void RevealMasterkeyCode() {
    // In memory only: the next load of the room reads the file's text again. A room 8 without any
    // examine spot has nothing to change (error 9).
    CheckIndex(0, Spots.size());
    Spots[0].Text = "EXXT: Dprzsmysm";
}
