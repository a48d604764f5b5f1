#pragma once
#include <string>

namespace zqtest {
// The source tree (fixtures under tests/) and the build tree (the program's folder, with data/ beside it).
std::string SourceDir();
std::string BinaryDir();
}  // namespace zqtest
