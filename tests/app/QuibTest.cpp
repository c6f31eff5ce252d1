/*
 * Drives a Quib through its event handlers against a fake messenger, fake windows and a fake
 * canvas, and checks the effects on the client, the log, the mood and the bar. Each test runs
 * Form_Load() before any message, because receive() delivers through the handler that this leaves
 * on the client. Settings on the fake client, such as the nickname to be read at start, therefore
 * have to be made before Form_Load(). Each message gets a new session, kept in lastSession so that
 * a test can look at the replies to that message alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Quib.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

using fakes::FakeFactory;

constexpr std::u16string_view kSite = u"quib.example";

// Behaves as the toolkit's check box: unchecking a checked box raises Click again.
class ToolkitCheckBox final : public ClearBox {
public:
    void setUnchecked() override {
        if (!checked) return;
        // Must change before the nested click. Check1_Click() unchecks the box, which lands here
        // and clicks again; the nested run finds the box unchecked and returns above. Set later,
        // the two would call each other without end.
        checked = false;
        ++nestedClicks;
        quib->Check1_Click(*this);
    }
    bool checked = true;
    int nestedClicks = 0;
    // Has to be set before the first click, as it is used without a null check.
    Quib* quib = nullptr;
};

class QuibTest : public ::testing::Test {
protected:
    const ReplyTable table{kSite};
    FakeFactory factory;
    fakes::NoWindows windows;
    fakes::FakeCanvas canvas;
    // Declared last, so it is built after the objects it is given and destroyed before them; its
    // destructor still has a client to take the handler off.
    Quib quib{table, kSite, factory, windows, canvas};
    fakes::FakeClient& client() { return *factory.client; }

    std::shared_ptr<fakes::FakeSession> lastSession;

    void receive(const std::u16string& text, const std::u16string& from = u"Ann",
                 const std::u16string& address = {}) {
        lastSession = std::make_shared<fakes::FakeSession>();
        auto user = std::make_shared<fakes::FakeUser>(from);
        user->contactAddress = address;
        // A failed ASSERT leaves only this helper, so the calling test would go on after it.
        ASSERT_NE(client().handler, nullptr);
        (void)client().handler->MSN_OnTextReceived(lastSession, user, u"", &text, nullptr);
    }
};

struct Held {
    std::u16string from;
    HoldReason reason;
    // Lets a test compare the whole list of holds at once, which also catches one too many.
    bool operator==(const Held&) const = default;
};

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

TEST_F(QuibTest, ATagLeftByAnEarlierRunIsTakenOffSoRestoreGivesTheUsersOwnName) {
    client().nickname = u"Sam [Quib Loaded] [Quib Loaded]";
    ASSERT_TRUE(quib.Form_Load().ok());
    // Both old tags come off and one new one goes on, so tags do not pile up from run to run.
    EXPECT_EQ(client().nickname, u"Sam [Quib Loaded]");
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(client().nickname, u"Sam");
}

// Start-up reads the nickname twice: the first read is what gets tagged, the
// second what Restore Original Nickname puts back. A user who renames between
// the two reads tells them apart.
TEST_F(QuibTest, TheFirstReadIsTaggedAndTheSecondIsWhatRestoreGivesBack) {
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
    // The second click shows that restoring can be repeated: the name is still known, and Online
    // is set again.
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(client().nickname, u"Sam");
    EXPECT_EQ(client().statusesSet, (std::vector<StatusCode>{StatusCode::Away, StatusCode::Online, StatusCode::Online}));
    receive(u"hi");
    EXPECT_EQ(quib.List1().size(), 1u) << "the assistant goes on answering";

    client().failSetStatus = true;
    // Here only the status fails; below, the nickname fails as well. Neither may be passed over as
    // a success.
    EXPECT_FALSE(quib.RON_Click().ok());
    client().failSetNickname = true;
    EXPECT_FALSE(quib.RON_Click().ok());
}

TEST_F(QuibTest, ClearEmptiesTheLogAndTheNestedRunIsHarmless) {
    ASSERT_TRUE(quib.Form_Load().ok());
    receive(u"hi");
    receive(u"bye");
    ASSERT_EQ(quib.List1().size(), 2u);
    // Taken after the messages, since they may have moved the mood; only Clear itself is under
    // test.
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
    // No session stays set once the message has been handled.
    EXPECT_EQ(quib.Ses(), nullptr);
    ASSERT_EQ(canvas.fills.size(), 4u);
    EXPECT_EQ(canvas.fills[3].colour, (Rgb{0, 0, 128}));
}

TEST_F(QuibTest, AMessageTheSettingsHoldBackGetsNoReplyNoLineAndNoMoodChange) {
    ASSERT_TRUE(quib.Form_Load().ok());
    RecordingHoldWatcher watcher;
    quib.setHoldWatcher(&watcher);
    Settings settings;
    // The entry is an address while the sender's name is Ann, so the match has to come from the
    // address; the watcher is still told the name.
    settings.mute = {u"ann@example.org"};
    quib.gate().apply(settings);
    const auto level = quib.emotionLevel();

    receive(u"i (l) quib", u"Ann", u"ann@example.org");
    EXPECT_TRUE(lastSession->sent.empty());
    EXPECT_TRUE(quib.List1().empty());
    EXPECT_EQ(quib.emotionLevel(), level);
    EXPECT_EQ(quib.Ses(), nullptr);
    receive(u"no rule answers this", u"Ann", u"ann@example.org");
    EXPECT_EQ(watcher.holds, (std::vector<Held>{{u"Ann", HoldReason::Muted}})) << "only a text a rule answers is held";

    // The same text from someone not muted is answered and adds 10 to the mood, so it was the
    // setting that held Ann's back.
    receive(u"i (l) quib", u"Bob", u"bob@example.org");
    EXPECT_EQ(lastSession->sent.size(), 1U);
    EXPECT_EQ(quib.emotionLevel(), level + 10);
    // The watcher is local and goes before the fixture's quib does, so its pointer must not stay
    // behind.
    quib.setHoldWatcher(nullptr);
}

TEST_F(QuibTest, EachLogLineKnowsWhomItIsAbout) {
    ASSERT_TRUE(quib.Form_Load().ok());
    receive(u"hi", u"Ann", u"ann@example.org");
    receive(u"what", u"Ann", u"ann@example.org");  // answered without a log line
    receive(u"bye", u"Ann", u"ann@example.org");
    receive(u"hi", u"Bob: the builder", u"bob");
    receive(u"hi", u"Ann", u"ann@example.org");
    ASSERT_EQ(quib.List1().size(), 4U);
    // A name may itself hold a colon and a blank. Cutting this line at the first one would give
    // "Bob", so the sender cannot be had from the text.
    EXPECT_EQ(quib.List1().line(2), u"Bob: the builder: Hello");
    const std::vector<LogLineSender> expected = {{u"Ann", u"ann@example.org"},
                                                 {u"Ann", u"ann@example.org"},
                                                 {u"Bob: the builder", u"bob"},
                                                 {u"Ann", u"ann@example.org"}};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(quib.senderOfLine(i), expected[i]) << i;
    // Four lines have the indexes 0 to 3; one past the end gives nothing rather than an error.
    EXPECT_EQ(quib.senderOfLine(4), std::nullopt);

    ToolkitCheckBox box;
    box.quib = &quib;
    quib.Check1_Click(box);
    // Clearing must drop the senders along with the lines, or Carol's line below would be credited
    // to Ann.
    EXPECT_EQ(quib.senderOfLine(0), std::nullopt);
    receive(u"hi", u"Carol", u"carol");
    EXPECT_EQ(quib.senderOfLine(0), (LogLineSender{u"Carol", u"carol"})) << "a cleared log starts afresh";
}

TEST_F(QuibTest, ClosingTheWindowStopsTheEvents) {
    // A second owner of the client, for looking at its handler after q is gone.
    auto keep = factory.client;
    {
        // The inner block ends q's life at its brace. The fixture's own quib is not loaded here,
        // so the handler seen is the one q set.
        Quib q{table, kSite, factory, windows, canvas};
        ASSERT_TRUE(q.Form_Load().ok());
        EXPECT_EQ(keep->handler, &q);
    }
    EXPECT_EQ(keep->handler, nullptr);
}

}  // namespace
}  // namespace quib
