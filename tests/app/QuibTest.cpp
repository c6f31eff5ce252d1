/*
 * Runs Quib without a messenger or a screen: fakes stand in for the client, the windows and the
 * canvas, and the tests look at what Quib sent, logged, drew and stored. Form_Load comes first in
 * each test, since it makes Quib the client's handler, and without a handler no message can
 * arrive. A message then goes from the fake client's handler through the gate and the reply table
 * to the session, the log and the mood. Watchers belong to a test's body while Quib belongs to the
 * fixture, so a test takes its watcher off again before it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Quib.h"
#include "messenger/MessageHeader.h"
#include "settings/SettingsReader.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

using fakes::FakeFactory;

constexpr std::u16string_view kSite = u"quib.example";

// Behaves as the toolkit's check box: unchecking a checked box raises Click again.
class ToolkitCheckBox final : public ClearBox {
public:
    // The box is marked unchecked before Click is raised. The nested Check1_Click asks for the
    // same again, finds nothing to do and returns; in the other order the two would call each
    // other without end.
    void setUnchecked() override {
        if (!checked) return;
        checked = false;
        ++nestedClicks;
        quib->Check1_Click(*this);
    }
    bool checked = true;
    int nestedClicks = 0;
    // To be set before the first click, as setUnchecked uses it without a check.
    Quib* quib = nullptr;
};

// Members are built in the order they are declared, and quib is handed the table, factory, windows
// and canvas, so it has to stay below them. It is also destroyed before them.
class QuibTest : public ::testing::Test {
protected:
    const ReplyTable table{kSite};
    FakeFactory factory;
    fakes::NoWindows windows;
    fakes::FakeCanvas canvas;
    Quib quib{table, kSite, factory, windows, canvas};
    // The client is there before Form_Load, so a test can choose the nickname that start-up will
    // read.
    fakes::FakeClient& client() { return *factory.client; }

    std::shared_ptr<fakes::FakeSession> lastSession;

    // Delivers one message as the client would, in a session of its own, so lastSession->sent
    // holds only the answers to the latest one. The handler's result is dropped; a test judges by
    // the effects. A missing handler fails the test but leaves only this function, not the test
    // that called it.
    void receive(const std::u16string& text, const std::u16string& from = u"Ann",
                 const std::u16string& address = {}) {
        lastSession = std::make_shared<fakes::FakeSession>();
        auto user = std::make_shared<fakes::FakeUser>(from);
        user->contactAddress = address;
        ASSERT_NE(client().handler, nullptr);
        (void)client().handler->MSN_OnTextReceived(lastSession, user, u"", &text, nullptr);
    }
};

struct Held {
    std::u16string from;
    HoldReason reason;
    bool operator==(const Held&) const = default;
};

// Keeps the holds in the order they came, so that a test can compare the whole list and notice one
// too many.
class RecordingHoldWatcher final : public HoldWatcher {
public:
    void held(const std::u16string& from, HoldReason reason) override { holds.push_back({from, reason}); }
    std::vector<Held> holds;
};

TEST_F(QuibTest, StartUpTagsTheNicknameSetsAwayAndSubscribes) {
    client().nickname = u"Sam";
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_EQ(quib.Text1(), u"Sam");
    EXPECT_EQ(quib.Text3(), u"Sam");
    EXPECT_EQ(client().localNicknameCalls, 2);
    EXPECT_EQ(client().nicknamesSet, (std::vector<std::u16string>{u"Sam [Quib Loaded]"}));
    EXPECT_EQ(client().statusesSet, (std::vector<StatusCode>{StatusCode::Away}));
    EXPECT_EQ(client().handler, &quib);
    EXPECT_EQ(quib.MSN(), factory.client);
}

// Both tags must go: if one stayed, it would become part of the name that Restore puts back, and
// each further run could add another.
TEST_F(QuibTest, ATagLeftByAnEarlierRunIsTakenOffSoRestoreGivesTheUsersOwnName) {
    client().nickname = u"Sam [Quib Loaded] [Quib Loaded]";
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_EQ(client().nickname, u"Sam [Quib Loaded]");
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(client().nickname, u"Sam");
}

// Start-up reads the nickname twice: the first read is what gets tagged, the
// second what Restore Original Nickname puts back. A user who renames between
// the two reads tells them apart.
TEST_F(QuibTest, TheFirstReadIsTaggedAndTheSecondIsWhatRestoreGivesBack) {
    // Answers the successive reads one by one, where nickname alone would give the same name
    // twice.
    client().nicknameReads = {u"Sam", u"Samantha"};
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_EQ(quib.Text1(), u"Sam");
    EXPECT_EQ(quib.Text3(), u"Samantha");
    EXPECT_EQ(client().nicknamesSet, (std::vector<std::u16string>{u"Sam [Quib Loaded]"}));
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(client().nickname, u"Samantha");
}

TEST_F(QuibTest, RestoreOriginalNicknamePutsBackTheNameReadAtStartAndGoesOnline) {
    client().nickname = u"Sam";
    ASSERT_TRUE(quib.Form_Load().ok());
    client().nickname = u"Changed meanwhile";
    ASSERT_TRUE(quib.RON_Click().ok());
    // A second click gives the same name again and sets Online once more, so the name read at
    // start is not used up by the first.
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(client().nickname, u"Sam");
    EXPECT_EQ(client().statusesSet, (std::vector<StatusCode>{StatusCode::Away, StatusCode::Online, StatusCode::Online}));
    receive(u"hi");
    EXPECT_EQ(quib.List1().size(), 1u) << "the assistant goes on answering";

    // A failure to set the status is enough to fail the click. It stays switched on below, so the
    // last click has both calls failing.
    client().failSetStatus = true;
    EXPECT_FALSE(quib.RON_Click().ok());
    client().failSetNickname = true;
    EXPECT_FALSE(quib.RON_Click().ok());
}

TEST_F(QuibTest, ClearEmptiesTheLogAndTheNestedRunIsHarmless) {
    ASSERT_TRUE(quib.Form_Load().ok());
    receive(u"hi");
    receive(u"bye");
    ASSERT_EQ(quib.List1().size(), 2u);
    // Taken after the messages, which have moved the mood by 5 - 3 = 2; a Clear that reset the
    // level would show.
    const auto level = quib.emotionLevel();

    ToolkitCheckBox box;
    box.quib = &quib;
    quib.Check1_Click(box);
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(box.nestedClicks, 1);
    EXPECT_TRUE(quib.List1().empty());
    EXPECT_EQ(quib.emotionLevel(), level) << "Clear leaves the mood alone";

    quib.Check1_Click(box);  // an already unchecked box and an empty log
    EXPECT_EQ(box.nestedClicks, 1);
    EXPECT_TRUE(quib.List1().empty());
}

TEST_F(QuibTest, MessagesMoveTheMoodAndRedrawTheBar) {
    ASSERT_TRUE(quib.Form_Load().ok());
    ASSERT_TRUE(quib.Form_Activate().ok());
    EXPECT_EQ(canvas.caption, u"Quib's is Normal");
    receive(u"i (l) quib");
    EXPECT_EQ(quib.emotionLevel(), 10);
    EXPECT_EQ(canvas.caption, u"Quib's is Ok");
    // The session is held only while its message is being handled.
    EXPECT_EQ(quib.Ses(), nullptr);
    ASSERT_EQ(canvas.fills.size(), 4u);
    EXPECT_EQ(canvas.fills[3].colour, (Rgb{0, 0, 128}));
}

TEST_F(QuibTest, AMessageTheSettingsHoldBackGetsNoReplyNoLineAndNoMoodChange) {
    ASSERT_TRUE(quib.Form_Load().ok());
    RecordingHoldWatcher watcher;
    quib.setHoldWatcher(&watcher);
    Settings settings;
    settings.mute = {u"ann@example.org"};
    quib.gate().apply(settings);
    const auto level = quib.emotionLevel();

    // The contact is called Ann, and only the address is on the mute list, so this is a match by
    // address.
    receive(u"i (l) quib", u"Ann", u"ann@example.org");
    EXPECT_TRUE(lastSession->sent.empty());
    EXPECT_TRUE(quib.List1().empty());
    EXPECT_EQ(quib.emotionLevel(), level);
    EXPECT_EQ(quib.Ses(), nullptr);
    receive(u"no rule answers this", u"Ann", u"ann@example.org");
    EXPECT_EQ(watcher.holds, (std::vector<Held>{{u"Ann", HoldReason::Muted}})) << "only a text a rule answers is held";

    // The same text from someone not muted is answered and moves the mood by 10, which shows that
    // the mute alone held it back above.
    receive(u"i (l) quib", u"Bob", u"bob@example.org");
    EXPECT_EQ(lastSession->sent.size(), 1U);
    EXPECT_EQ(quib.emotionLevel(), level + 10);
    quib.setHoldWatcher(nullptr);
}

// What the user's settings answer: their own rows, switched-off rows and the away message.
struct OwnCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits and must
    // differ from row to row.
    const char* name;
    // Text as it would stand in the settings file, so a line break within a reply is written there
    // as a backslash and an n.
    const char* settings;
    std::u16string text;
    // Makes the contact's name unreadable, which matters to a reply that uses {name} and to the
    // log line, which begins with the name.
    bool nameFails;
    std::vector<std::u16string> sent;
    std::vector<std::u16string> logged;
    int moodChange;
    int levelsStored;  // SetEmotion calls: one for every answer, as for a built-in row
};

// Counts calls and not changes: an answer that stores the level it found still counts as one.
class CountingEmotionWatcher final : public EmotionWatcher {
public:
    void emotionSet(std::int16_t) override { ++calls; }
    int calls = 0;
};

class OwnAnswers : public QuibTest, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnAnswers, AreSentLoggedAndLeaveTheMoodAsItIs) {
    const OwnCase& c = GetParam();
    ASSERT_TRUE(quib.Form_Load().ok());
    const ReadSettings read = readSettings(c.settings);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
    quib.gate().apply(read.settings);
    CountingEmotionWatcher watcher;
    // Set after Form_Load and the settings, so only calls made for the message are counted.
    quib.setEmotionWatcher(&watcher);
    const auto level = quib.emotionLevel();

    lastSession = std::make_shared<fakes::FakeSession>();
    auto user = std::make_shared<fakes::FakeUser>(u"Ann");
    // The user is made here and not by receive(), because the failing name has to be arranged
    // before the message is delivered.
    user->failUserName = c.nameFails;
    (void)client().handler->MSN_OnTextReceived(lastSession, user, u"", &c.text, nullptr);

    std::vector<std::u16string> sent;
    for (const auto& s : lastSession->sent) {
        EXPECT_EQ(s.header, MessageHeader);
        sent.push_back(s.text);
    }
    EXPECT_EQ(sent, c.sent);
    std::vector<std::u16string> logged;
    for (std::size_t i = 0; i < quib.List1().size(); ++i) logged.emplace_back(quib.List1().line(i));
    EXPECT_EQ(logged, c.logged);
    EXPECT_EQ(quib.emotionLevel(), level + c.moodChange);
    EXPECT_EQ(watcher.calls, c.levelsStored);
    EXPECT_EQ(quib.Ses(), nullptr);
    if (!c.logged.empty()) {
        // No address was given to this user, and the name then appears in its place.
        EXPECT_EQ(quib.senderOfLine(0), (LogLineSender{u"Ann", u"Ann"}));
    }
    quib.setEmotionWatcher(nullptr);
}

// A built-in row may log other words than it sends ("Hello " is logged as "Hello") and moves the
// mood; the user's own rows and the away message log what was sent and leave the mood, yet still
// store a level. With the name unreadable, a reply holding {name} is not sent at all, while one
// without it is sent but not logged. The away message answers what no row does, switched-off rows
// included, but not blanks or Quib's own greeting.
INSTANTIATE_TEST_SUITE_P(
    Table, OwnAnswers,
    ::testing::Values(
        OwnCase{"NoSettingsBuiltInRow", "", u"hi", false, {u"Hello "}, {u"Ann: Hello"}, 5, 1},
        OwnCase{"NoSettingsNothingAnswers", "", u"call me", false, {}, {}, 0, 0},
        OwnCase{"OwnRow", "reply = call me => Later, I am driving", u"call me", false, {u"Later, I am driving"},
                {u"Ann: Later, I am driving"}, 0, 1},
        OwnCase{"OwnRowMatchesTheWholeTextExactly", "reply = call me => Later", u"Call me", false, {}, {}, 0, 0},
        OwnCase{"OwnRowReplacesTheBuiltInOne", "reply = hi => Hi, {name}!", u"hi", false, {u"Hi, Ann!"},
                {u"Ann: Hi, Ann!"}, 0, 1},
        OwnCase{"OwnRowWithLineBreak", "reply = hi => Hi\\nthere", u"hi", false, {u"Hi\nthere"}, {u"Ann: Hi\nthere"},
                0, 1},
        OwnCase{"OwnRowNamingTheContactWithoutAName", "reply = hi => Hi {name}", u"hi", true, {}, {}, 0, 1},
        OwnCase{"OwnRowWithoutAName", "reply = hi => Hi", u"hi", true, {u"Hi"}, {}, 0, 1},
        OwnCase{"SwitchedOff", "no-reply = hi", u"hi", false, {}, {}, 0, 0},
        OwnCase{"SwitchedOffOthersStillAnswer", "no-reply = hi", u"bye", false, {u"GoodBye "}, {u"Ann: Goodbye"}, -3,
                1},
        OwnCase{"SwitchedOffAnsweredByTheAwayMessage", "no-reply = hi\naway-message = Away", u"hi", false, {u"Away"},
                {u"Ann: Away"}, 0, 1},
        OwnCase{"AwayMessage", "away-message =  Out until Monday. ", u"are you there?", false,
                {u"Out until Monday."}, {u"Ann: Out until Monday."}, 0, 1},
        OwnCase{"AwayMessageSentAsTyped", "away-message = <b>{name}</b> & co", u"?!", false, {u"<b>{name}</b> & co"},
                {u"Ann: <b>{name}</b> & co"}, 0, 1},
        OwnCase{"AwayMessageNotForABuiltInRow", "away-message = Away", u"hi", false, {u"Hello "}, {u"Ann: Hello"}, 5,
                1},
        OwnCase{"AwayMessageNotForQuibsGreeting", "away-message = Away",
                u"Hello I Am Quib, An Msn Messenger Assistant", false, {}, {}, 0, 0},
        OwnCase{"AwayMessageNotForBlanks", "away-message = Away", u"  ", false, {}, {}, 0, 0}),
    [](const ::testing::TestParamInfo<OwnCase>& row) { return std::string(row.param.name); });

// A session whose client, while it sends, lets the program read its settings again (a nested event loop).
class ReadingAgainSession final : public ImSession {
public:
    explicit ReadingAgainSession(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
    Outcome sendText(const std::u16string&, const std::u16string& text) override {
        // Runs before the text is kept. The text is a reference, so if it led into the settings
        // just replaced, what is recorded below would no longer be the reply.
        meanwhile_();
        sent.push_back(text);
        return Outcome::success();
    }
    std::u16string conversationKey() const override { return u"conversation"; }
    std::vector<std::u16string> sent;

private:
    std::function<void()> meanwhile_;
};

TEST_F(QuibTest, SettingsReadAgainWhileAReplyIsSentLeaveThatReplyWhole) {
    ASSERT_TRUE(quib.Form_Load().ok());
    Settings first;
    first.replies = {{u"call me", u"Later, I am driving and cannot talk now"}};
    quib.gate().apply(first);
    // Applying empty settings removes the very row whose reply is on its way out.
    auto session = std::make_shared<ReadingAgainSession>([this] { quib.gate().apply(Settings{}); });
    auto user = std::make_shared<fakes::FakeUser>(u"Ann");
    const std::u16string text = u"call me";
    (void)client().handler->MSN_OnTextReceived(session, user, u"", &text, nullptr);
    EXPECT_EQ(session->sent, (std::vector<std::u16string>{u"Later, I am driving and cannot talk now"}));
    ASSERT_EQ(quib.List1().size(), 1U);
    // The log line is checked as well as the sent text, as both have to come from the reply as it
    // was before the settings changed.
    EXPECT_EQ(quib.List1().line(0), u"Ann: Later, I am driving and cannot talk now");
}

TEST_F(QuibTest, EachLogLineKnowsWhomItIsAbout) {
    ASSERT_TRUE(quib.Form_Load().ok());
    receive(u"hi", u"Ann", u"ann@example.org");
    // Puts messages and log lines out of step: the third message makes the second line, so senders
    // counted by message would be off by one from there.
    receive(u"what", u"Ann", u"ann@example.org");  // answered without a log line
    receive(u"bye", u"Ann", u"ann@example.org");
    // The name itself holds a colon and a space, so the sender cannot be found by cutting the line
    // at the first one.
    receive(u"hi", u"Bob: the builder", u"bob");
    receive(u"hi", u"Ann", u"ann@example.org");
    ASSERT_EQ(quib.List1().size(), 4U);
    EXPECT_EQ(quib.List1().line(2), u"Bob: the builder: Hello");
    const std::vector<LogLineSender> expected = {{u"Ann", u"ann@example.org"},
                                                 {u"Ann", u"ann@example.org"},
                                                 {u"Bob: the builder", u"bob"},
                                                 {u"Ann", u"ann@example.org"}};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(quib.senderOfLine(i), expected[i]) << i;
    // One past the last line gives nothing.
    EXPECT_EQ(quib.senderOfLine(4), std::nullopt);

    ToolkitCheckBox box;
    box.quib = &quib;
    quib.Check1_Click(box);
    EXPECT_EQ(quib.senderOfLine(0), std::nullopt);
    receive(u"hi", u"Carol", u"carol");
    EXPECT_EQ(quib.senderOfLine(0), (LogLineSender{u"Carol", u"carol"})) << "a cleared log starts afresh";
}

TEST_F(QuibTest, ClosingTheWindowStopsTheEvents) {
    // A second hold on the client, so it can still be looked at once q is gone. The fixture's own
    // quib is never loaded in this test, so the handler can only have come from q.
    auto keep = factory.client;
    {
        Quib q{table, kSite, factory, windows, canvas};
        ASSERT_TRUE(q.Form_Load().ok());
        EXPECT_EQ(keep->handler, &q);
    }
    // The end of the block destroyed q; a handler still set would point to an object that no
    // longer exists.
    EXPECT_EQ(keep->handler, nullptr);
}

}  // namespace
}  // namespace quib
