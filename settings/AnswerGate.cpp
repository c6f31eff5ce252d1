#include "settings/AnswerGate.h"

#include <algorithm>

#include "settings/CaseFold.h"

namespace quib {

std::optional<HoldReason> AnswerGate::holdBack(const ImSession& session, MessengerUser* sender,
                                               const ReplyRule& rule, std::u16string_view text) {
    // A reply that carries the sender's name is never the trigger that asked for it.
    if (rule.form == ReplyForm::Fixed && loop_.isEcho(session.conversationKey(), text, rule.reply))
        return HoldReason::Loop;

    const bool byName = !mute_.empty() || answerOnly_;
    if (!byName && !settings_.quietHours && settings_.oncePer.count() == 0) return std::nullopt;
    const std::u16string address = sender != nullptr ? caseFolded(sender->address()) : std::u16string();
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
    if (settings_.oncePer.count() > 0) {
        const auto now = clock_.now();
        if (answeredWithinPeriod(address, now)) return HoldReason::OncePer;
        answered(address, now);
    }
    return std::nullopt;
}

void AnswerGate::replied(const ImSession& session, std::u16string_view text) {
    loop_.replied(session.conversationKey(), text);
}

void AnswerGate::apply(const Settings& settings) {
    settings_ = settings;
    mute_ = folded(settings.mute);
    answerOnly_.reset();
    if (settings.answerOnly) answerOnly_ = folded(*settings.answerOnly);
    if (settings.oncePer.count() == 0) {
        lastAnswer_.clear();
        pruneAt_ = kFirstPrune;
    }
}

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

bool AnswerGate::answeredWithinPeriod(const std::u16string& contact, std::chrono::steady_clock::time_point now) const {
    const auto last = lastAnswer_.find(contact);
    return last != lastAnswer_.end() && now - last->second < settings_.oncePer;
}

void AnswerGate::answered(const std::u16string& contact, std::chrono::steady_clock::time_point now) {
    lastAnswer_[contact] = now;
    if (lastAnswer_.size() < pruneAt_) return;
    // Many contacts, each answered once: those whose period has passed need not be kept.
    std::erase_if(lastAnswer_, [&](const auto& entry) { return now - entry.second >= settings_.oncePer; });
    pruneAt_ = std::max(kFirstPrune, 2 * lastAnswer_.size());
}

}  // namespace quib
