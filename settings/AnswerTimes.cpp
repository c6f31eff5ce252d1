/*
 * Keeps one time per contact, which each new answer overwrites. Reading never removes anything, so
 * a time past its period may linger, uncounted, until a later answer sets off a sweep.
 */
#include "settings/AnswerTimes.h"

#include <algorithm>

namespace quib {

bool AnswerTimes::within(const std::u16string& contact, Clock::time_point now, std::chrono::seconds period) const {
    const auto last = last_.find(contact);
    return last != last_.end() && now - last->second < period;
}

void AnswerTimes::answered(const std::u16string& contact, Clock::time_point now, std::chrono::seconds period) {
    last_[contact] = now;
    pruneIfDue(now, period);
}

bool AnswerTimes::answerUnlessWithin(const std::u16string& contact, Clock::time_point now,
                                     std::chrono::seconds period) {
    const auto [last, first] = last_.try_emplace(contact, now);
    if (!first) {
        if (now - last->second < period) return false;
        last->second = now;
    }
    pruneIfDue(now, period);
    return true;
}

void AnswerTimes::pruneIfDue(Clock::time_point now, std::chrono::seconds period) {
    if (last_.size() < pruneAt_) return;
    // The period of this call judges all contacts, so a shorter one also drops times that a longer
    // one would still count.
    std::erase_if(last_, [&](const auto& entry) { return now - entry.second >= period; });
    // With 900 left the next sweep waits for 1800; with 300 left, for 1024.
    pruneAt_ = std::max(kFirstPrune, 2 * last_.size());
}

void AnswerTimes::clear() {
    last_.clear();
    pruneAt_ = kFirstPrune;
}

}  // namespace quib
