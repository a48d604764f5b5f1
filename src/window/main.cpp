// The program on the desktop: the SDL host, the program, and a clean shutdown.
#include <cstdio>
#include <exception>

#include "platform/host/SdlHost.h"
#include "window/Program.h"

int main() {
    int status = 1;
    try {
        plat::SdlHost host;
        plat::SetHost(&host);
        status = RunProgramGuarded();
        // The mixer's callback must stop before anything it reads goes away.
        host.CloseAudio();
        plat::SetHost(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvekqr: %s\n", e.what());
        return 1;
    }
    return status;
}
