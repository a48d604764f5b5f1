/*
 * Keeps a borrowed pointer to the current host and moves the input sink along with it. SetHost
 * must run before TheHost, which aborts without a host. Separately, CopyChangedPixels updates a
 * kept picture row by row and reports one box around the changes.
 */
#include "platform/host/Host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // Calls into the outgoing host, so it must still be alive here.
    if (g_host) g_host->SetInputSink(nullptr);
    g_host = host;
    // Input belongs to the host it came from.
    Input().Reset();
    if (g_host) g_host->SetInputSink(&Input());
}

bool HasHost() {
    return g_host != nullptr;
}

bool CopyChangedPixels(const std::uint32_t* from, int fromPitch, std::uint32_t* to, int toPitch, int w, int h,
                       PixelRect* changed) {
    int left = w, right = 0, top = -1, bottom = 0;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* f = from + static_cast<std::ptrdiff_t>(y) * fromPitch;
        std::uint32_t* t = to + static_cast<std::ptrdiff_t>(y) * toPitch;
        if (std::memcmp(f, t, rowBytes) == 0) continue;
        int l = 0, r = w;
        // Needs no bound: memcmp found a difference in this row, so both scans stop at one.
        while (f[l] == t[l])
            ++l;
        while (f[r - 1] == t[r - 1])
            --r;
        // Equal pixels in between go too: if columns 3 and 7 differ, l = 3, r = 8 and five are
        // copied.
        std::memcpy(t + l, f + l, static_cast<std::size_t>(r - l) * 4);
        left = std::min(left, l);
        right = std::max(right, r);
        if (top < 0) top = y;
        bottom = y + 1;
    }
    if (top < 0) return false;
    *changed = PixelRect{left, top, right - left, bottom - top};
    return true;
}
}  // namespace plat
