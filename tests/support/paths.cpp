/*
 * Turns two folder paths fixed at compile time into strings.
 */
#include "support/paths.h"

namespace zqtest {
std::string SourceDir() { return ZQ_SOURCE_DIR; }
std::string BinaryDir() { return ZQ_BINARY_DIR; }
}  // namespace zqtest
