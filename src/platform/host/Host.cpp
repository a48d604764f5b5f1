#include "platform/host/Host.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
Host* g_host = nullptr;
}

Host& TheHost() {
    if (!g_host) {
        std::fputs("zorvekqr: no host installed\n", stderr);
        std::abort();
    }
    return *g_host;
}
void SetHost(Host* host) { g_host = host; }
bool HasHost() { return g_host != nullptr; }
}  // namespace plat
