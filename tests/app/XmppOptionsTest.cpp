// The account of Quib's own XMPP session from the command line and the
// settings file: the server's address read, and the file's keys taken only
// where the command line gave no account.
#include <gtest/gtest.h>

#include <string>

#include "app/XmppOptions.h"

namespace quib {
namespace {

// Checks how an XMPP account is put together in three steps: an address is split into host and
// port, the settings file's keys fill in what the command line left out, and the result is judged
// against the chosen messenger. One XmppAccountOptions is filled or read by each step, so a case
// that must not inherit fields starts with a new object. Refusals come back as an Outcome, whose
// error text is used as the failure message.
TEST(XmppOptions, TheServerIsAHostAndAPort) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
        std::uint16_t port;
    };
    const Case cases[] = {
        {"xmpp.example.org:5222", "xmpp.example.org", 5222},
        {"127.0.0.1:1", "127.0.0.1", 1},
        {"[::1]:5223", "::1", 5223},
        {"example.org:65535", "example.org", 65535},
        {"example.org", nullptr, 0},
        {"example.org:", nullptr, 0},
        {":5222", nullptr, 0},
        {"example.org:0", nullptr, 0},
        {"example.org:65536", nullptr, 0},
        {"example.org:52x", nullptr, 0},
        {"::1:5222", nullptr, 0},
        {"[::1]5222", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XmppAccountOptions account;
        const Outcome parsed = parseXmppServer(c.text, account);
        EXPECT_EQ(parsed.ok(), c.host != nullptr) << parsed.error();
        // Host and port are compared for accepted rows alone, so the 0 in a refused row is a
        // filler.
        if (c.host != nullptr) {
            EXPECT_EQ(account.host, c.host);
            EXPECT_EQ(account.port, c.port);
        }
    }
}

TEST(XmppOptions, TheSettingsFileGivesTheAccountOnlyWhereTheCommandLineGaveNone) {
    // One relative and one absolute path, so that both ways of resolving a path are seen below.
    const XmppAccountKeys keys{"me@example.org", "secret/password", "xmpp.example.org:5223", "/etc/ssl/our-ca.pem"};
    const std::filesystem::path folder = "/home/me/.config/quib";

    XmppAccountOptions fromFile;
    ASSERT_TRUE(takeSettingsAccount(fromFile, keys, folder).ok());
    EXPECT_EQ(fromFile.jid, "me@example.org");
    EXPECT_EQ(fromFile.passwordFile, "/home/me/.config/quib/secret/password") << "relative to the settings file";
    EXPECT_EQ(fromFile.host, "xmpp.example.org");
    EXPECT_EQ(fromFile.port, 5223);
    EXPECT_EQ(fromFile.caFile, "/etc/ssl/our-ca.pem");

    // An account on the command line is taken whole: nothing of the file's is mixed into it.
    XmppAccountOptions given;
    // Host and CA file stay empty here although keys has both; they must still be empty
    // afterwards.
    given.jid = "other@example.net";
    given.passwordFile = "other-password";
    ASSERT_TRUE(takeSettingsAccount(given, keys, folder).ok());
    EXPECT_EQ(given.jid, "other@example.net");
    EXPECT_EQ(given.passwordFile, "other-password");
    EXPECT_EQ(given.host, "");
    EXPECT_EQ(given.caFile, "");

    // The command line's server beside the file's account.
    XmppAccountOptions server;
    // A server without a jid does not count as an account. Port 15222 differs from the file's
    // 5223, so an overwritten port would show.
    server.host = "127.0.0.1";
    server.port = 15222;
    ASSERT_TRUE(takeSettingsAccount(server, keys, folder).ok());
    EXPECT_EQ(server.host, "127.0.0.1");
    EXPECT_EQ(server.port, 15222);

    XmppAccountOptions bad;
    XmppAccountKeys wrongServer = keys;
    wrongServer.server = "xmpp.example.org";
    const Outcome refused = takeSettingsAccount(bad, wrongServer, folder);
    ASSERT_FALSE(refused.ok());
    // rfind with start 0 can match at the very beginning only, so this tests a prefix: the message
    // must name the key and where it stands.
    EXPECT_EQ(refused.error().rfind("xmpp-server in the settings file: ", 0), 0U) << refused.error();

    XmppAccountOptions none;
    // Empty keys are a success that leaves no account, not an error.
    ASSERT_TRUE(takeSettingsAccount(none, XmppAccountKeys{}, folder).ok());
    EXPECT_FALSE(none.configured());
}

TEST(XmppOptions, TheChosenSessionNeedsTheWholeAccount) {
    // The same account grows through the checks, from empty to jid to jid with password file, so
    // their order matters.
    XmppAccountOptions account;
    EXPECT_TRUE(checkXmppAccount(account, MessengerChoice::Auto).ok()) << "auto without an account: no session";
    EXPECT_FALSE(checkXmppAccount(account, MessengerChoice::Xmpp).ok());
    account.jid = "me@example.org";
    EXPECT_FALSE(checkXmppAccount(account, MessengerChoice::Auto).ok()) << "an address without its password file";
    EXPECT_TRUE(checkXmppAccount(account, MessengerChoice::Builtin).ok());
    account.passwordFile = "password";
    EXPECT_TRUE(checkXmppAccount(account, MessengerChoice::Xmpp).ok());
}

}  // namespace
}  // namespace quib
