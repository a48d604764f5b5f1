// Floor items, examine spots, doors and terminals made in code, on top of the action room.
//
//   class MyTest : public ItemsTest {};
//   AddItem("弾", 90, 100);  AddSpot("PC", 200, 40, 6);  AddDoor({0, 0, 20, 20}, 4, 2, "NO", "", 250, 100);
//   PlacePlayer(100, 100);  Player.Facing = 6;  HoldX();  PickUpItem();  Messages();
//
// The data folder also holds the terminals' pictures and, as the lock's movie, a two-second movie of
// twenty flat pictures (MovieColor(i) is picture i's colour). imgBack holds a room picture and
// BackgroundSurface is made from it, as after a room load. Each message strip's text is in Messages().
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/ItemsAndDoors.h"
#include "game/action_fixture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/runtime/Text.h"
#include "support/paths.h"

struct DoorBox {
    int left, top, right, bottom;
};

class ItemsTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"desk01.jpg", "zrvm01.jpg", "zrvm02.jpg"})
            CopyData(name, name);
        CopyMovie("colors.avi");
        CopyData("map02.jpg", "map02.jpg");
        CopyData("map03.jpg", "map03.jpg");
        CopyData("map08.jpg", "map08.jpg");
        frmMain.imgBack.SetPicture(plat::LoadPicture(DataPath("map02.jpg")));
        BackgroundSurface = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), 0);
        CurrentRoom = 2;
        // The story's window, whose client area holds the whole play area.
        frmMain.SetHeight(3425);
        frmMain.SetWidth(6250);
        // A test that forgets to let a wait end stops instead of hanging.
        sim_->SetTimeLimit(sim_->Elapsed() + 600000);
    }

    static std::string SourceData(const std::string& name) { return zqtest::SourceDir() + "/data/" + name; }
    void CopyData(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(SourceData(from), dir_ / "data" / to,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The lock's movie from the platform's movie fixtures (colors.avi, garbage.avi ...).
    void CopyMovie(const std::string& fixture) {
        std::filesystem::copy_file(zqtest::SourceDir() + "/tests/platform/fixtures/mci/" + fixture,
                                   dir_ / "data" / "zrvm01.avi",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static std::uint32_t MovieColor(int picture) {
        const std::uint32_t r = 10 + 12 * picture, g = 240 - 11 * picture, b = (37 * picture) % 256;
        return (r << 16) | (g << 8) | b;
    }

    // A room file in the data folder, written in the game's code page.
    void WriteRoom(int room, const std::string& utf8) {
        std::ofstream(dir_ / "data" / ("map" + std::to_string(room) + ".std"), std::ios::binary)
            << plat::Utf8ToCp932(utf8);
    }

    void AddItem(const std::string& name, std::int32_t x, std::int32_t y) {
        const int i = static_cast<int>(FloorItems.size());
        FloorItems.push_back(FloorItem{name, RoomPresence(i, CurrentRoom), x, y});
        ItemCorners.push_back(Corners{});
        ItemRegions.push_back(0);
        ItemCount = static_cast<std::uint8_t>(FloorItems.size());
    }
    void AddSpot(const std::string& text, std::int16_t x, std::int16_t y, std::uint8_t facing) {
        Spots.push_back(ExamineSpot{text, x, y, facing});
        SpotCorners.push_back(Corners{});
        SpotRegions.push_back(0);
        SpotCount = static_cast<std::uint8_t>(Spots.size());
    }
    void AddDoor(DoorBox b, std::uint8_t facing, std::uint8_t target, const std::string& key,
                 const std::string& lockedText, std::int16_t destX, std::int16_t destY) {
        DoorCorners.push_back(
            Corners{{{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}}});
        Doors.push_back(DoorRecord{destX, destY, facing, target, key, lockedText});
        DoorRegions.push_back(plat::CreatePolygonRgn(DoorCorners.back().data(), 4, plat::WINDING));
        DoorCount = static_cast<std::uint8_t>(Doors.size());
    }
    // The room as a room load would leave it with nothing in it.
    void ClearRoom() {
        DeleteRoomRegions();
        FloorItems.clear(), ItemCorners.clear(), ItemRegions.clear();
        Spots.clear(), SpotCorners.clear(), SpotRegions.clear();
        Doors.clear(), DoorCorners.clear(), DoorRegions.clear();
        ItemCount = SpotCount = DoorCount = 0;
    }

    // Every message strip ends at once.
    void HoldX() { sim_->KeyDown('X'); }
    std::vector<std::string> Messages() { return sim_->Records("message"); }
    std::vector<std::string> Inventory() {
        std::vector<std::string> items;
        for (int i = 0; i < frmMain.lstItem.ListCount(); ++i)
            items.push_back(frmMain.lstItem.List(i));
        return items;
    }
    void SetInventory(const std::vector<std::string>& items) {
        frmMain.lstItem.Clear();
        for (const auto& item : items)
            frmMain.lstItem.AddItem(item);
    }
    // Virtual time of the first log line of `kind` whose detail starts with `prefix`, or -1.
    std::int64_t LogTime(const std::string& kind, const std::string& prefix) {
        for (const std::string& line : sim_->Log()) {
            const std::size_t a = line.find(' ');
            if (a == std::string::npos) continue;
            if (line.compare(a + 1, kind.size() + 1, kind + " ") == 0 &&
                line.compare(a + 2 + kind.size(), prefix.size(), prefix) == 0)
                return std::stoll(line.substr(0, a));
        }
        return -1;
    }
};
