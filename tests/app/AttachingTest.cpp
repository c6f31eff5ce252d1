/*
 * Table tests for the choice of a messenger kind and for the factory that wraps another one and
 * tells a stream where it attached. The first table also counts how often the bus is asked; the
 * second compares the client, the error and the text told. Counter, inner factory and stream are
 * made anew for each row, so no row depends on the one before.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/AttachingFactory.h"
#include "app/MessengerChoice.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

TEST(ChooseMessenger, TheBusIsAskedOnlyWhenTheChoiceIsLeftToIt) {
    struct Case {
        MessengerChoice choice;
        bool onBus;
        MessengerKind kind;
        // Exact number of calls to the bus question: 0 for an explicit choice, 1 for Auto, even
        // when an XMPP account is given.
        int asked;
        bool xmppAccount = false;
    };
    const Case cases[] = {
        {MessengerChoice::Builtin, true, MessengerKind::Builtin, 0},
        {MessengerChoice::Purple, false, MessengerKind::Purple, 0},
        {MessengerChoice::Auto, true, MessengerKind::Purple, 1},
        {MessengerChoice::Auto, false, MessengerKind::Builtin, 1},
        {MessengerChoice::Xmpp, true, MessengerKind::Xmpp, 0},
        // Pidgin or Finch running comes first, then an XMPP account given, then the built-in messenger.
        {MessengerChoice::Auto, true, MessengerKind::Purple, 1, true},
        {MessengerChoice::Auto, false, MessengerKind::Xmpp, 1, true},
        {MessengerChoice::Builtin, false, MessengerKind::Builtin, 0, true},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The comma operator counts the call and then gives the row's answer. For Auto with
        // nothing on the bus and an account given, that is one call and Xmpp.
        EXPECT_EQ(chooseMessenger(c.choice, [&] { return ++asked, c.onBus; }, c.xmppAccount), c.kind);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(AttachingFactory, SaysWhereQuibIsOnceAttachedAndHowToGoOnWhenPidginOrFinchFails) {
    struct Case {
        const char* name;
        MessengerKind kind;
        bool fails;
        bool notices;
        const char* error;   // what the failure says, none when attached
        const char* notice;  // what standard error is told
        const char* program = "quib";
    };
    const Case cases[] = {
        {"builtin attached", MessengerKind::Builtin, false, true, nullptr, "quib: attached to the built-in messenger\n"},
        {"purple attached", MessengerKind::Purple, false, true, nullptr, "quib: attached to Pidgin/Finch over D-Bus\n"},
        {"in the console's name", MessengerKind::Builtin, false, true, nullptr,
         "quib-console: attached to the built-in messenger\n", "quib-console"},
        {"attached, nowhere to tell", MessengerKind::Purple, false, false, nullptr, ""},
        {"xmpp signed in", MessengerKind::Xmpp, false, true, nullptr, "quib: signed in to XMPP with Quib's own session\n"},
        {"xmpp fails with its own reason", MessengerKind::Xmpp, true, true, "the messenger is not installed", ""},
        {"builtin fails as it is", MessengerKind::Builtin, true, true, "the messenger is not installed", ""},
        {"purple fails with a way on", MessengerKind::Purple, true, true,
         "the messenger is not installed (Pidgin or Finch must be running with an account enabled; or start with "
         "--messenger builtin)",
         ""},
    };
    for (const Case& c : cases) {
        fakes::FakeFactory inner;
        inner.fail = c.fails;
        std::ostringstream told;
        // A null stream means there is nowhere to tell; told then stays empty, which is what that
        // row expects.
        AttachingFactory attaching(inner, c.kind, c.notices ? &told : nullptr, c.program);
        const auto client = attaching.create();
        EXPECT_EQ(client.ok(), c.error == nullptr) << c.name;
        // EXPECT_EQ above does not end the test, so error() is read only when the result really is
        // a failure.
        if (c.error != nullptr && !client) {
            EXPECT_EQ(client.error(), c.error) << c.name;
        }
        if (client) {
            // The wrapper must hand on the inner factory's own client, not another one.
            EXPECT_EQ(client.value(), inner.client) << c.name;
        }
        // Failure rows expect an empty text here: the reason travels in the error and is not told
        // on the stream as well.
        EXPECT_EQ(told.str(), c.notice) << c.name;
    }
}

}  // namespace
}  // namespace quib
