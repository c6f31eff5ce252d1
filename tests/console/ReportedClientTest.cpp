// The console names a contact as the user reads it: a name that is not the
// user's own for the contact comes with the address beside it. A client's
// incoming messages as the console hands them on: one longer than the console
// takes is dropped and said, and never reaches Quib; one at the bound goes
// through whole.
#include "console/ReportedClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/LineReader.h"
#include "console/PlainText.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib::console {
namespace {

// Replies on the session it is handed, from inside the callback, so one incoming message gives
// both lines a case expects: the contact's and Quib's answer.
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
        // Goes into the fake user. False calls for the address beside the name, except where the
        // name already is the address, as in the last row.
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
        // Subscribing through the wrapper is what fills inner->handler. The test then calls that
        // handler and not answering directly, so the message passes through the reporting code on
        // its way.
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

// Subscribed in Quib's place: whatever lands in texts got past the wrapper.
class Heard final : public TextReceivedHandler {
public:
    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession>, std::shared_ptr<MessengerUser>, const std::u16string&,
                               const std::u16string* text, bool*) override {
        // A null text is kept as an empty string, so the call still counts in texts.size().
        texts.push_back(text != nullptr ? *text : std::u16string());
        return Outcome::success();
    }
    std::vector<std::u16string> texts;
};

class Told final : public EventSink {
public:
    void nickname(const std::u16string&) override {}
    void status(StatusCode) override {}
    void typed(const std::u16string&, const std::u16string&) override {}
    void said(const std::u16string&, const std::u16string&) override {}
    void sent(const std::u16string&, const std::u16string&, const std::u16string&) override {}
    // Sizes are in UTF-16 units, the same measure as c.text.size(), and not in the UTF-8 bytes of
    // the bound.
    void contactSaid(const std::u16string&, const std::u16string& text) override { shownSizes.push_back(text.size()); }
    void skipped(const std::u16string&, HoldReason) override {}
    void muted(const std::u16string&, bool) override {}
    void logged(std::u16string_view) override {}
    void cleared() override {}
    void mood(std::int16_t, const std::optional<MoodPicture>&) override {}
    // The view is copied into a string of its own, so it can be checked after the call has
    // returned.
    void error(std::string_view message) override { errors.emplace_back(message); }
    void note(std::string_view) override {}
    std::vector<std::size_t> shownSizes;
    std::vector<std::string> errors;
};

// Repeats a whole string, since the emoji is two UTF-16 units and the string constructor that
// takes a count repeats just one. Zero times gives an empty string.
std::u16string repeated(std::u16string_view unit, std::size_t times) {
    std::u16string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

TEST(ReportedClient, AMessageLongerThanTheConsoleTakesIsDroppedAndSaid) {
    struct Case {
        const char* name;
        std::u16string text;
        bool taken;
    };
    // The rows follow this constant, but the expected error below spells out 1048576, so a new
    // bound needs that text changed too.
    const std::size_t most = kLongestLine;
    // With a bound of 1048576, 524288 two-byte letters fill it exactly and one more makes 1048578
    // bytes. The emoji row has 262145 of them, 1048580 bytes but just 524290 UTF-16 units, so a
    // check that counted units would let it through.
    const Case cases[] = {
        {"at the bound in ASCII", std::u16string(most, u'a'), true},
        {"one byte over", std::u16string(most + 1, u'a'), false},
        // Counted in UTF-8 bytes, as the bound of an input line: two bytes a letter.
        {"at the bound in two-byte letters", std::u16string(most / 2, u'\u00E9'), true},
        {"over in two-byte letters", std::u16string(most / 2 + 1, u'\u00E9'), false},
        {"over in four-byte letters", repeated(u"\U0001F600", most / 4 + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inner = std::make_shared<fakes::FakeClient>();
        Told told;
        EventSink* sink = &told;
        auto client = reportedClient(inner, sink);
        Heard heard;
        client->subscribe(&heard);
        // Stops here if the subscription did not reach the inner client, as the next call goes
        // through this pointer.
        ASSERT_NE(inner->handler, nullptr);
        std::u16string text = c.text;
        bool enableDefault = true;
        // Success is expected for the dropped rows as well: a drop is told to the sink, not
        // returned to the messenger as a failure.
        EXPECT_TRUE(inner->handler->MSN_OnTextReceived(std::make_shared<fakes::FakeSession>(),
                                                       std::make_shared<fakes::FakeUser>(u"Ann"), u"", &text,
                                                       &enableDefault));
        if (c.taken) {
            ASSERT_EQ(heard.texts.size(), 1U);
            EXPECT_EQ(heard.texts[0], c.text);
            // One entry of full length: the message is shown once and not cut.
            EXPECT_EQ(told.shownSizes, std::vector<std::size_t>{c.text.size()});
            EXPECT_TRUE(told.errors.empty());
        } else {
            EXPECT_TRUE(heard.texts.empty()) << "a message dropped never reaches Quib";
            EXPECT_TRUE(told.shownSizes.empty());
            ASSERT_EQ(told.errors.size(), 1U);
            // Searching backwards from position 0 can match at the start and nowhere else, so this
            // is a prefix test; what follows the prefix is left open.
            EXPECT_EQ(told.errors[0].rfind("a message from Ann was dropped: longer than 1048576 bytes", 0), 0U)
                << told.errors[0];
        }
    }
}

}  // namespace
}  // namespace quib::console
