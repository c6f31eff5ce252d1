// The gate in front of the dispatcher: whether Quib answers a message that one
// of its rules would answer. What it holds back gets no reply, no log line and
// no mood change, as a text that no rule answers. Texts no rule answers never
// reach it, so they stay as silent as ever.
//
// Beside the loop guard it keeps the user's settings: the mute and answer-only
// lists, the once-per period and the quiet hours. With none given (the
// defaults of Settings) only the loop guard holds anything back, and the
// sender is not asked for its name.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "messenger/MessengerClient.h"
#include "reply/ReplyRule.h"
#include "settings/GateClock.h"
#include "settings/HoldReason.h"
#include "settings/LoopGuard.h"
#include "settings/Settings.h"

namespace quib {

class AnswerGate {
public:
    explicit AnswerGate(const GateClock& clock = systemClock()) : clock_(clock) {}

    // Why the message that the rule would answer must not be answered, or
    // nothing when it may be; a message let through counts as answered now
    // for the once-per period.
    std::optional<HoldReason> holdBack(const ImSession& session, MessengerUser* sender, const ReplyRule& rule,
                                       std::u16string_view text);
    // Quib sent the text into the session's conversation.
    void replied(const ImSession& session, std::u16string_view text);

    // From now on these settings apply. When answered were last stays known, so a
    // shorter or longer period counts from the answers already given.
    void apply(const Settings& settings);
    const Settings& settings() const { return settings_; }
    // Whether a name on the mute list matches the contact by its name or its address.
    bool muted(std::u16string_view name, std::u16string_view address) const;

private:
    // A name list folded once, for matching a contact in a time that does not grow with the list.
    using Names = std::unordered_set<std::u16string>;
    static Names folded(const std::vector<std::u16string>& names);
    // By the address, or by the name (both folded) when it is the user's own for the contact; "" for none.
    static bool listed(const Names& folded, const std::u16string& name, const std::u16string& address);
    bool answeredWithinPeriod(const std::u16string& contact, std::chrono::steady_clock::time_point now) const;
    void answered(const std::u16string& contact, std::chrono::steady_clock::time_point now);

    const GateClock& clock_;
    LoopGuard loop_;
    Settings settings_;
    Names mute_;
    std::optional<Names> answerOnly_;
    // By the contact's folded address: when Quib last answered it. Kept only
    // while a period is set, and pruned of answers past it as it grows.
    std::unordered_map<std::u16string, std::chrono::steady_clock::time_point> lastAnswer_;
    std::size_t pruneAt_ = kFirstPrune;
    static constexpr std::size_t kFirstPrune = 1024;
};

}  // namespace quib
