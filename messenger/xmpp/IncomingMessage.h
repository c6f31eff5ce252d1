// Which incoming messages Quib answers. Answered: chat and normal messages
// with a body, from anyone but the user, answered into the same conversation
// (to the full address they came from). Never answered: a room's groupchat,
// errors and headlines; the user's own words from any of the user's resources
// (or with no sender, which is the user's own account); carbons and other
// forwarded copies; messages without a body; messages delivered late from the
// server's offline store (a delay mark), where a reply hours later would be
// wrong; and messages from a bare server or service address, which no person
// writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

enum class Unanswered : std::uint8_t {
    GroupChat,
    Error,
    Headline,
    FromTheUser,
    FromAService,
    Carbon,
    Forwarded,
    Delayed,
    NoBody,
};

struct Answerable {
    std::string from;    // the full address it came from
    std::string body;    // the plain body (an XHTML-IM message's plain text beside its markup)
    std::string type;    // "chat" or "normal": the reply goes back as the same
    std::string thread;  // the conversation's thread, or empty
    std::string nick;    // the nickname the sender put in the message (XEP-0172), or empty
    // A private message from someone in a chat room: the address is the room's with the occupant's
    // nickname in the room as its resource, so the resource names the person, not the bare address.
    bool roomOccupant = false;
};

std::variant<Answerable, Unanswered> readMessage(const XmlElement& message, std::string_view ownAddress);

// The reason's name, for tests and notices: "groupchat", "from the user".
std::string_view unansweredName(Unanswered reason);

}  // namespace quib::xmpp
