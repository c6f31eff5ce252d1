/*
 * Plays a messenger's windows over the conversations of a purple client and checks what reaches
 * the client. A sender finds a conversation window, puts text into its second rich edit with
 * WM_SETTEXT and presses its button with WM_KEYDOWN followed by WM_KEYUP, and the key up does the
 * sending. The tests do this through Module4 or by hand, changing the shared FakePurpleService
 * between the steps to close conversations, sign accounts off or make calls fail. Results are read
 * from the fake's sent list, from the message answers and from the observer's two lists.
 */
#include "messenger/purple/PurpleWindows.h"

#include <gtest/gtest.h>

#include <bit>

#include "messenger/Module4.h"
#include "tests/fakes/FakePurpleService.h"

namespace quib {
namespace {

using fakes::FakePurpleService;
using namespace std::chrono_literals;

// The fixture is its own observer. The base is private, so the conversion of this in setObserver
// works because it is done inside the class.
class PurpleWindowsTest : public ::testing::Test, private PurpleWindows::Observer {
protected:
    PurpleWindowsTest() {
        // Account 1 is signed in and account 2 is the offline IRC account. Both starting
        // conversations belong to account 1, and ann's, number 7, is the one found when a test
        // changes nothing.
        fake->accounts = {{1, u"me@localhost/finch", u"Me"}, {2, u"me@127.0.0.1", u"", false, true, u"prpl-irc"}};
        fake->conversations = {{7, 1, u"ann@localhost", u"Ann"}, {9, 1, u"bob@localhost", u"Bob"}};
        windows.setObserver(this);
    }

    // The message parameter is an integer, as in Win32, so a text travels as the bits of its
    // pointer. The tests pass string literals, which outlive the call.
    std::intptr_t text(const char* ansi) { return std::bit_cast<std::intptr_t>(ansi); }
    WindowHandle conversationWindow() { return windows.FindWindowA("imwindowclass", nullptr); }
    // An empty after handle starts at the first child; otherwise the search goes on behind the
    // given child, which is how a second control of the same class is reached.
    WindowHandle child(WindowHandle parent, WindowHandle after, const char* cls) {
        return windows.FindWindowExA(parent, after, cls, nullptr);
    }
    // The inner search finds the first rich edit, the history, and the outer one goes on from
    // there to the second, the input box.
    WindowHandle inputBox(WindowHandle parent) {
        return child(parent, child(parent, {}, "richedit20a"), "richedit20a");
    }
    // Expects both halves to be handled, so it suits an open conversation on a signed-in account.
    // Tests of a button that has gone send the two messages themselves.
    void press(WindowHandle button) {
        EXPECT_EQ(windows.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, 1000ms), MessageAnswer::Handled);
        EXPECT_EQ(windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 1000ms), MessageAnswer::Handled);
    }
    std::vector<FakePurpleService::Sent> sentTo(PurpleId conversation) {
        std::vector<FakePurpleService::Sent> to;
        for (const auto& s : fake->sent)
            if (s.conversation == conversation) to.push_back(s);
        return to;
    }

    // Declared before windows because members are initialised in this order and windows is built
    // from it. The tests keep their share so that they can change the client while windows is
    // using it.
    std::shared_ptr<FakePurpleService> fake = std::make_shared<FakePurpleService>();
    PurpleWindows windows{fake};
    // The first text of a pair is the conversation's title, such as Ann, and not the account name
    // ann@localhost.
    std::vector<std::pair<std::u16string, std::u16string>> typedSeen, saidSeen;

private:
    void typed(const std::u16string& conversation, const std::u16string& t) override {
        typedSeen.emplace_back(conversation, t);
    }
    void said(const std::u16string& conversation, const std::u16string& t) override {
        saidSeen.emplace_back(conversation, t);
    }
};

TEST_F(PurpleWindowsTest, TheGreetingGoesIntoTheFirstOpenConversationOnly) {
    Module4 module4(windows);
    std::u16string hello = u"Hello I Am Quib, An Msn Messenger Assistant";
    module4.SendChatText(hello);
    std::u16string quoted = u"caf\u00e9 <Quib> & \u263a";
    module4.SendChatText(quoted);
    // SendChatText changes the caller's string: the e with its accent survives the code page, the
    // smiling face becomes a question mark.
    EXPECT_EQ(quoted, u"caf\u00e9 <Quib> & ?") << "the code page's replacement, as on any messenger";

    ASSERT_EQ(sentTo(7).size(), 2u);
    EXPECT_EQ(sentTo(7)[0].html, hello);
    // Escaping is done for the client alone; the observer below gets the same text with its < and
    // & as typed.
    EXPECT_EQ(sentTo(7)[1].html, u"caf\u00e9 &lt;Quib&gt; &amp; ?");
    EXPECT_TRUE(sentTo(9).empty());
    // By now quoted holds the question mark, so this compares with the text after its conversion.
    EXPECT_EQ(saidSeen, (std::vector<std::pair<std::u16string, std::u16string>>{{u"Ann", hello}, {u"Ann", quoted}}));
    EXPECT_EQ(typedSeen, saidSeen);
}

TEST_F(PurpleWindowsTest, TheGreetingGoesIntoTheConversationInFront) {
    using Conversation = FakePurpleService::Conversation;
    // ann and bob on the signed-in XMPP account, carl on the IRC account that is offline, Zed whispering
    // from a chat room the XMPP account is in.
    const Conversation ann{7, 1, u"ann@localhost", u"Ann"};
    const Conversation bob{9, 1, u"bob@localhost", u"Bob"};
    const Conversation carl{5, 2, u"carl", u"carl"};
    const Conversation zed{11, 1, u"lounge@conference.localhost/Zed", u"Zed"};
    // Takes the conversation by value, so the constants above stay as they are for the other rows.
    const auto with = [](Conversation c, bool focused, PurpleId lastMessage) {
        c.focused = focused;
        c.lastMessage = lastMessage;
        return c;
    };
    // The part of Zed's name before the slash is this room on the same account, which sets a
    // whisper apart from a contact whose name carries a resource.
    fake->rooms = {{60, 1, u"lounge@conference.localhost"}};
    struct Case {
        const char* behaviour;
        std::vector<Conversation> open;  // in the client's order, the newest opened first
        PurpleId greeted;                // 0: none
    };
    // The order of choice is the conversation in front if its account is signed in, then the
    // newest message outside whispers, then the first in the list. In the seventh row Zed's 300 is
    // passed over as a whisper and bob's 200 beats ann's 100, so conversation 9 is greeted. A
    // whisper is greeted when it is in front, as in the fifth row.
    const Case cases[] = {
        {"only an offline account's conversation", {carl}, 0},
        {"an offline account's conversation first", {carl, ann}, 7},
        {"the one in front, though another was opened later", {bob, with(ann, true, 0)}, 7},
        {"a whisper opened later is not in front", {zed, with(ann, true, 0)}, 7},
        {"a whisper in front", {ann, with(zed, true, 0)}, 11},
        {"an offline account's conversation in front", {with(carl, true, 0), ann}, 7},
        {"none in front: the newest message, never a whisper",
         {with(zed, false, 300), with(bob, false, 200), with(ann, false, 100)}, 9},
        {"none in front and no messages: the newest opened", {bob, ann}, 9},
        {"none in front: only a whisper", {zed}, 0},
    };
    for (const Case& c : cases) {
        fake->conversations = c.open;
        // The rows share one fixture, so what the row before has left must go or the counts below
        // would add up.
        fake->sent.clear();
        typedSeen.clear();
        saidSeen.clear();
        Module4 module4(windows);
        std::u16string hello = u"Hello";
        module4.SendChatText(hello);
        if (c.greeted == 0) {
            EXPECT_FALSE(conversationWindow()) << c.behaviour;
            EXPECT_TRUE(fake->sent.empty()) << c.behaviour;
            EXPECT_TRUE(typedSeen.empty()) << c.behaviour;
            EXPECT_TRUE(saidSeen.empty()) << c.behaviour;
        } else {
            // An assertion and not an expectation, because the next line reads the first element.
            ASSERT_EQ(fake->sent.size(), 1u) << c.behaviour;
            EXPECT_EQ(fake->sent[0].conversation, c.greeted) << c.behaviour;
            EXPECT_EQ(saidSeen.size(), 1u) << c.behaviour;
        }
    }
}

TEST_F(PurpleWindowsTest, AnAccountSignedOffBeforeTheButtonIsPressedSendsNothing) {
    const WindowHandle window = conversationWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(windows.SendMessageA(inputBox(window), WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::Handled);
    // Signing off leaves the window in place: its button is still found and takes the key down.
    // The account matters again at the key up, where the text would be sent, and that is what
    // answers NoWindow.
    fake->accounts[0].connected = false;
    const WindowHandle button = child(window, {}, "button");
    EXPECT_EQ(windows.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, 1000ms), MessageAnswer::Handled);
    EXPECT_EQ(windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 1000ms), MessageAnswer::NoWindow)
        << "the click cannot send";
    EXPECT_TRUE(fake->sent.empty());
    EXPECT_TRUE(saidSeen.empty());
}

TEST_F(PurpleWindowsTest, WithNoConversationOpenNothingIsFoundOrTyped) {
    fake->conversations.clear();
    Module4 module4(windows);
    std::u16string hello = u"Hello";
    module4.SendChatText(hello);
    EXPECT_FALSE(conversationWindow());
    EXPECT_TRUE(fake->sent.empty());
    EXPECT_TRUE(typedSeen.empty());
}

TEST_F(PurpleWindowsTest, AConversationHasTwoRichEditsAndThenAButton) {
    const WindowHandle frame = conversationWindow();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(windows.FindWindowA("button", nullptr)) << "no top-level window of another class";
    // Class names match in any case, as this spelling and the lower-case one in conversationWindow
    // show. The second argument narrows the search to a title.
    EXPECT_EQ(windows.FindWindowA("IMWindowClass", "Ann"), frame) << "by title";
    EXPECT_FALSE(windows.FindWindowA("IMWindowClass", "Carl"));

    const WindowHandle history = child(frame, {}, "RICHEDIT20A");
    const WindowHandle input = child(frame, history, "richedit20a");
    ASSERT_TRUE(history);
    ASSERT_TRUE(input);
    EXPECT_NE(history, input);
    // The children stand in the order history, input, button, and a search never turns back to the
    // start, so nothing of this class follows the input.
    EXPECT_FALSE(child(frame, input, "richedit20a")) << "no third rich edit";
    const WindowHandle button = child(frame, {}, "Button");
    ASSERT_TRUE(button);
    // A search from the history passes over the input box, which is of another class, and ends at
    // the same button as a search from the start.
    EXPECT_EQ(child(frame, history, "button"), button);
    EXPECT_FALSE(child(frame, button, "button"));
    EXPECT_EQ(windows.FindWindowExA(frame, {}, "button", "Send"), button);
    EXPECT_FALSE(child(history, {}, "button")) << "the parts have no children";

    // A child of one conversation is no place to start among another's.
    const WindowHandle other = windows.FindWindowA("imwindowclass", "Bob");
    ASSERT_TRUE(other);
    // The history belongs to Ann's window. Were the handle taken as a mere position, Bob's input
    // box would be found here.
    EXPECT_FALSE(child(other, history, "richedit20a"));
}

TEST_F(PurpleWindowsTest, TheButtonSendsWhatTheInputBoxHoldsLast) {
    const WindowHandle frame = conversationWindow();
    const WindowHandle input = inputBox(frame);
    const WindowHandle button = child(frame, {}, "button");
    // WM_SETTEXT replaces the content and does not add to it, so the draft must not show up in
    // what is sent.
    EXPECT_EQ(windows.SendMessageA(input, WM_SETTEXT, 0, text("draft"), 1000ms), MessageAnswer::Handled);
    EXPECT_EQ(windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::Handled);
    press(button);
    press(button);  // the box is empty after sending
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0].html, u"Hello");
}

TEST_F(PurpleWindowsTest, OnlyASpaceKeyGoingDownAndUpOnTheButtonSends) {
    const WindowHandle frame = conversationWindow();
    const WindowHandle button = child(frame, {}, "button");
    const WindowHandle otherButton = child(windows.FindWindowA("imwindowclass", "Bob"), {}, "button");
    const auto type = [&] { (void)windows.SendMessageA(inputBox(frame), WM_SETTEXT, 0, text("Hello"), 1000ms); };

    // The box is filled first, so that an empty box cannot be the reason for sending nothing. Then
    // come a key up without a key down, a key down on Bob's button with the key up on this one, a
    // different key, and a text set on the button.
    type();
    (void)windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 1000ms);
    (void)windows.SendMessageA(otherButton, WM_KEYDOWN, VK_SPACE, 0, 1000ms);
    (void)windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 1000ms);
    (void)windows.SendMessageA(button, WM_KEYDOWN, 0x0D, 0, 1000ms);
    (void)windows.SendMessageA(button, WM_KEYUP, 0x0D, 0, 1000ms);
    (void)windows.SendMessageA(button, WM_SETTEXT, 0, text("x"), 1000ms);
    EXPECT_TRUE(fake->sent.empty());

    // The attempts above have neither emptied the box nor spoiled the button, so one proper press
    // sends the text once.
    press(button);
    EXPECT_EQ(fake->sent.size(), 1u);
}

TEST_F(PurpleWindowsTest, AClosedConversationIsNoWindow) {
    const WindowHandle frame = conversationWindow();
    const WindowHandle input = inputBox(frame);
    const WindowHandle button = child(frame, {}, "button");
    (void)windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms);
    (void)windows.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, 1000ms);
    // Closes Ann's conversation, the first in the list, between key down and key up. The handles
    // taken earlier must then answer NoWindow, the same as the empty handle does below.
    fake->conversations.erase(fake->conversations.begin());
    EXPECT_EQ(windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 1000ms), MessageAnswer::NoWindow);
    EXPECT_EQ(windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::NoWindow);
    EXPECT_EQ(windows.SendMessageA({}, WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::NoWindow);
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(PurpleWindowsTest, AWindowFromBeforeARestartOfTheClientIsNoWindow) {
    const WindowHandle frame = conversationWindow();
    const WindowHandle input = inputBox(frame);
    const WindowHandle button = child(frame, {}, "button");
    (void)windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms);
    fake->restart(0);  // the same conversation numbers, now another client's
    // Conversation 7 exists again after the restart, so comparing its number alone would accept
    // the old handle. A handle has to be tied to the run of the client it came from.
    EXPECT_FALSE(child(frame, {}, "button"));
    EXPECT_EQ(windows.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, 1000ms), MessageAnswer::NoWindow);
    EXPECT_EQ(windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 1000ms), MessageAnswer::NoWindow);

    // What was typed before the restart is gone with it.
    const WindowHandle again = conversationWindow();
    // The press is handled, so this is a live button; nothing goes out because the new client's
    // box starts empty.
    press(child(again, {}, "button"));
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(PurpleWindowsTest, AClientThatDoesNotAnswerTimesTheMessageOutAndTheUserIsTold) {
    std::vector<std::string> notices;
    // The callback holds notices by reference, so it must not run after this test's body has
    // ended, although windows lives on a little longer.
    windows.setNotice([&](const std::string& notice) { notices.push_back(notice); });
    const WindowHandle frame = conversationWindow();
    const WindowHandle input = inputBox(frame);
    // The call fails throughout this test, and isAnswering decides how that is reported: a silent
    // client gives TimedOut and one notice, while a client that answers with a refusal gives
    // NoWindow and no further notice.
    fake->failing = {"PurpleGetIms"};
    fake->isAnswering = false;
    EXPECT_EQ(windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::TimedOut);
    EXPECT_EQ(windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::TimedOut);
    ASSERT_EQ(notices.size(), 1u) << "once, for a greeting of two lines and many messages";
    EXPECT_NE(notices[0].find("The greeting could not be typed: PurpleGetIms refused"), std::string::npos)
        << notices[0];
    fake->isAnswering = true;
    EXPECT_EQ(windows.SendMessageA(input, WM_SETTEXT, 0, text("Hello"), 1000ms), MessageAnswer::NoWindow)
        << "refused, not late";
    EXPECT_EQ(notices.size(), 1u) << "a window that is not there is nothing to tell";
}

TEST_F(PurpleWindowsTest, AGreetingCutShortByTheStartUpBoundIsTold) {
    std::vector<std::string> notices;
    windows.setNotice([&](const std::string& notice) { notices.push_back(notice); });
    // Past the bound every call fails at once, with the client there and answering.
    fake->isPastStartUp = true;
    fake->failing = {"PurpleGetIms"};
    Module4 module4(windows);
    std::u16string hello = u"Hello";
    module4.SendChatText(hello);
    EXPECT_TRUE(fake->sent.empty());
    // SendChatText comes back as usual here, so the notice is what tells the user that the
    // greeting is lost.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("The greeting could not be typed"), std::string::npos) << notices[0];
}

TEST_F(PurpleWindowsTest, EachCallWaitsNoLongerThanTheMessagesWait) {
    const WindowHandle frame = conversationWindow();
    const WindowHandle button = child(frame, {}, "button");
    (void)windows.SendMessageA(inputBox(frame), WM_SETTEXT, 0, text("Hello"), 1000ms);
    // Forgets the calls made while finding the box and typing, which ran with a wait of 1000 ms.
    fake->timeoutsSeen.clear();
    (void)windows.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, 300ms);
    (void)windows.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, 300ms);
    ASSERT_EQ(fake->sent.size(), 1u);
    // The loop below would pass on an empty list without having checked anything.
    ASSERT_FALSE(fake->timeoutsSeen.empty());
    // The smaller of the two times counts: 300 ms against the client's 2000 gives 300, and 5000
    // against 2000 further down gives 2000. The client's own value has to be put back after the
    // call.
    for (const auto seen : fake->timeoutsSeen) EXPECT_EQ(seen, 300ms);
    EXPECT_EQ(fake->timeout, 2000ms) << "the client's own timeout afterwards";

    // A longer wait than the client's timeout does not lengthen it.
    fake->timeoutsSeen.clear();
    (void)windows.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, 5000ms);
    for (const auto seen : fake->timeoutsSeen) EXPECT_EQ(seen, 2000ms);
}

}  // namespace
}  // namespace quib
