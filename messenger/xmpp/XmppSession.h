// One conversation of Quib's own session: a contact at one full address (and
// the thread, where the contact's program gave one). Replies go back there
// from the user's address, as the same kind of message.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messenger/MessengerClient.h"
#include "messenger/xmpp/IncomingMessage.h"

namespace quib::xmpp {

class XmppClient;

class XmppSession final : public ImSession {
public:
    XmppSession(std::weak_ptr<XmppClient> client, Answerable from) : client_(std::move(client)), from_(std::move(from)) {}
    // The header belongs to the original protocol and has no place in XMPP: only the text goes, as the body.
    Outcome sendText(const std::u16string& header, const std::u16string& text) override;
    // The contact's full address.
    std::u16string conversationKey() const override;

private:
    std::weak_ptr<XmppClient> client_;
    Answerable from_;
};

// The sender of a message: named by the user's roster, else by the nickname the contact published,
// else by the local part of the address; someone in a chat room by their nickname there. Only the
// roster's name is the user's own: any other is shown with the address and matches no list.
class XmppUser final : public MessengerUser {
public:
    XmppUser(std::weak_ptr<XmppClient> client, Answerable from) : client_(std::move(client)), from_(std::move(from)) {}
    Result<std::u16string> userName() override;
    // The bare address; for someone in a chat room, the room's address with their nickname there.
    std::u16string address() const override;
    bool nameIsOwn() const override { return own_; }

private:
    std::weak_ptr<XmppClient> client_;
    Answerable from_;
    std::optional<std::u16string> known_;
    bool own_ = false;
};

}  // namespace quib::xmpp
