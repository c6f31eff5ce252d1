/*
 * Links a conversation and its sender to the client that received the message. Both hold the
 * client weakly and lock it for each call that needs it, so they may outlive the session and then
 * fail with kGone.
 */
#include "messenger/xmpp/XmppSession.h"

#include "common/Utf.h"
#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppClient.h"

namespace quib::xmpp {

namespace {

constexpr const char* kGone = "Quib's XMPP session has ended";

}  // namespace

Outcome XmppSession::sendText(const std::u16string& /*header*/, const std::u16string& text) {
    const auto client = client_.lock();
    if (!client) return Outcome::failure(kGone);
    return client->reply(from_, text);
}

std::u16string XmppSession::conversationKey() const { return fromUtf8(from_.from); }

Result<std::u16string> XmppUser::userName() {
    // The first name found is kept, so it neither changes later nor needs the client again; a
    // failure is not kept. Until then own_ stays false.
    if (known_) return Result<std::u16string>::of(*known_);
    const auto client = client_.lock();
    if (!client) return Result<std::u16string>::failure(kGone);
    known_ = client->contactName(from_);
    own_ = client->namedByRoster(from_);
    return Result<std::u16string>::of(*known_);
}

std::u16string XmppUser::address() const {
    // The room's bare address would name everyone in it alike.
    return fromUtf8(from_.roomOccupant ? from_.from : bareOf(from_.from));
}

}  // namespace quib::xmpp
