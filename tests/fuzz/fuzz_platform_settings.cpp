// Any bytes as the settings file: every read ends in a value or the default, never a crash, and a
// value written afterwards, of any bytes under a name of any bytes, reads back as written, as do the
// values the game writes next to it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/settings/Settings.h"

namespace {

constexpr const char* kApp = "ZorvekQR";

// The names the game reads.
struct Name {
    const char* section;
    const char* key;
};
constexpr Name kNames[] = {{"setting", "clearQR"}, {"setting", "command"}, {"Settings", "Wait"},
                           {"ranking", "Num1"},    {"ranking", "Num3num"}, {"Survival", "1st"},
                           {"Absurd", "3rdN"}};

const std::filesystem::path& Dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zq-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A file of its own for every input, so nothing a store may keep of the last file can stand in for
    // this one.
    static unsigned long serial = 0;
    const std::filesystem::path path = Dir() / ("settings" + std::to_string(++serial) + ".ini");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    plat::SettingsStore store(path.string());
    for (const Name& n : kNames)
        store.Get(kApp, n.section, n.key, "-");

    // A name and a value cut from the input itself.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string key = bytes.substr(0, std::min<std::size_t>(size, 16));
    const std::string value = bytes.substr(std::min<std::size_t>(size, 16), 64);
    store.Save(kApp, "Settings", "Wait", "30");
    store.Save(kApp, "fuzz", key, value);
    if (store.Get(kApp, "Settings", "Wait") != "30") std::abort();
    if (store.Get(kApp, "fuzz", key, value + "?") != value) std::abort();

    store.DeleteAll(kApp);
    if (store.Get(kApp, "Settings", "Wait", "none") != "none") std::abort();

    // The store may keep a damaged file aside next to it: clear the folder for the next input.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Dir(), ec))
        std::filesystem::remove_all(e.path(), ec);
    return 0;
}
