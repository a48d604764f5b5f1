// The files of assets/, embedded into the program at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {
// The bytes of an embedded file by its file name ("imgItem.png"), or an empty span.
std::span<const std::uint8_t> FindAsset(std::string_view name);
}  // namespace plat
