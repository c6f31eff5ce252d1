#include "reply/Dispatcher.h"

#include <limits>

#include "messenger/MessageHeader.h"
#include "messenger/ShownName.h"

namespace quib {

namespace {

Result<std::u16string> senderName(MessengerUser* user) {
    if (user == nullptr) return Result<std::u16string>::failure("no sender");
    return user->userName();
}

Outcome send(const ReplyRule& rule, ImSession* session, MessengerUser* user) {
    // A fixed reply is sent as the row holds it, without a copy.
    const std::u16string* text = &rule.reply;
    std::u16string named;
    switch (rule.form) {
        case ReplyForm::Fixed: break;
        case ReplyForm::NameAfter:
        case ReplyForm::NameBefore: {
            auto name = senderName(user);
            if (!name) return name.outcome();
            named = rule.form == ReplyForm::NameAfter ? rule.reply + name.value() : name.value() + rule.reply;
            text = &named;
            break;
        }
    }
    if (session == nullptr) return Outcome::failure("no session");
    // Every reply carries the same header: made once.
    static const std::u16string header(MessageHeader);
    return session->sendText(header, *text);
}

Outcome log(const ReplyRule& rule, MessengerUser* user, DispatcherHost& host) {
    if (!rule.logText) return Outcome::success();
    auto name = senderName(user);
    if (!name) return name.outcome();
    return host.appendToList1(shownName(*user, name.value()) + *rule.logText);
}

Outcome level(const ReplyRule& rule, DispatcherHost& host) {
    const std::int16_t current = host.emotionLevel();
    if (!rule.moodDelta) return host.SetEmotion(current);
    const int sum = int{current} + int{*rule.moodDelta};
    if (sum < std::numeric_limits<std::int16_t>::min() || sum > std::numeric_limits<std::int16_t>::max())
        return Outcome::failure("emotion level out of range");
    return host.SetEmotion(static_cast<std::int16_t>(sum));
}

}  // namespace

Outcome MSN_OnTextReceived(const ReplyTable& table, DispatcherHost& host, std::shared_ptr<ImSession> pIMSession,
                           std::shared_ptr<MessengerUser> pSourceUser, const std::u16string& /*bstrMsgHeader*/,
                           const std::u16string* bstrMsgText, bool* /*pfEnableDefault*/) {
    host.setSes(pIMSession);
    static const std::u16string empty;
    const std::u16string& text = bstrMsgText != nullptr ? *bstrMsgText : empty;
    if (const ReplyRule* rule = table.find(text)) {
        // Each step's failure is absorbed here on purpose: nothing is shown and
        // the client is still told success.
        (void)send(*rule, pIMSession.get(), pSourceUser.get());
        (void)log(*rule, pSourceUser.get(), host);
        (void)level(*rule, host);
    }
    host.setSes(nullptr);
    return Outcome::success();
}

}  // namespace quib
