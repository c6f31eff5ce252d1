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
        checked = false;
        ++nestedClicks;
        quib->Check1_Click(*this);
    }
    bool checked = true;
    int nestedClicks = 0;
    Quib* quib = nullptr;
};

class QuibTest : public ::testing::Test {
protected:
    const ReplyTable table{kSite};
    FakeFactory factory;
    fakes::NoWindows windows;
    fakes::FakeCanvas canvas;
    Quib quib{table, kSite, factory, windows, canvas};
    fakes::FakeClient& client() { return *factory.client; }

    void receive(const std::u16string& text) {
        auto session = std::make_shared<fakes::FakeSession>();
        auto user = std::make_shared<fakes::FakeUser>(u"Ann");
        ASSERT_NE(client().handler, nullptr);
        (void)client().handler->MSN_OnTextReceived(session, user, u"", &text, nullptr);
    }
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
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(client().nickname, u"Sam");
    EXPECT_EQ(client().statusesSet, (std::vector<StatusCode>{StatusCode::Away, StatusCode::Online, StatusCode::Online}));
    receive(u"hi");
    EXPECT_EQ(quib.List1().size(), 1u) << "the assistant goes on answering";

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
    EXPECT_EQ(quib.Ses(), nullptr);
    ASSERT_EQ(canvas.fills.size(), 4u);
    EXPECT_EQ(canvas.fills[3].colour, (Rgb{0, 0, 128}));
}

TEST_F(QuibTest, ClosingTheWindowStopsTheEvents) {
    auto keep = factory.client;
    {
        Quib q{table, kSite, factory, windows, canvas};
        ASSERT_TRUE(q.Form_Load().ok());
        EXPECT_EQ(keep->handler, &q);
    }
    EXPECT_EQ(keep->handler, nullptr);
}

}  // namespace
}  // namespace quib
