// The system clock's time of day as quiet hours read it, in time zones set for
// the test: offsets of whole hours and of half and three quarters of one.
#include "settings/GateClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quib {
namespace {

constexpr std::time_t kAt(int days, int hours, int minutes) { return ((days * 24 + hours) * 60 + minutes) * 60; }

// Sets TZ for the test process and puts back what was there.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* before = std::getenv("TZ")) before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> before_;
};

struct ZoneCase {
    const char* name;
    const char* zone;  // POSIX form: no zone files needed
    std::time_t moment;
    int minuteOfDay;
};

class LocalTimeOfDay : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(LocalTimeOfDay, IsTheMinuteSinceLocalMidnight) {
    const ZoneCase& c = GetParam();
    const TimeZone zone(c.zone);
    EXPECT_EQ(localMinuteOfDayAt(c.moment), c.minuteOfDay);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeOfDay,
    ::testing::Values(ZoneCase{"UtcMidnight", "UTC0", kAt(0, 0, 0), 0},
                      ZoneCase{"UtcLastMinute", "UTC0", kAt(3, 23, 59), 23 * 60 + 59},
                      ZoneCase{"HalfHourAhead", "IST-5:30", kAt(0, 0, 0), 5 * 60 + 30},
                      ZoneCase{"HalfHourAheadPastMidnight", "IST-5:30", kAt(0, 20, 45), 2 * 60 + 15},
                      ZoneCase{"ThreeQuartersAhead", "NPT-5:45", kAt(10, 12, 20), 18 * 60 + 5},
                      ZoneCase{"HalfHourBehind", "NST3:30", kAt(0, 2, 10), 22 * 60 + 40}),
    [](const ::testing::TestParamInfo<ZoneCase>& row) { return std::string(row.param.name); });

TEST(SystemClock, ReadsTheTimeOfDayNowInTheProgramsZone) {
    const TimeZone zone("IST-5:30");
    // The minute may turn between the reads.
    const int before = localMinuteOfDayAt(std::time(nullptr));
    const int now = systemClock().localMinuteOfDay();
    const int after = localMinuteOfDayAt(std::time(nullptr));
    EXPECT_TRUE(now == before || now == after) << before << " " << now << " " << after;
    // UTC and this zone are half an hour apart, whatever the minute.
    const std::time_t utc = std::time(nullptr);
    const int there = systemClock().localMinuteOfDay();
    const int utcMinute = static_cast<int>((utc / 60) % (24 * 60));
    const int offset = ((there - utcMinute) % (24 * 60) + 24 * 60) % (24 * 60);
    EXPECT_TRUE(offset == 330 || offset == 331) << offset;
}

}  // namespace
}  // namespace quib
