/*
 * Keeps the one installed host; SetHost unhooks the old host's sink before switching and hooks the
 * new one after the input reset, so no old key state carries over.
 */
#include "platform/host/Host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/runtime/Input.h"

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

void SetHost(Host* host) {
    if (g_host) g_host->SetInputSink(nullptr);
    g_host = host;
    // Input belongs to the host it came from.
    Input().Reset();
    if (g_host) g_host->SetInputSink(&Input());
}

bool HasHost() {
    return g_host != nullptr;
}
}  // namespace plat
