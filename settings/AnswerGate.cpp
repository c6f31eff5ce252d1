#include "settings/AnswerGate.h"

#include <algorithm>

#include "settings/CaseFold.h"

namespace quib {

std::optional<HoldReason> AnswerGate::holdBack(const ImSession& session, MessengerUser* sender,
                                               const GatedAnswer& answer, std::u16string_view text) {
    const auto now = clock_.now();
    const std::u16string conversation = session.conversationKey();
    if (answer.fixedReply && loop_.isEcho(conversation, text, *answer.fixedReply, now)) return HoldReason::Loop;
    if (answer.away && loop_.isRecentReply(conversation, text, now)) return HoldReason::Loop;
    if (answer.own && answer.fixedReply && loop_.timesSent(conversation, *answer.fixedReply, now) >= 2)
        return HoldReason::Loop;

    const bool byName = !mute_.empty() || answerOnly_;
    if (!byName && !settings_.quietHours && settings_.oncePer.count() == 0 && !answer.away) return std::nullopt;
    std::u16string address = sender != nullptr ? sender->address() : std::u16string();
    for (char16_t& unit : address) unit = caseFolded(unit);
    if (byName) {
        // Asked only when a list could name the contact by it: on some messengers it is a call to the client.
        // A name the contact chose itself (a published nickname) never matches: anyone could take it.
        std::u16string name;
        if (sender != nullptr)
            if (auto asked = sender->userName(); asked && sender->nameIsOwn()) name = caseFolded(asked.value());
        if (listed(mute_, name, address)) return HoldReason::Muted;
        if (answerOnly_ && !listed(*answerOnly_, name, address)) return HoldReason::NotListed;
    }
    if (settings_.quietHours && settings_.quietHours->contains(clock_.localMinuteOfDay()))
        return HoldReason::QuietHours;
    const bool oncePer = settings_.oncePer.count() > 0;
    if (oncePer && oncePer_.within(address, now, settings_.oncePer)) return HoldReason::OncePer;
    if (answer.away && !away_.answerUnlessWithin(address, now, settings_.awayOncePer)) return HoldReason::OncePer;
    if (oncePer) oncePer_.answered(address, now, settings_.oncePer);
    return std::nullopt;
}

void AnswerGate::replied(const ImSession& session, std::u16string_view text) {
    loop_.replied(session.conversationKey(), text, clock_.now());
}

void AnswerGate::apply(const Settings& settings) {
    settings_ = settings;
    mute_ = folded(settings.mute);
    answerOnly_.reset();
    if (settings.answerOnly) answerOnly_ = folded(*settings.answerOnly);
    own_ = std::make_shared<const OwnReplies>(settings);
    // Without a period nothing is remembered, so a period given again starts afresh.
    if (settings.oncePer.count() == 0) oncePer_.clear();
    if (!settings.awayMessage) away_.clear();
}

// Answers for the mute list alone, whatever the other settings say. It folds both texts itself, so
// callers pass them as they are.
bool AnswerGate::muted(std::u16string_view name, std::u16string_view address) const {
    return listed(mute_, caseFolded(name), caseFolded(address));
}

AnswerGate::Names AnswerGate::folded(const std::vector<std::u16string>& names) {
    Names out;
    out.reserve(names.size());
    for (const std::u16string& name : names) out.insert(caseFolded(name));
    return out;
}

bool AnswerGate::listed(const Names& folded, const std::u16string& name, const std::u16string& address) {
    return (!name.empty() && folded.contains(name)) || (!address.empty() && folded.contains(address));
}

}  // namespace quib
