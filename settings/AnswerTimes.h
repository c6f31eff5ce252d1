// When each contact was last answered, for a period such as once-per's. An
// answer is kept only while it may still hold its contact back: many contacts
// answered once each are forgotten as their periods pass, checked each time
// the memory has doubled, so that the check costs a constant per answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace quib {

class AnswerTimes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kFirstPrune = 1024;

    // Whether the contact was answered less than the period ago.
    bool within(const std::u16string& contact, Clock::time_point now, std::chrono::seconds period) const;
    void answered(const std::u16string& contact, Clock::time_point now, std::chrono::seconds period);
    // answered() unless within() holds, in one look-up: whether it was answered now.
    bool answerUnlessWithin(const std::u16string& contact, Clock::time_point now, std::chrono::seconds period);
    void clear();

    // The answers kept, and how many there may be before the next forgetting.
    std::size_t size() const { return last_.size(); }
    std::size_t pruneAt() const { return pruneAt_; }

private:
    void pruneIfDue(Clock::time_point now, std::chrono::seconds period);

    std::unordered_map<std::u16string, Clock::time_point> last_;
    std::size_t pruneAt_ = kFirstPrune;
};

}  // namespace quib
