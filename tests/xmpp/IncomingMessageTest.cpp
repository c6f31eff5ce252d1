// Which incoming messages Quib's own session answers: every kind of message a
// server delivers, answered or never, with the reason.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "messenger/xmpp/IncomingMessage.h"
#include "messenger/xmpp/XmppNamespaces.h"

namespace quib::xmpp {
namespace {

constexpr const char* kUser = "me@example.org";

// An empty from or type leaves the attribute out altogether. For the body, nullopt leaves the
// element out while "" adds an element with no text. The cases for a missing sender, a missing
// type, no body and an empty body rest on these differences.
XmlElement message(std::string from, std::string type, std::optional<std::string> body = "hi") {
    XmlElement m("message");
    if (!from.empty()) m.set("from", from);
    m.set("to", std::string(kUser) + "/quib");
    if (!type.empty()) m.set("type", type);
    if (body) m.addText("body", *body);
    return m;
}

// Takes the stanza by value and returns the changed copy. add gives back the new child, so the
// namespace lands on that child and not on the message.
XmlElement with(XmlElement m, std::string name, std::string_view ns) {
    m.add(XmlElement(std::move(name))).set("xmlns", ns);
    return m;
}

// The outer message comes from the user's own bare address and has no body; the contact's message
// with its body "hi" sits two levels down, inside the wrapper and its forwarded element. A reader
// that searched below the top level would find a body to answer here.
XmlElement carbon(std::string kind) {
    XmlElement m = message(kUser, "chat", std::nullopt);
    XmlElement& wrapper = m.add(XmlElement(std::move(kind)));
    wrapper.set("xmlns", ns::kCarbons);
    XmlElement& forwarded = wrapper.add(XmlElement("forwarded"));
    forwarded.set("xmlns", ns::kForward);
    forwarded.add(message("ann@example.org/phone", "chat"));
    return m;
}

// The two bodies differ on purpose: "hi" in the plain one, "hi there" inside the XHTML one. The
// shared check for "hi" therefore shows which of them was read.
XmlElement xhtml() {
    XmlElement m = message("ann@example.org/laptop", "chat", "hi");
    XmlElement& html = m.add(XmlElement("html"));
    html.set("xmlns", "http://jabber.org/protocol/xhtml-im");
    html.add(XmlElement("body")).set("xmlns", "http://www.w3.org/1999/xhtml").addText("strong", "hi there");
    return m;
}

struct Case {
    const char* behaviour;
    XmlElement stanza;
    std::optional<Unanswered> never;  // nothing: answered
    std::string type = "chat";       // the kind the answer goes back as
};

// The order of the checks shows in the expected reasons. A received carbon fits two of them, being
// both a carbon and from the user, and FromTheUser is the one reported.
TEST(IncomingMessage, AnswersChatAndNormalWithABodyFromOthersOnly) {
    const std::vector<Case> cases = {
        {"a chat message", message("ann@example.org/laptop", "chat"), std::nullopt},
        {"a normal message", message("ann@example.org/laptop", "normal"), std::nullopt, "normal"},
        {"a message without a type is normal", message("ann@example.org/laptop", ""), std::nullopt, "normal"},
        {"a type Quib does not know is normal", message("ann@example.org/laptop", "shout"), std::nullopt, "normal"},
        {"a contact at a bare address", message("ann@example.org", "chat"), std::nullopt},
        {"an XHTML-IM message is read from its plain body", xhtml(), std::nullopt},
        {"a room's groupchat", message("room@rooms.example.org/Ann", "groupchat"), Unanswered::GroupChat},
        {"an error", message("ann@example.org/laptop", "error"), Unanswered::Error},
        {"a headline", message("ann@example.org/laptop", "headline"), Unanswered::Headline},
        {"the user's other resource", message("me@example.org/phone", "chat"), Unanswered::FromTheUser},
        {"the user's bare address", message(kUser, "chat"), Unanswered::FromTheUser},
        {"the user's address in other letters", message("Me@Example.ORG/desk", "chat"), Unanswered::FromTheUser},
        {"no sender: the user's own account", message("", "chat"), Unanswered::FromTheUser},
        {"the server itself", message("example.org", "normal"), Unanswered::FromAService},
        {"a received carbon", carbon("received"), Unanswered::FromTheUser},
        {"a carbon from another account's name",
         [] {
             // With the user's own address the carbon would be reported as FromTheUser, like the
             // case before it. A foreign sender gets past that check, so the carbon wrapper itself
             // has to be recognised.
             XmlElement m = carbon("sent");
             m.set("from", "mallory@example.net/x");
             return m;
         }(),
         Unanswered::Carbon},
        {"a forwarded copy", with(message("ann@example.org/laptop", "chat"), "forwarded", ns::kForward),
         Unanswered::Forwarded},
        {"from the offline store", with(message("ann@example.org/laptop", "chat"), "delay", ns::kDelay),
         Unanswered::Delayed},
        {"from the offline store, old mark", with(message("ann@example.org/laptop", "chat"), "x", ns::kLegacyDelay),
         Unanswered::Delayed},
        {"no body (a typing notice)", message("ann@example.org/laptop", "chat", std::nullopt), Unanswered::NoBody},
        {"an empty body", message("ann@example.org/laptop", "chat", ""), Unanswered::NoBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto read = readMessage(c.stanza, kUser);
        if (c.never) {
            ASSERT_TRUE(std::holds_alternative<Unanswered>(read));
            // Comparing the names makes a mismatch print both reasons as words.
            EXPECT_EQ(unansweredName(std::get<Unanswered>(read)), unansweredName(*c.never));
        } else {
            // The streamed part is evaluated only when the assertion fails. That matters, because
            // std::get<Unanswered> throws when the variant holds an Answerable.
            ASSERT_TRUE(std::holds_alternative<Answerable>(read)) << unansweredName(std::get<Unanswered>(read));
            const Answerable& answerable = std::get<Answerable>(read);
            EXPECT_EQ(answerable.from, c.stanza.get("from"));
            EXPECT_EQ(answerable.body, "hi");
            EXPECT_EQ(answerable.type, c.type);
        }
    }
}

// Both values are children of the message beside its body. The nickname carries its own namespace,
// which is set on the element that addText returns.
TEST(IncomingMessage, KeepsTheThreadAndTheNicknameTheSenderGave) {
    XmlElement m = message("bob@example.net/home", "chat");
    m.addText("thread", "t-42");
    m.addText("nick", "Bobby").set("xmlns", ns::kNick);
    const auto read = readMessage(m, kUser);
    ASSERT_TRUE(std::holds_alternative<Answerable>(read));
    EXPECT_EQ(std::get<Answerable>(read).thread, "t-42");
    EXPECT_EQ(std::get<Answerable>(read).nick, "Bobby");
}

// The address alone does not tell a room's occupant from a contact with a resource, as both read
// name@host/resource. The x element in the chat-room namespace makes the difference, so the same
// kind of message is read once with it and once without.
TEST(IncomingMessage, APrivateMessageFromAChatRoomIsKnownAsTheOccupants) {
    XmlElement fromRoom = message("lounge@conference.example.org/Zed", "chat");
    fromRoom.add(XmlElement("x")).set("xmlns", ns::kMucUser);
    const auto occupant = readMessage(fromRoom, kUser);
    ASSERT_TRUE(std::holds_alternative<Answerable>(occupant));
    EXPECT_TRUE(std::get<Answerable>(occupant).roomOccupant);
    const auto contact = readMessage(message("bob@example.net/home", "chat"), kUser);
    ASSERT_TRUE(std::holds_alternative<Answerable>(contact));
    EXPECT_FALSE(std::get<Answerable>(contact).roomOccupant);
}

}  // namespace
}  // namespace quib::xmpp
