// A story game's room state on the simulated host, with a data folder of our own.
//
//   class MyTest : public RoomTest {};
//   AddRoomFile(3, "full.std");  AddRoomPicture(3);  CurrentRoom = 3;  LoadRoom();
//
// The program folder is a fresh temporary folder; files of tests/game/fixtures/rooms are copied into
// its data/ under the names the game looks for. DirectDraw is set up on picMain, the presence table is
// a story game's (10 slots x 16 rooms, all present) and the frame wait is 30 ms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Errors.h"
#include "support/paths.h"
#include "support/sim_fixture.h"
#include "window/frmMain.h"

namespace roomtest {

inline std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(zqtest::SourceDir()) / "tests/game/fixtures/rooms" / name;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `body` and returns the number ReportError was given, or -1 when nothing was reported. The
// report must be followed by the end of the program.
template <class F>
int ReportedError(zqtest::ScopedSimHost& sim, F&& body) {
    const std::size_t boxesBefore = sim->Boxes().size();
    sim->AnswerMsgBox(true);
    bool ended = false;
    try {
        body();
    } catch (const plat::EndProgram&) {
        ended = true;
    }
    if (sim->Boxes().size() == boxesBefore) {
        EXPECT_FALSE(ended) << "the program ended without a report";
        return -1;
    }
    EXPECT_TRUE(ended) << "the report did not end the program";
    const auto& box = sim->Boxes().back();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.icon, "exclamation");
    for (int n : {7, 53, 481})
        if (box.text == ErrorMessage(n)) return n;
    const std::string prefix = "予期せぬエラーが発生しました　";
    if (box.text.rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "unexpected report: " << box.text;
        return -2;
    }
    return std::stoi(box.text.substr(prefix.size()));
}

}  // namespace roomtest

class RoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModuleState();
        dir_ = std::filesystem::temp_directory_path() /
               ("zq-rooms-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        sim_->SetProgramDir(dir_.string());
        frmMain.Show();
        ASSERT_NE(InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8), 0);
        RoomPresence.Resize(10, 16);
        RoomPresence.Fill(-1);
        FrameWait = 30;
        GameRunning = -1;
        AppAlive = -1;
        // Regions are counted from here: a test that ran before may have left some of its own.
        regionsBefore_ = plat::LiveRegionCount();
    }
    void TearDown() override {
        // The close: clean-up and release, then the window goes, so the next test makes it anew.
        frmMain.Unload();
        ResetModuleState();
        frmMain.Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Copies a room file of the fixtures as room `room`'s file.
    void AddRoomFile(int room, const std::string& fixture) {
        std::filesystem::copy_file(roomtest::FixturePath(fixture),
                                   DataFile("map" + std::to_string(room) + ".std"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void WriteRoomFile(int room, const std::string& bytes) {
        std::ofstream(DataFile("map" + std::to_string(room) + ".std"), std::ios::binary) << bytes;
    }
    // Room `room`'s picture (a plain 300 x 200 JPEG, or the damaged one).
    void AddRoomPicture(int room, const std::string& fixture = "room.jpg") {
        std::filesystem::copy_file(roomtest::FixturePath(fixture),
                                   DataFile("map0" + std::to_string(room) + ".jpg"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::path DataFile(const std::string& name) const { return dir_ / "data" / name; }

    // Regions made since the set-up and not deleted.
    int LiveRegions() const { return plat::LiveRegionCount() - regionsBefore_; }

    // Loads room `room` and returns the error number it reported, or -1 for a clean load.
    int Load(int room) {
        CurrentRoom = static_cast<std::uint8_t>(room);
        return roomtest::ReportedError(sim_, [] { LoadRoom(); });
    }

    zqtest::ScopedSimHost sim_;
    std::filesystem::path dir_;
    int regionsBefore_ = 0;
    static inline int counter_ = 0;
};
