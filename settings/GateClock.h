// The time as the gate reads it: a clock that never jumps for once-per, and
// the local time of day for quiet hours. Tests hand the gate their own.
#pragma once

#include <chrono>
#include <ctime>

namespace quib {

class GateClock {
public:
    virtual ~GateClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    // Minutes since local midnight, 0 to 1439.
    virtual int localMinuteOfDay() const = 0;
};

// The machine's clocks, in the time zone the program runs in.
const GateClock& systemClock();

// Minutes since local midnight at that moment, in the time zone the program runs in; 0 when it has none.
int localMinuteOfDayAt(std::time_t moment);

}  // namespace quib
