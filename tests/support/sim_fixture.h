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

class ScopedSimHost {
  public:
    ScopedSimHost() {
        plat::ResetPlatformState();
        host_.SetProgramDir(BinaryDir());
        plat::SetHost(&host_);
    }
    ~ScopedSimHost() {
        plat::ResetPlatformState();
        plat::SetHost(nullptr);
    }
    ScopedSimHost(const ScopedSimHost&) = delete;
    ScopedSimHost& operator=(const ScopedSimHost&) = delete;

    plat::SimHost& operator*() { return host_; }
    plat::SimHost* operator->() { return &host_; }
    plat::SimHost& host() { return host_; }

  private:
    plat::SimHost host_;
};

class SimTest : public ::testing::Test {
  protected:
    plat::SimHost& sim() { return sim_.host(); }

  private:
    ScopedSimHost sim_;
};

}  // namespace zqtest
