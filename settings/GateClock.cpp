#include "settings/GateClock.h"

#include <ctime>

namespace quib {

namespace {

class SystemClock final : public GateClock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    int localMinuteOfDay() const override {
        const std::time_t now = std::time(nullptr);
        // Quib runs on one thread, so the shared result of localtime is safe to read here.
        const std::tm* local = std::localtime(&now);
        return local == nullptr ? 0 : local->tm_hour * 60 + local->tm_min;
    }
};

}  // namespace

const GateClock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace quib
