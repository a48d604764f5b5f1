// Any bytes as the movie file, played the way the terminal plays it: open in a child window of a
// picture box, place, play, a sleep for the pictures (and the sound) to fall due, stop, close. A file
// that will not play ends in an error code; nothing crashes, and every device is closed at the end.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/dsound/AudioDevice.h"
#include "platform/host/SimHost.h"
#include "platform/mci/Mci.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"

namespace {

const std::filesystem::path& MoviePath() {
    static const std::filesystem::path path = [] {
        auto dir = std::filesystem::temp_directory_path() / ("zq-fuzz-movie-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir / "movie.avi";
    }();
    return path;
}

plat::MCIERROR Send(const std::string& command) {
    return plat::mciSendString(command, nullptr, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(MoviePath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    plat::SimHost host;
    plat::ResetPlatformState();
    plat::SetHost(&host);
    {
        // The sound of the movie goes into an open device's mixer.
        std::shared_ptr<plat::AudioDevice> device = plat::AudioDevice::Open();
        const plat::HWND form = plat::CreateWindowHandle(0, 100, 50, 415, 250, plat::kFormFrame);
        const plat::HWND pic = plat::CreateWindowHandle(form, 0, 0, 304, 204, plat::Frame{2, 2, 2, 2});
        plat::SetWindowVisible(form, true);

        const plat::MCIERROR opened = Send("open \"" + MoviePath().string() + "\" alias avi01 parent " +
                                           std::to_string(pic) + " style child wait");
        Send("put avi01 window at 0 0 300 200 wait");
        Send("play avi01");
        plat::Sleep(400);
        char answer[32] = {};
        plat::mciSendString("status avi01 mode", answer, sizeof answer, 0);
        Send("stop avi01 wait");
        const plat::MCIERROR closed = Send("close avi01 wait");
        // What was opened closes; what was not is no device.
        if ((opened == 0) != (closed == 0)) std::abort();
        if (plat::OpenMovieDevices() != 0) std::abort();
    }
    plat::ResetPlatformState();
    plat::SetHost(nullptr);
    return 0;
}
