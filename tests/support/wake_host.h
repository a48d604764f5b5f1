// A simulated host that notes until when each waiting pump would let the machine sleep. Base is
// SimHost or a test's own kind of it; the simulated clock runs as ever.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/SimHost.h"

namespace zqtest {

template <class Base = plat::SimHost>
class WakeHost : public Base {
  public:
    struct Wake {
        std::uint64_t at;      // ms since the start, when the pump began
        std::uint32_t wakeAt;  // the tick it may sleep until
    };
    std::vector<Wake> wakes;  // every PumpInputUntil
    int shortPumps = 0;       // pumps that could name no tick (PumpInput with a wait)
    int nowPumps = 0;         // pumps that never wait (PumpInputNow)

    void PumpInputUntil(std::uint32_t wakeAt) override {
        wakes.push_back({this->Elapsed(), wakeAt});
        inUntil_ = true;  // the simulated host takes it as one short pump, as it does PumpInputNow
        Base::PumpInputUntil(wakeAt);
        inUntil_ = false;
    }
    void PumpInputNow() override {
        ++nowPumps;
        inUntil_ = true;
        Base::PumpInputNow();
        inUntil_ = false;
    }
    void PumpInput(int waitMs) override {
        if (waitMs > 0 && !inUntil_) ++shortPumps;
        Base::PumpInput(waitMs);
    }

  private:
    bool inUntil_ = false;
};

}  // namespace zqtest
