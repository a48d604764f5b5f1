#pragma once

#include "platform/runtime/Errors.h"

namespace zqtest {
// The run-time error number a call raises, or 0 when it raises none.
template <class F>
int ErrorOf(F&& f) {
    try {
        f();
    } catch (const plat::VbError& e) {
        return e.Number();
    }
    return 0;
}
}  // namespace zqtest
