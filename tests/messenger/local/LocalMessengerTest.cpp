#include "messenger/local/LocalMessenger.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messenger/local/LocalMessengerFactory.h"
#include "tests/messenger/local/Recorder.h"

namespace quib::local {
namespace {

using testing::Recorder;
using namespace std::chrono_literals;

// Packs a text pointer into the integer that WM_SETTEXT carries as lParam. The text must live
// until the call returns, which string literals do.
std::intptr_t ansi(const char* text) { return std::bit_cast<std::intptr_t>(text); }

// Each test starts with Ann as a known contact but with no window open. Adding a contact records
// nothing, so the recorder starts out empty too.
class LocalMessengerTest : public ::testing::Test {
protected:
    LocalMessengerTest() {
        messenger.addObserver(&recorder);
        messenger.addContact(u"Ann");
    }
    // Opens a window and drops the events of doing so, leaving later checks with only what the
    // test itself causes. Anything recorded before the call is dropped as well, so take it first
    // if it matters. Adding a contact who is already known is harmless.
    WindowHandle open(const std::u16string& contact, const WindowLayout& layout = {}) {
        messenger.addContact(contact);
        auto opened = messenger.openConversation(contact, layout);
        // This has to be an EXPECT, since a fatal assertion cannot be used in a function that
        // returns a value. The error is read only when the check fails.
        EXPECT_TRUE(opened.ok()) << opened.error();
        recorder.take();
        return opened.ok() ? opened.value() : WindowHandle{};
    }
    WindowHandle child(WindowHandle parent, WindowHandle after, const char* className) {
        return messenger.FindWindowExA(parent, after, className, nullptr);
    }

    // Every wait an unanswering window held its sender for, in order; none is spent.
    std::vector<std::chrono::milliseconds> waits;
    // The callback replaces the real sleep, so timeouts are noted in waits and cost the tests no
    // time. waits is declared first and therefore outlives the messenger that writes to it.
    LocalMessenger messenger{u"Me", [this](std::chrono::milliseconds wait) { waits.push_back(wait); }};
    Recorder recorder;
};

TEST_F(LocalMessengerTest, ClassNamesMatchWithoutRegardToCase) {
    const WindowHandle conversation = open(u"Ann");
    for (const char* name : {"IMWindowClass", "imwindowclass", "IMWINDOWCLASS", "iMwInDoWcLaSs"})
        EXPECT_EQ(messenger.FindWindowA(name, nullptr), conversation) << name;
    // A prefix, a trailing space and an empty name do not match, so the whole name counts and
    // empty is not the same as null. The rich edit exists, but only as a child, and this search
    // covers top-level windows.
    for (const char* name : {"imwindow", "imwindowclass ", "", "RichEdit20A"})
        EXPECT_FALSE(messenger.FindWindowA(name, nullptr)) << name;
    const WindowHandle history = child(conversation, {}, "RICHEDIT20A");
    EXPECT_TRUE(history);
    EXPECT_EQ(child(conversation, {}, "richedit20a"), history);
    EXPECT_TRUE(child(conversation, {}, "bUtToN"));
    // The title takes part in the search too, equally without regard to case.
    EXPECT_EQ(messenger.FindWindowA(nullptr, "ann - conversation"), conversation);
    // Class and title must both match: the class is right here, but no window has Bob's title.
    EXPECT_FALSE(messenger.FindWindowA("imwindowclass", "Bob - Conversation"));
}

TEST_F(LocalMessengerTest, ChildrenAreWalkedInWindowOrderAfterTheGivenChild) {
    const WindowHandle conversation = open(u"Ann");
    const WindowHandle history = child(conversation, {}, "richedit20a");
    // Passing the history as the child to start after is what reaches the second rich edit, since
    // both share one class name.
    const WindowHandle input = child(conversation, history, "richedit20a");
    const WindowHandle button = child(conversation, {}, "button");
    ASSERT_TRUE(history && input && button);
    EXPECT_NE(history, input);
    EXPECT_FALSE(child(conversation, input, "richedit20a"));
    EXPECT_FALSE(child(conversation, button, "button"));
    // Any class: the three children in order, then none.
    EXPECT_EQ(child(conversation, {}, nullptr), history);
    EXPECT_EQ(child(conversation, history, nullptr), input);
    EXPECT_EQ(child(conversation, input, nullptr), button);
    EXPECT_FALSE(child(conversation, button, nullptr));
    // A child of another window, or a window that is not a parent, finds nothing.
    const WindowHandle other = open(u"Bob");
    // The history belongs to Ann's window, so it is no valid starting point among Bob's children,
    // even though Bob's window has rich edits of its own.
    EXPECT_FALSE(child(other, history, "richedit20a"));
    EXPECT_FALSE(child(history, {}, nullptr));
    EXPECT_FALSE(child(WindowHandle{987654}, {}, nullptr));
    // A null parent walks the top-level windows.
    EXPECT_EQ(child({}, {}, "imwindowclass"), conversation);
    // Top-level windows are walked in the order they were opened, so Bob's follows Ann's.
    EXPECT_EQ(child({}, conversation, "imwindowclass"), other);
}

TEST_F(LocalMessengerTest, SetTextReplacesTheInputBoxAndOnlyIt) {
    const WindowHandle conversation = open(u"Ann");
    const WindowHandle history = child(conversation, {}, "richedit20a");
    const WindowHandle input = child(conversation, history, "richedit20a");
    ASSERT_TRUE(messenger.setInputText(u"Ann", u"half a sentence").ok());
    EXPECT_EQ(messenger.SendMessageA(input, WM_SETTEXT, 0, ansi("Hi"), 1s), MessageAnswer::Handled);
    EXPECT_EQ(messenger.inputText(u"Ann"), u"Hi");
    // A null text pointer is accepted and empties the box, and observers hear of it as typing an
    // empty text.
    EXPECT_EQ(messenger.SendMessageA(input, WM_SETTEXT, 0, 0, 1s), MessageAnswer::Handled);
    EXPECT_EQ(messenger.inputText(u"Ann"), u"");
    // The history and the window itself are not the input box.
    EXPECT_EQ(messenger.SendMessageA(history, WM_SETTEXT, 0, ansi("elsewhere"), 1s), MessageAnswer::Handled);
    EXPECT_EQ(messenger.SendMessageA(conversation, WM_SETTEXT, 0, ansi("Renamed"), 1s), MessageAnswer::Handled);
    EXPECT_EQ(messenger.inputText(u"Ann"), u"");
    EXPECT_EQ(messenger.FindWindowA(nullptr, "renamed"), conversation);
    // Text set directly and text set by message are reported alike, and the writes to the history
    // and the title are not reported.
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"typed Ann: half a sentence", "typed Ann: Hi", "typed Ann: "}));
    EXPECT_TRUE(messenger.conversation(u"Ann").empty());
}

// A send needs a space key-up that follows a space key-down on the button. Either half alone, or a
// pair with another key in it, leaves the draft in the box and the conversation empty.
TEST_F(LocalMessengerTest, OnlySpaceDownThenUpOnTheButtonSends) {
    struct Keys {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> messages;
        bool sends;
    };
    constexpr std::uintptr_t kReturn = 0x0D;
    const std::vector<Keys> cases = {
        {"space down and up", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, true},
        {"space up alone", {{WM_KEYUP, VK_SPACE}}, false},
        {"space down alone", {{WM_KEYDOWN, VK_SPACE}}, false},
        {"return down and up", {{WM_KEYDOWN, kReturn}, {WM_KEYUP, kReturn}}, false},
        {"space down, return up", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, kReturn}}, false},
    };
    for (const Keys& keys : cases) {
        // A new messenger for each case keeps a key left down by one case, such as "space down
        // alone", from completing the press in a later one.
        LocalMessenger fresh;
        Recorder seen;
        fresh.addContact(u"Ann");
        const WindowHandle conversation = fresh.openConversation(u"Ann").value();
        // Registered only after the window is open, so the opening is not among the events seen.
        fresh.addObserver(&seen);
        ASSERT_TRUE(fresh.setInputText(u"Ann", u"see you").ok());
        const WindowHandle button = fresh.FindWindowExA(conversation, {}, "button", nullptr);
        for (const auto& [message, key] : keys.messages)
            EXPECT_EQ(fresh.SendMessageA(button, message, key, 0, 1s), MessageAnswer::Handled) << keys.name;
        if (keys.sends) {
            // Sending empties the input box without a second "typed" event, so the two lines are
            // the complete record.
            EXPECT_EQ(seen.take(), (std::vector<std::string>{"typed Ann: see you", "said Ann: see you"})) << keys.name;
            EXPECT_EQ(fresh.inputText(u"Ann"), u"") << keys.name;
            ASSERT_EQ(fresh.conversation(u"Ann").size(), 1U) << keys.name;
            EXPECT_EQ(fresh.conversation(u"Ann")[0], (ChatLine{Speaker::User, u"see you"})) << keys.name;
        } else {
            EXPECT_EQ(seen.take(), (std::vector<std::string>{"typed Ann: see you"})) << keys.name;
            EXPECT_EQ(fresh.inputText(u"Ann"), u"see you") << keys.name;
            EXPECT_TRUE(fresh.conversation(u"Ann").empty()) << keys.name;
        }
    }
}

// Pressing send on an empty box succeeds but is a no-op: no event is raised and no blank line
// enters the conversation.
TEST_F(LocalMessengerTest, AnEmptyInputBoxSendsNothing) {
    open(u"Ann");
    ASSERT_TRUE(messenger.pressSend(u"Ann").ok());
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(messenger.conversation(u"Ann").empty());
}

TEST_F(LocalMessengerTest, TheFirstOpenedWindowIsFoundFirstAndClosedWindowsAreGone) {
    const WindowHandle ann = open(u"Ann");
    const WindowHandle bob = open(u"Bob");
    EXPECT_EQ(messenger.FindWindowA("imwindowclass", nullptr), ann);
    // Opening Ann's again gives the same window, still the first.
    EXPECT_EQ(messenger.openConversation(u"Ann").value(), ann);
    EXPECT_EQ(messenger.FindWindowA("imwindowclass", nullptr), ann);

    // The input box's handle must be fetched while the window is open, so that the test can show
    // it going stale together with its parent.
    const WindowHandle annInput = child(ann, child(ann, {}, "richedit20a"), "richedit20a");
    messenger.closeConversation(u"Ann");
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"closed Ann"}));
    EXPECT_EQ(messenger.FindWindowA("imwindowclass", nullptr), bob);
    EXPECT_FALSE(messenger.conversationWindow(u"Ann"));
    // The closed window, its child and the null handle all give NoWindow, an answer distinct from
    // the TimedOut of a window that exists but does not respond.
    EXPECT_EQ(messenger.SendMessageA(ann, WM_SETTEXT, 0, ansi("x"), 1s), MessageAnswer::NoWindow);
    EXPECT_EQ(messenger.SendMessageA(annInput, WM_SETTEXT, 0, ansi("x"), 1s), MessageAnswer::NoWindow);
    EXPECT_EQ(messenger.SendMessageA({}, WM_SETTEXT, 0, ansi("x"), 1s), MessageAnswer::NoWindow);
    // Calls by contact name need an open window as well: Ann is still a contact, yet both fail
    // once her window is closed.
    EXPECT_FALSE(messenger.setInputText(u"Ann", u"x").ok());
    EXPECT_FALSE(messenger.pressSend(u"Ann").ok());

    // Reopened, it comes after Bob's and has handles of its own.
    const WindowHandle again = open(u"Ann");
    // The old handle is not given to the new window, so a sender still holding it cannot reach the
    // reopened conversation by mistake.
    EXPECT_NE(again, ann);
    EXPECT_EQ(messenger.FindWindowA("imwindowclass", nullptr), bob);
    // Opening a conversation does not create the contact, which is why the open() helper adds it
    // first.
    EXPECT_FALSE(messenger.openConversation(u"Nobody").ok());
}

// A window that does not answer can still be found, but each message to it or its children uses up
// the sender's wait and then reports TimedOut. The draft stays as it was and observers hear
// nothing.
TEST_F(LocalMessengerTest, AnUnansweringWindowTimesOutAndChangesNothing) {
    const WindowHandle conversation = open(u"Ann");
    const WindowHandle input = child(conversation, child(conversation, {}, "richedit20a"), "richedit20a");
    const WindowHandle button = child(conversation, {}, "button");
    ASSERT_TRUE(messenger.setInputText(u"Ann", u"draft").ok());
    // Drops the "typed" event of the draft, so that the empty record further down covers only the
    // unanswered messages.
    recorder.take();
    messenger.setAnswering(u"Ann", false);
    constexpr auto kWait = 5ms;
    // Finding windows needs no answer from them.
    EXPECT_EQ(messenger.FindWindowA("imwindowclass", nullptr), conversation);
    EXPECT_EQ(messenger.SendMessageA(input, WM_SETTEXT, 0, ansi("Hi"), kWait), MessageAnswer::TimedOut);
    EXPECT_EQ(messenger.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, kWait), MessageAnswer::TimedOut);
    EXPECT_EQ(messenger.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, kWait), MessageAnswer::TimedOut);
    EXPECT_EQ(messenger.SendMessageA(conversation, WM_SETTEXT, 0, ansi("x"), 7ms), MessageAnswer::TimedOut);
    // A negative wait is raised to zero before the callback sees it: -3ms arrives as 0ms, the last
    // entry expected in waits.
    EXPECT_EQ(messenger.SendMessageA(input, WM_SETTEXT, 0, ansi("y"), -3ms), MessageAnswer::TimedOut);
    EXPECT_EQ(messenger.inputText(u"Ann"), u"draft");
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(waits, (std::vector{kWait, kWait, kWait, 7ms, 0ms}))
        << "each message waits its sender's bound, none below zero";

    messenger.setAnswering(u"Ann", true);
    EXPECT_EQ(messenger.SendMessageA(input, WM_SETTEXT, 0, ansi("Hi"), kWait), MessageAnswer::Handled);
    EXPECT_EQ(messenger.inputText(u"Ann"), u"Hi");
    EXPECT_EQ(waits.size(), 5u) << "an answering window keeps nobody waiting";
}

// Covers the default used when no wait callback is given, where the calling thread really sleeps.
// The wait is only 2ms to keep the test quick.
TEST(LocalMessengerWaiting, UnlessToldOtherwiseTheSenderSleepsItsWholeWaitOut) {
    LocalMessenger messenger;
    messenger.addContact(u"Ann");
    const auto opened = messenger.openConversation(u"Ann");
    ASSERT_TRUE(opened.ok());
    messenger.setAnswering(u"Ann", false);
    // Only a lower bound: a busy machine may sleep longer, never shorter.
    const auto before = std::chrono::steady_clock::now();
    // The message goes to the conversation window itself, for the wait applies whatever the
    // message and whichever of its windows is addressed.
    EXPECT_EQ(messenger.SendMessageA(opened.value(), WM_KEYDOWN, VK_SPACE, 0, 2ms), MessageAnswer::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 2ms);
}

// Replies to every text with "re: " and the text, as Quib's dispatcher would
// answer through the session and user it is given.
class Echo final : public TextReceivedHandler {
public:
    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> session, std::shared_ptr<MessengerUser> user,
                               const std::u16string& header, const std::u16string* text, bool*) override {
        ++calls;
        headers.push_back(header);
        auto name = user->userName();
        // A failed name lookup is noted as "?", so senders keeps one entry per call and stays in
        // step with headers.
        senders.push_back(name.ok() ? name.value() : u"?");
        // The reply is sent from inside the event, before the handler returns, so it is recorded
        // directly after the text it answers.
        sendOutcome = session->sendText(u"H", u"re: " + *text).ok();
        return Outcome::success();
    }
    int calls = 0;
    bool sendOutcome = false;
    std::vector<std::u16string> senders;
    std::vector<std::u16string> headers;
};

// Neither contact has a window open, so receiving and replying do not depend on one. Both texts go
// through the same handler, and the replies land with the right contact only because the event
// passes that contact's own session.
TEST_F(LocalMessengerTest, AContactsTextRaisesTheEventWithItsOwnSessionAndUser) {
    Echo echo;
    messenger.subscribe(&echo);
    messenger.addContact(u"Bob");
    ASSERT_TRUE(messenger.contactSends(u"Ann", u"hi").ok());
    ASSERT_TRUE(messenger.contactSends(u"Bob", u"yo").ok());
    EXPECT_EQ(echo.senders, (std::vector<std::u16string>{u"Ann", u"Bob"}));
    EXPECT_EQ(echo.headers[0], LocalMessenger::kIncomingHeader);
    // "answering" comes from the subscription. After it each incoming text precedes its reply, as
    // the text is reported before the handler is called.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"answering", "from Ann: hi", "sent Ann [1]: re: hi",
                                                         "from Bob: yo", "sent Bob [1]: re: yo"}));
    EXPECT_EQ(std::vector<ChatLine>(messenger.conversation(u"Ann").begin(), messenger.conversation(u"Ann").end()),
              (std::vector<ChatLine>{{Speaker::Contact, u"hi"}, {Speaker::Assistant, u"re: hi"}}));
    EXPECT_EQ(messenger.conversation(u"Bob").size(), 2U);
    // A known name keeps its session; an unknown one is refused.
    const auto session = messenger.session(u"Ann");
    // Adding Ann again must not replace her session, or those who hold the earlier pointer would
    // be cut off from her conversation.
    messenger.addContact(u"Ann");
    EXPECT_EQ(messenger.session(u"Ann"), session);
    EXPECT_FALSE(messenger.contactSends(u"Nobody", u"hi").ok());
    EXPECT_EQ(messenger.session(u"Nobody"), nullptr);
    EXPECT_EQ(echo.calls, 2);
    // Unsubscribed, the text still arrives but nobody answers.
    messenger.subscribe(nullptr);
    ASSERT_TRUE(messenger.contactSends(u"Ann", u"still there?").ok());
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"not answering", "from Ann: still there?"}));
}

// Five subscribe calls give two events. Clearing an absent handler and swapping one handler for
// another are silent, because whether anyone answers does not change.
TEST_F(LocalMessengerTest, ObserversHearOnlyWhenAnsweringStartsOrStops) {
    Echo first;
    Echo second;
    EXPECT_FALSE(messenger.answering());
    messenger.subscribe(nullptr);
    messenger.subscribe(&first);
    messenger.subscribe(&second);
    EXPECT_TRUE(messenger.answering());
    messenger.subscribe(nullptr);
    messenger.subscribe(nullptr);
    EXPECT_FALSE(messenger.answering());
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"answering", "not answering"}));
}

TEST_F(LocalMessengerTest, AConversationRemembersOnlyItsLatestLines) {
    const std::size_t kept = LocalMessenger::kHistoryLines;
    // Past the point where the oldest lines are dropped, and past a window's worth again.
    for (std::size_t n : {kept - 1, kept, 2 * kept + 7}) {
        LocalMessenger fresh;
        fresh.addContact(u"Ann");
        // The letters repeat every 26 texts, but neighbours always differ, so a history shifted by
        // one line at either end is noticed.
        const auto letter = [](std::size_t i) { return std::u16string(1, static_cast<char16_t>(u'a' + i % 26)); };
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(fresh.contactSends(u"Ann", letter(i)).ok());
        const auto lines = fresh.conversation(u"Ann");
        ASSERT_EQ(lines.size(), std::min(n, kept)) << n;
        EXPECT_EQ(lines.back().text, letter(n - 1)) << "the latest line is last";
        // The oldest line left is the one at n minus the number kept. If 10 lines were kept, 27
        // texts would leave those from index 17 to 26, and with n no larger than the limit the
        // index is 0.
        EXPECT_EQ(lines.front().text, letter(n - lines.size()));
    }
}

// Put together piece by piece: GCC 12 takes u"c" + a text for an overlapping copy when it optimises.
std::u16string crowdName(std::size_t i) {
    std::u16string name = u"c";
    name += fromUtf8(std::to_string(i));
    return name;
}

TEST(LocalMessengerContacts, QuietContactsAreForgottenUnlessSomethingStillShowsThem) {
    // Each case sets Ann apart, first of all contacts, then a crowd of new
    // contacts speaks once each: Ann is kept only when forgetting her could be seen.
    struct Case {
        const char* what;
        std::function<void(LocalMessenger&, std::shared_ptr<ImSession>&)> setUp;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"quiet since the start", [](LocalMessenger&, auto&) {}, false},
        {"window open", [](LocalMessenger& m, auto&) { (void)m.openConversation(u"Ann"); }, true},
        {"window not answering", [](LocalMessenger& m, auto&) { m.setAnswering(u"Ann", false); }, true},
        {"session held", [](LocalMessenger& m, auto& held) { held = m.session(u"Ann"); }, true},
    };
    const std::size_t crowd = 3 * LocalMessenger::kContactsKept;
    for (const Case& c : cases) {
        LocalMessenger messenger;
        messenger.addContact(u"Ann");
        ASSERT_TRUE(messenger.contactSends(u"Ann", u"hi").ok());
        std::shared_ptr<ImSession> held;
        c.setUp(messenger, held);
        for (std::size_t i = 0; i < crowd; ++i) {
            const std::u16string name = crowdName(i);
            messenger.addContact(name);
            ASSERT_TRUE(messenger.contactSends(name, u"yo").ok());
            if (i % 7 == 0) {  // heard from again
                ASSERT_TRUE(messenger.contactSends(u"c0", u"still here").ok());
            }
        }
        EXPECT_LE(messenger.contactCount(), 2 * LocalMessenger::kContactsKept) << c.what;
        EXPECT_EQ(messenger.hasContact(u"Ann"), c.kept) << c.what;
        EXPECT_EQ(messenger.conversation(u"Ann").size(), c.kept ? 1U : 0U) << c.what;
        EXPECT_TRUE(messenger.hasContact(u"c0")) << c.what << ": the first of the crowd keeps speaking";
        EXPECT_FALSE(messenger.hasContact(u"c1")) << c.what;
        const std::u16string latest = crowdName(crowd - 1);
        EXPECT_EQ(messenger.conversation(latest).size(), 1U) << c.what;
        if (held) {
            EXPECT_TRUE(held->sendText(u"H", u"still works").ok()) << c.what;
        }
        // A forgotten contact comes back as new and is answered in its own name.
        messenger.addContact(u"c1");
        ASSERT_NE(messenger.user(u"c1"), nullptr);
        EXPECT_EQ(messenger.user(u"c1")->userName().value(), u"c1") << c.what;
        EXPECT_TRUE(messenger.contactSends(u"c1", u"back").ok()) << c.what;
    }
}

TEST_F(LocalMessengerTest, NicknameAndStatusAreKeptAndTold) {
    // The name given to the constructor is the first nickname, and the status is Online without
    // being set.
    EXPECT_EQ(messenger.localNickname().value(), u"Me");
    EXPECT_EQ(messenger.status(), StatusCode::Online);
    ASSERT_TRUE(messenger.setNickname(u"Me [Quib Loaded]").ok());
    ASSERT_TRUE(messenger.setStatus(StatusCode::Away).ok());
    EXPECT_EQ(messenger.localNickname().value(), u"Me [Quib Loaded]");
    EXPECT_EQ(messenger.status(), StatusCode::Away);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"nickname Me [Quib Loaded]", "status 34"}));
}

// One operation is made to fail per round while all five are called, which shows that the switch
// affects only its own operation and that a failed call leaves the state as it was.
TEST_F(LocalMessengerTest, EachOperationFailsOnDemandAndAloneAndNothingChanges) {
    for (const Operation failing : kOperations) {
        const std::string name(operationName(failing));
        LocalMessenger fresh(u"Me");
        fresh.addContact(u"Ann");
        Recorder seen;
        fresh.addObserver(&seen);
        fresh.setFailing(failing, true);
        EXPECT_TRUE(fresh.failing(failing)) << name;

        const auto nickname = fresh.localNickname();
        const bool nicknameSet = fresh.setNickname(u"New").ok();
        const bool statusSet = fresh.setStatus(StatusCode::Away).ok();
        // Only asking for the name can fail here: the user object itself is handed out whichever
        // operation is switched to fail.
        const auto userName = fresh.user(u"Ann")->userName();
        const bool sent = fresh.session(u"Ann")->sendText(u"H", u"reply").ok();
        EXPECT_EQ(nickname.ok(), failing != Operation::LocalNickname) << name;
        EXPECT_EQ(nicknameSet, failing != Operation::SetNickname) << name;
        EXPECT_EQ(statusSet, failing != Operation::SetStatus) << name;
        EXPECT_EQ(userName.ok(), failing != Operation::UserName) << name;
        EXPECT_EQ(sent, failing != Operation::SendText) << name;
        // nickname() reads the stored value directly, so it can be checked even in the round where
        // localNickname fails.
        EXPECT_EQ(fresh.nickname(), nicknameSet ? u"New" : u"Me") << name;
        EXPECT_EQ(fresh.status(), statusSet ? StatusCode::Away : StatusCode::Online) << name;
        EXPECT_EQ(fresh.conversation(u"Ann").size(), sent ? 1U : 0U) << name;
        // Only the calls that change something tell the observers, and only when they work.
        EXPECT_EQ(seen.take().size(), std::size_t{nicknameSet} + std::size_t{statusSet} + std::size_t{sent}) << name;
        if (!userName.ok()) {
            EXPECT_NE(userName.error().find("userName"), std::string::npos);
        }

        fresh.setFailing(failing, false);
        EXPECT_FALSE(fresh.failing(failing)) << name;
        // Once the switch is off all five must work again, so a failure leaves nothing behind that
        // blocks later calls.
        EXPECT_TRUE(fresh.localNickname().ok() && fresh.setNickname(u"Again").ok() &&
                    fresh.setStatus(StatusCode::Online).ok() && fresh.user(u"Ann")->userName().ok() &&
                    fresh.session(u"Ann")->sendText(u"H", u"x").ok())
            << name;
    }
}

TEST(LocalMessengerOperations, NamesAreTheClientInterfacesOwn) {
    // The list must follow the order of kOperations, because the loop compares the two by index.
    const std::vector<std::string> names = {"localNickname", "setNickname", "setStatus", "sendText", "userName"};
    // An assertion that ends the test, since the loop would read past the end of kOperations if
    // that were shorter. It also fails when an operation is added without its name here.
    ASSERT_EQ(names.size(), kOperations.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(operationName(kOperations[i]), names[i]);
        EXPECT_EQ(operationNamed(names[i]), kOperations[i]);
    }
    // Lookup is exact, including case and trailing spaces, and gives no value for an unknown name.
    // "create" is not among these operations, as the factory has its own failure switch.
    for (const char* unknown : {"", "LocalNickname", "sendtext", "create", "userName "})
        EXPECT_FALSE(operationNamed(unknown).has_value()) << unknown;
}

// Holding a session or user does not keep the messenger alive. The objects remain valid through
// their shared pointers, but their calls report failure once the messenger has been destroyed.
TEST(LocalMessengerLifetime, HeldSessionsAndUsersFailOnceTheMessengerIsGone) {
    std::shared_ptr<ImSession> session;
    std::shared_ptr<MessengerUser> user;
    {
        LocalMessenger messenger;
        messenger.addContact(u"Ann");
        session = messenger.session(u"Ann");
        user = messenger.user(u"Ann");
        // Shows that the session works while the messenger exists, so the later failure can only
        // come from its destruction.
        EXPECT_TRUE(session->sendText(u"H", u"x").ok());
    }
    EXPECT_FALSE(session->sendText(u"H", u"x").ok());
    EXPECT_FALSE(user->userName().ok());
}

TEST(LocalMessengerFactoryTest, CreatesTheMessengerItselfUnlessMadeToFail) {
    auto messenger = std::make_shared<LocalMessenger>(u"Me");
    LocalMessengerFactory factory(messenger);
    auto created = factory.create();
    ASSERT_TRUE(created.ok());
    // Compares addresses to show that the very same object is handed out, not a copy. The cast is
    // there because a base class part may lie at another address than the whole object.
    EXPECT_EQ(created.value().get(), static_cast<MessengerClient*>(messenger.get()));
    factory.setFailing(true);
    EXPECT_FALSE(factory.create().ok());
    // The switch is not used up by one failed create: it holds until it is turned off, and the
    // factory then works as before.
    factory.setFailing(false);
    EXPECT_TRUE(factory.create().ok());
}

}  // namespace
}  // namespace quib::local
