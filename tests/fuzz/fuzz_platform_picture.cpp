// The picture loader on arbitrary bytes: it gives a picture or error 481, and never crashes, hangs or
// reads outside its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gdi/Bitmap.h"
#include "platform/runtime/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const plat::Picture p = plat::LoadPictureFromMemory(std::span<const std::uint8_t>(data, size));
        if (!p || p.Width() <= 0 || p.Height() <= 0) std::abort();
        // Touch the corners so a wrongly sized buffer shows under the sanitizers.
        const auto& b = p.GetBitmap();
        volatile std::uint32_t sink = b->Row(0)[0] ^ b->Row(p.Height() - 1)[p.Width() - 1];
        (void)sink;
    } catch (const plat::VbError& e) {
        if (e.Number() != plat::err::BadPicture) std::abort();
    }
    return 0;
}
