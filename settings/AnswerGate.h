// The gate in front of the dispatcher: whether Quib answers a message that one
// of its rules, one of the user's own rows or the away message would answer.
// What it holds back gets no reply, no log line and no mood change, as a text
// that nothing answers. Texts nothing answers never reach it, so they stay as
// silent as ever.
//
// Beside the loop guard it keeps the user's settings: the mute and answer-only
// lists, the once-per period, the quiet hours, and what the user's settings
// answer (OwnReplies). With none given (the defaults of Settings) only the
// loop guard holds anything back, and the sender is not asked for its name.
#pragma once

#include <chrono>
#include <memory>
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
#include "settings/AnswerTimes.h"
#include "settings/LoopGuard.h"
#include "settings/OwnReplies.h"
#include "settings/Settings.h"

namespace quib {

// What the gate weighs of an answer.
struct GatedAnswer {
    // The text that would be sent, where it does not carry the sender's name
    // (such a reply is never the trigger that asked for it): a text come back
    // that would be answered with itself again is a loop.
    std::optional<std::u16string_view> fixedReply;
    // The away message: never sent to one of Quib's recent replies come back,
    // and to each contact at most once per away-once-per.
    bool away = false;
    // A row of the user's: rows that answer each other's replies would have two
    // Quibs with them go round for ever, so one is sent at most twice into a
    // conversation within the loop guard's while.
    bool own = false;
};

class AnswerGate {
public:
    explicit AnswerGate(const GateClock& clock = systemClock()) : clock_(clock) {}

    // Why the message that the rule would answer must not be answered, or
    // nothing when it may be; a message let through counts as answered now
    // for the once-per period.
    std::optional<HoldReason> holdBack(const ImSession& session, MessengerUser* sender, const GatedAnswer& answer,
                                       std::u16string_view text);
    // The same for a built-in row.
    std::optional<HoldReason> holdBack(const ImSession& session, MessengerUser* sender, const ReplyRule& rule,
                                       std::u16string_view text) {
        return holdBack(session, sender,
                        GatedAnswer{rule.form == ReplyForm::Fixed ? std::optional<std::u16string_view>(rule.reply)
                                                                  : std::nullopt},
                        text);
    }
    // Quib sent the text into the session's conversation.
    void replied(const ImSession& session, std::u16string_view text);

    // From now on these settings apply. When answered were last stays known, so a
    // shorter or longer period counts from the answers already given.
    void apply(const Settings& settings);
    const Settings& settings() const { return settings_; }
    // What the settings answer beside the built-in rows.
    const OwnReplies& ownReplies() const { return *own_; }
    // The same, kept alive by its holder while settings read again replace it.
    std::shared_ptr<const OwnReplies> ownRepliesKept() const { return own_; }
    // The answers remembered for once-per and for the away message's period.
    std::size_t answersKept() const { return oncePer_.size() + away_.size(); }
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
    std::shared_ptr<const OwnReplies> own_ = std::make_shared<const OwnReplies>();
    // By the contact's folded address: when Quib last answered it, kept only
    // while a period is set; and when it last sent the away message.
    AnswerTimes oncePer_;
    AnswerTimes away_;
};

}  // namespace quib
