// Any bytes, read as a room file or a text file would be: the reader must end quickly on every
// input, with a field or a run-time error, and never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fileio/SeqFile.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/VbString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the order of field types, so both text and numbers meet every input.
    const unsigned pattern = size > 0 ? data[0] : 0;
    plat::SeqFile f;
    f.OpenBytes(bytes);
    // Each read that succeeds consumes at least one byte, so this loop is bounded by the input.
    for (std::size_t n = 0; n <= size + 1 && !f.Eof(); ++n) {
        try {
            switch ((pattern >> (n % 4 * 2)) & 3) {
                case 0: {
                    std::string s = f.ReadString();
                    std::int32_t len = plat::Len(s);
                    (void)plat::Left(s, len / 2);
                    (void)plat::LCase(s);
                    break;
                }
                case 1:
                    (void)f.ReadByte();
                    break;
                case 2:
                    (void)f.ReadInt32();
                    break;
                default:
                    (void)f.ReadSingle();
                    break;
            }
        } catch (const plat::VbError&) {
            // A bad field: the game reports it and ends; here the next field is tried.
        }
    }
    // The whole input as one text and as one number.
    std::string text = plat::Cp932ToUtf8(bytes);
    (void)plat::Utf8ToCp932(text);
    double v;
    if (size < 4096 && plat::TryParseNumber(bytes, v)) (void)plat::CStr(v);
    return 0;
}
