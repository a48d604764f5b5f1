// Tests on the simulated host.
//
//   zqtest::ScopedSimHost sim;         // in any test: installs a SimHost until the end of the scope
//   class MyTest : public zqtest::SimTest {};   // or as a fixture: sim() in every test
//
// Both put the platform back to its start (keys, events, handlers, windows, timers and the services
// that registered a reset) before and after, so tests do not see each other's state.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/SimHost.h"
#include "platform/runtime/System.h"
#include "support/paths.h"

namespace zqtest {

// Host is SimHost or a test's own kind of it.
template <class Host = plat::SimHost>
class BasicScopedSimHost {
  public:
    BasicScopedSimHost() {
        plat::ResetPlatformState();
        host_.SetProgramDir(BinaryDir());
        plat::SetHost(&host_);
    }
    ~BasicScopedSimHost() {
        plat::ResetPlatformState();
        plat::SetHost(nullptr);
    }
    BasicScopedSimHost(const BasicScopedSimHost&) = delete;
    BasicScopedSimHost& operator=(const BasicScopedSimHost&) = delete;

    Host& operator*() { return host_; }
    Host* operator->() { return &host_; }
    Host& host() { return host_; }

  private:
    Host host_;
};
using ScopedSimHost = BasicScopedSimHost<>;

class SimTest : public ::testing::Test {
  protected:
    plat::SimHost& sim() { return sim_.host(); }

  private:
    ScopedSimHost sim_;
};

}  // namespace zqtest
