// The gate's clock as a test sets it: time moves only when told.
#pragma once

#include <chrono>

#include "settings/GateClock.h"

namespace quib::fakes {

class FakeClock final : public GateClock {
public:
    std::chrono::steady_clock::time_point now() const override { return start + elapsed; }
    int localMinuteOfDay() const override { return minuteOfDay; }

    std::chrono::steady_clock::time_point start{std::chrono::hours(1000)};
    std::chrono::steady_clock::duration elapsed{};
    int minuteOfDay = 12 * 60;
};

}  // namespace quib::fakes
