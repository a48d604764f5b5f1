/*
 * Maps failed result codes to the runtime's error numbers and raises them with a text that names
 * the call and the code.
 */
#include "platform/dsound/Result.h"

#include <cstdio>

#include "platform/runtime/Errors.h"

namespace plat {

int ErrorNumberOf(HRESULT hr) {
    switch (hr) {
        case E_FILENOTFOUND:
            return err::FileNotFound;
        case E_OUTOFMEMORY:
            return err::OutOfMemory;
        case E_INVALIDARG:
            return err::Internal;
        case E_POINTER:
            return err::ObjectMissing;
        default:
            return hr;
    }
}

void ThrowIfFailed(HRESULT hr, const std::string& what) {
    if (!Failed(hr)) return;
    // Holds "0x", eight digits and the terminator, 11 bytes in all.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    Raise(ErrorNumberOf(hr), what + " failed (" + code + ")");
}

}  // namespace plat
