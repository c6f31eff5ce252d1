// The console names a contact as the user reads it: a name that is not the
// user's own for the contact comes with the address beside it.
#include "console/ReportedClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "console/PlainText.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib::console {
namespace {

class Answering final : public TextReceivedHandler {
public:
    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession, std::shared_ptr<MessengerUser> /*pSourceUser*/,
                               const std::u16string& /*bstrMsgHeader*/, const std::u16string* /*bstrMsgText*/,
                               bool* /*pfEnableDefault*/) override {
        return pIMSession->sendText(u"", u"Hello ");
    }
};

TEST(ReportedClient, NamesTheContactWithTheAddressWhereTheNameIsNotTheUsers) {
    struct Case {
        const char* behaviour;
        std::u16string name;
        std::u16string address;
        bool ownName;
        std::string shown;
    };
    const Case cases[] = {
        {"the user's own name", u"Ann", u"ann@example.org", true, "Ann"},
        {"a nickname the contact chose", u"Ann", u"x@evil.test", false, "Ann (x@evil.test)"},
        {"the address's local part", u"ann", u"ann@evil.test", false, "ann (ann@evil.test)"},
        {"a name that is the address", u"x@evil.test", u"x@evil.test", false, "x@evil.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto inner = std::make_shared<fakes::FakeClient>();
        std::ostringstream out;
        PlainEvents plain(out);
        EventSink* sink = &plain;
        auto client = reportedClient(inner, sink);
        Answering answering;
        client->subscribe(&answering);
        auto user = std::make_shared<fakes::FakeUser>(c.name);
        user->contactAddress = c.address;
        user->ownName = c.ownName;
        const std::u16string text = u"hi";
        bool enableDefault = true;
        ASSERT_TRUE(inner->handler->MSN_OnTextReceived(std::make_shared<fakes::FakeSession>(), user, u"", &text,
                                                       &enableDefault)
                        .ok());
        EXPECT_EQ(out.str(), c.shown + "> hi\nQuib -> " + c.shown + ": Hello \n");
    }
}

}  // namespace
}  // namespace quib::console
