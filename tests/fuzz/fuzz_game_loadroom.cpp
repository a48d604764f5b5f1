// Any bytes as a room file: the load either succeeds or ends in the error report, never a crash or a
// hang, and the clean-up afterwards leaves no region behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Region.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"
#include "support/paths.h"
#include "window/frmMain.h"

namespace {

// Rooms with their own rules: full scale (1, 8), plain (3), two-digit names (12), beyond the
// presence table (16).
constexpr std::uint8_t kRooms[] = {1, 3, 8, 12, 16};

struct World {
    plat::SimHost host;
    std::filesystem::path dir;

    World() {
        dir = std::filesystem::temp_directory_path() / ("zq-fuzz-loadroom-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "data");
        const auto picture =
            std::filesystem::path(zqtest::SourceDir()) / "tests/game/fixtures/rooms/room.jpg";
        for (int room : kRooms)
            std::filesystem::copy_file(picture, dir / "data" / ("map0" + std::to_string(room) + ".jpg"),
                                       std::filesystem::copy_options::overwrite_existing);
        plat::ResetPlatformState();
        host.SetProgramDir(dir.string());
        plat::SetHost(&host);
        frmMain.Show();
        if (!InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8)) std::abort();
    }
    ~World() {
        frmMain.Unload();
        plat::ResetPlatformState();
        plat::SetHost(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    const std::uint8_t room = kRooms[size % (sizeof kRooms)];
    {
        std::ofstream out(world.dir / "data" / ("map" + std::to_string(room) + ".std"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RoomPresence.Resize(10, 16);
    RoomPresence.Fill(-1);
    FrameWait = 30;
    GameRunning = -1;
    CurrentRoom = room;
    if (world.host.PendingMsgBoxAnswers() == 0) world.host.AnswerMsgBox(true);
    const std::size_t boxes = world.host.Boxes().size();
    try {
        LoadRoom();
    } catch (const plat::EndProgram&) {
        // The report must come before the end.
        if (world.host.Boxes().size() != boxes + 1 || world.host.Boxes().back().title != "Error")
            std::abort();
    }
    DeleteRoomRegions();
    if (plat::LiveRegionCount() != 0) {
        std::fprintf(stderr, "regions left after the clean-up: %d\n", plat::LiveRegionCount());
        std::abort();
    }
    return 0;
}
