#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace zqtest {
// A short silent 8-bit mono PCM sound, for tests and benchmarks that need a sound file to load.
inline void WriteSilentWav(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 800;
    out << "RIFF";
    u32(36 + samples);
    out << "WAVEfmt ";
    u32(16);
    u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    out << "data";
    u32(samples);
    for (std::uint32_t i = 0; i < samples; ++i)
        out.put(static_cast<char>(0x80));
}
}  // namespace zqtest
