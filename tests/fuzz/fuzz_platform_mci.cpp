// Any bytes as a movie command string: the parser ends on every input with a command or an error
// code, and what it accepts is whole (a device, the keyword values it needs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/mci/MciCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    const plat::MCIERROR split = plat::mci::SplitWords(text, words);
    for (const std::string& w : words)
        if (w.find('"') != std::string::npos) std::abort();  // quotes only ever delimit

    plat::mci::Command c;
    const plat::MCIERROR e = plat::mci::ParseCommand(text, c);
    if (split != 0 && e != split) std::abort();
    if (e == 0) {
        if (c.device.empty()) std::abort();
        if (c.verb == plat::mci::Verb::Open && c.alias.empty()) std::abort();
        if (c.verb == plat::mci::Verb::Put && !c.window) std::abort();
        if (c.verb == plat::mci::Verb::Status && c.statusItem.empty()) std::abort();
    }
    return 0;
}
