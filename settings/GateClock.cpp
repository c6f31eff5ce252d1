#include "settings/GateClock.h"

namespace quib {

namespace {

class SystemClock final : public GateClock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    int localMinuteOfDay() const override { return localMinuteOfDayAt(std::time(nullptr)); }
};

}  // namespace

int localMinuteOfDayAt(std::time_t moment) {
    // Quib runs on one thread, so the shared result of localtime is safe to read here.
    const std::tm* local = std::localtime(&moment);
    return local == nullptr ? 0 : local->tm_hour * 60 + local->tm_min;
}

const GateClock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace quib
