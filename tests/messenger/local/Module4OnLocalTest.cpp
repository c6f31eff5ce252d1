// Typing into the built-in messenger's own conversation windows, as start-up
// does with the greeting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messenger/Module4.h"
#include "messenger/local/LocalMessenger.h"
#include "tests/messenger/local/Recorder.h"

namespace quib::local {
namespace {

using testing::Recorder;
using namespace std::chrono_literals;

// Drives Module4 against a LocalMessenger holding the contacts Ann and Bob, and judges the outcome
// from three sides: the events an observer noted, the lines of the conversation, and what is left
// in the input box. The open helper empties the record, so a test's expected events begin after
// the window has opened. The messenger is given a wait function that only notes the duration,
// which lets the test of an unanswering window run without real delay.
class Module4OnLocalTest : public ::testing::Test {
protected:
    Module4OnLocalTest() {
        messenger.addContact(u"Ann");
        messenger.addContact(u"Bob");
        messenger.addObserver(&recorder);
    }
    // A failed assertion here leaves this helper only, not the test that called it. Taking the
    // events throws away the one for the opening itself.
    void open(const std::u16string& contact, const WindowLayout& layout = {}) {
        ASSERT_TRUE(messenger.openConversation(contact, layout).ok());
        recorder.take();
    }
    std::vector<ChatLine> conversation(const std::u16string& contact) const {
        const auto lines = messenger.conversation(contact);
        return {lines.begin(), lines.end()};
    }

    // The waits an unanswering window held typing up for; none is spent.
    std::vector<std::chrono::milliseconds> waits;
    // The order of these members matters: waits stands before the messenger whose callback fills
    // it, and module4 is built from the messenger, so it comes last.
    LocalMessenger messenger{u"Me", [this](std::chrono::milliseconds wait) { waits.push_back(wait); }};
    Recorder recorder;
    static constexpr std::chrono::milliseconds kWait = 20ms;
    Module4 module4{messenger, kWait};
};

TEST_F(Module4OnLocalTest, TheTextReplacesWhatTheUserHadTypedAndIsSent) {
    open(u"Ann");
    ASSERT_TRUE(messenger.setInputText(u"Ann", u"I was just about to").ok());
    std::u16string text = u"Hello I Am Quib";
    module4.SendChatText(text);
    // The first event is the user's own typing. The second carries the whole new text with nothing
    // of the old in front, so the box was replaced, not appended to.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"typed Ann: I was just about to", "typed Ann: Hello I Am Quib",
                                                         "said Ann: Hello I Am Quib"}));
    EXPECT_EQ(conversation(u"Ann"), (std::vector<ChatLine>{{Speaker::User, u"Hello I Am Quib"}}));
    EXPECT_EQ(messenger.inputText(u"Ann"), u"");
    EXPECT_EQ(text, u"Hello I Am Quib");
}

TEST_F(Module4OnLocalTest, WithNoWindowOpenNothingIsTyped) {
    std::u16string text = u"Hello";
    module4.SendChatText(text);
    module4.PressSendButton();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(conversation(u"Ann").empty());
}

TEST_F(Module4OnLocalTest, WithOneRichEditNothingIsTypedButTheButtonIsPressed) {
    // The input box is a plain edit control, so the second rich edit is missing.
    open(u"Ann", {.controls = {{"RichEdit20A", ControlRole::History},
                               {"Edit", ControlRole::InputBox},
                               {"Button", ControlRole::SendButton}}});
    ASSERT_TRUE(messenger.setInputText(u"Ann", u"my own words").ok());
    // Drops the event for the user's typing, so what remains to compare comes from SendChatText
    // alone.
    recorder.take();
    std::u16string text = u"Hello";
    module4.SendChatText(text);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"said Ann: my own words"}));
}

TEST_F(Module4OnLocalTest, WithoutAButtonTheTextIsTypedButNotSent) {
    open(u"Ann", {.controls = {{"RichEdit20A", ControlRole::History}, {"RichEdit20A", ControlRole::InputBox}}});
    std::u16string text = u"Hello";
    module4.SendChatText(text);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"typed Ann: Hello"}));
    // The unsent text stays in the box, while a successful send leaves the box empty.
    EXPECT_EQ(messenger.inputText(u"Ann"), u"Hello");
    EXPECT_TRUE(conversation(u"Ann").empty());
}

// Ann was added as a contact first but Bob's window is opened first, so the expected window
// follows the order of opening, not of the contact list.
TEST_F(Module4OnLocalTest, OnlyTheFirstOpenedWindowIsTypedIntoAndSent) {
    open(u"Bob");
    open(u"Ann");
    std::u16string text = u"Hello";
    module4.SendChatText(text);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"typed Bob: Hello", "said Bob: Hello"}));
    EXPECT_TRUE(conversation(u"Ann").empty());
}

TEST_F(Module4OnLocalTest, CharactersOutsideTheCodePageComeBackAsQuestionMarks) {
    open(u"Ann");
    // e-acute and the euro sign are in the code page; a CJK character and an emoji
    // (one character of two code units) are not.
    std::u16string text = u"caf\u00e9 \u20ac5 \u4e2d \U0001F600!";
    // SendChatText writes the replaced text back into its argument. The emoji's two code units
    // become one question mark, so the string can get shorter.
    module4.SendChatText(text);
    const std::u16string replaced = u"caf\u00e9 \u20ac5 ? ?!";
    EXPECT_EQ(text, replaced);
    EXPECT_EQ(conversation(u"Ann"), (std::vector<ChatLine>{{Speaker::User, replaced}}));
}

TEST_F(Module4OnLocalTest, AnUnansweringWindowDoesNotHoldTypingUp) {
    open(u"Ann");
    messenger.setAnswering(u"Ann", false);
    std::u16string text = u"Hello";
    // Three messages, each waiting its bound, then SendChatText returns.
    module4.SendChatText(text);
    EXPECT_EQ(waits, (std::vector{kWait, kWait, kWait}));
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(messenger.inputText(u"Ann"), u"");
    EXPECT_TRUE(conversation(u"Ann").empty());

    messenger.setAnswering(u"Ann", true);
    // The single line in the conversation shows that nothing of the first attempt was delivered
    // late, and the count of waits stays at three because an answering window costs none.
    module4.SendChatText(text);
    EXPECT_EQ(conversation(u"Ann"), (std::vector<ChatLine>{{Speaker::User, u"Hello"}}));
    EXPECT_EQ(waits.size(), 3u);
}

}  // namespace
}  // namespace quib::local
