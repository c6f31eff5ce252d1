// Which contacts the user's mute and answer-only lists name on Quib's own
// session: only by the address or the name the user's roster gives it, never
// by a nickname the contact chose or the local part of its address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Quib.h"
#include "messenger/xmpp/XmppClient.h"
#include "messenger/xmpp/XmppNamespaces.h"
#include "tests/fakes/FakeMessenger.h"
#include "tests/fakes/FakeXmppConnection.h"
#include "tests/xmpp/XmppClientFixture.h"

namespace quib::xmpp {
namespace {

using testing::kSite;
using testing::StartingFactory;

class ContactNamesTest : public ::testing::Test {
protected:
    fakes::FakeXmppConnection server;
    std::shared_ptr<XmppClient> client =
        std::make_shared<XmppClient>(server, XmppAddress{"me", "example.org", "quib"}, [](const std::string&) {});
    StartingFactory factory{client};
    const ReplyTable table{kSite};
    fakes::NoWindows windows;
    fakes::FakeCanvas canvas;
    Quib quib{table, kSite, factory, windows, canvas};

    // "hi" from the address, with the nickname in the message when one is given.
    void says(const std::string& from, const std::string& nick) {
        XmlElement message("message");
        message.set("from", from).set("type", "chat");
        message.addText("body", "hi");
        if (!nick.empty()) message.addText("nick", nick).set("xmlns", ns::kNick);
        server.deliver(message);
        server.pump();
        client->tick();
    }

    std::vector<XmlElement> replies() const { return server.sentOf("message"); }
};

TEST_F(ContactNamesTest, OnlyTheRostersNameMatchesTheUsersListsNeverANicknameOrTheLocalPart) {
    server.roster = {{"ann@example.org", "Ann"}, {"nameless@example.org", ""}};
    server.contactNicks = {{"x@evil.test", "dave"}};
    ASSERT_TRUE(quib.Form_Load().ok());
    Settings settings;
    settings.answerOnly = std::vector<std::u16string>{u"Ann", u"dave", u"nameless", u"bob@example.org"};
    settings.mute = {u"Boss"};
    quib.gate().apply(settings);
    struct Case {
        const char* from;
        const char* nickInMessage;
        bool answered;
    };
    const Case cases[] = {
        {"ann@example.org/laptop", "", true},           // by the roster's name
        {"ANN@Example.org/desk", "Boss", true},         // the roster's name, whatever the message says
        {"bob@example.org/x", "", true},                // by the address
        {"stranger@evil.test/x", "Ann", false},         // a nickname in the message
        {"x@evil.test/x", "", false},                   // a published nickname
        {"ann@evil.test/x", "", false},                 // the local part of a stranger's address
        {"DAVE@evil.test/x", "", false},                // the same, in capitals
        {"nameless@example.org/x", "", false},          // in the roster without a name: by its local part
        {"mallory@evil.test/x", "bob@example.org", false},  // a nickname that is a listed address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const std::size_t before = replies().size();
        says(c.from, c.nickInMessage);
        EXPECT_EQ(replies().size(), before + (c.answered ? 1 : 0));
    }
    // No nickname lets a muted contact escape: the roster's name and the address stay what they are.
    settings.answerOnly.reset();
    settings.mute = {u"Ann", u"x@evil.test"};
    quib.gate().apply(settings);
    for (const char* nick : {"", "Friend"}) {
        for (const char* from : {"ann@example.org/laptop", "x@evil.test/x"}) {
            SCOPED_TRACE(std::string(from) + " as " + nick);
            const std::size_t before = replies().size();
            says(from, nick);
            EXPECT_EQ(replies().size(), before) << "muted";
        }
    }
}

}  // namespace
}  // namespace quib::xmpp
