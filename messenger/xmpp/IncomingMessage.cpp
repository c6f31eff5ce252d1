/*
 * Sorts one parsed stanza into either an Answerable, ready for a reply, or the reason it gets
 * none. readMessage is a chain of early returns, so when several reasons apply the first one
 * tested is reported. Its fields are copied out, so the result does not depend on the stanza
 * living on.
 */
#include "messenger/xmpp/IncomingMessage.h"

#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppNamespaces.h"

namespace quib::xmpp {

namespace {

// Matches on namespace alone, whatever the element is called, and looks at direct children only.
bool holdsChild(const XmlElement& message, std::string_view ns) {
    for (const XmlElement& child : message.children)
        if (child.ns() == ns) return true;
    return false;
}

}  // namespace

std::variant<Answerable, Unanswered> readMessage(const XmlElement& message, std::string_view ownAddress) {
    const std::string_view type = message.get("type");
    if (type == "groupchat") return Unanswered::GroupChat;
    if (type == "error") return Unanswered::Error;
    if (type == "headline") return Unanswered::Headline;
    const std::string_view from = message.get("from");
    // A stanza without a sender comes from the user's own account.
    if (from.empty() || sameAccount(from, ownAddress)) return Unanswered::FromTheUser;
    if (bareOf(from).find('@') == std::string::npos) return Unanswered::FromAService;
    // Real carbons come from the user's own account and have returned above; this catches the mark
    // on a message from any other sender.
    if (message.child("received", ns::kCarbons) != nullptr || message.child("sent", ns::kCarbons) != nullptr)
        return Unanswered::Carbon;
    if (holdsChild(message, ns::kForward)) return Unanswered::Forwarded;
    if (message.child("delay", ns::kDelay) != nullptr || message.child("x", ns::kLegacyDelay) != nullptr)
        return Unanswered::Delayed;
    // Typing notices and receipts, which carry no body, end here; a body of only spaces still
    // counts as text.
    const XmlElement* body = message.child("body");
    if (body == nullptr || body->text.empty()) return Unanswered::NoBody;

    Answerable answerable;
    answerable.from = std::string(from);
    answerable.body = body->text;
    // Any other type is read as normal, as the protocol says.
    answerable.type = type == "chat" ? "chat" : "normal";
    if (const XmlElement* thread = message.child("thread")) answerable.thread = thread->text;
    if (const XmlElement* nick = message.child("nick", ns::kNick)) answerable.nick = nick->text;
    // Both tests are needed: a room's invitation carries the same element but comes from the
    // room's bare address, without a '/'.
    answerable.roomOccupant = message.child("x", ns::kMucUser) != nullptr && from.find('/') != std::string_view::npos;
    return answerable;
}

std::string_view unansweredName(Unanswered reason) {
    switch (reason) {
        case Unanswered::GroupChat: return "groupchat";
        case Unanswered::Error: return "error";
        case Unanswered::Headline: return "headline";
        case Unanswered::FromTheUser: return "from the user";
        case Unanswered::FromAService: return "from a service";
        case Unanswered::Carbon: return "carbon";
        case Unanswered::Forwarded: return "forwarded";
        case Unanswered::Delayed: return "delayed";
        case Unanswered::NoBody: return "no body";
    }
    // Reached only by a value outside the enum.
    return "unknown";
}

}  // namespace quib::xmpp
