#include <gtest/gtest.h>

// The window under test is held by a QPointer, which reads its guard
// atomically: GCC 12 at -O3 cannot see that two reads give the same pointer,
// so it takes every `quib->` for a possible null dereference. The window lives
// from SetUp to TearDown; a test that closes it checks for that itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "window/QuibWindow.h"
#include "messenger/local/LocalMessengerFactory.h"

namespace quib::window {
namespace {

QString fromCore(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class BuiltinMessengerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        messenger->addContact(u"Ann");
        conversation.show();
        quib = new QuibWindow(factory, *messenger);
        ASSERT_TRUE(quib->load().ok());
        quib->show();
    }
    void TearDown() override { delete quib; }

    template <class Widget>
    Widget* control(const char* name) {
        return conversation.findChild<Widget*>(QString::fromLatin1(name));
    }
    // What the history shows once the lines of this turn are in.
    QStringList history() {
        QCoreApplication::processEvents();
        return control<QPlainTextEdit>("History")->toPlainText().split('\n');
    }

    std::shared_ptr<local::LocalMessenger> messenger = std::make_shared<local::LocalMessenger>(u"Sam");
    local::LocalMessengerFactory factory{messenger};
    local::BuiltinMessengerWindow conversation{*messenger, u"Ann"};
    QPointer<QuibWindow> quib;
};

TEST_F(BuiltinMessengerWindowTest, IsTheMessengersOwnWindow) {
    EXPECT_EQ(conversation.windowTitle(), "Built-in messenger - Ann");
    EXPECT_FALSE(conversation.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(control<QLabel>("SignedIn")->text(), "Signed in as Sam [Quib Loaded] (Away)");
}

TEST_F(BuiltinMessengerWindowTest, TheGreetingIsTypedIntoTheInputBoxAndSent) {
    const QStringList lines = history();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Sam [Quib Loaded]: " + fromCore(std::u16string(kGreetingFirstLine)));
    EXPECT_TRUE(lines[1].startsWith("Sam [Quib Loaded]: Visit My Website At ")) << lines[1].toStdString();
    EXPECT_TRUE(control<QLineEdit>("Input")->text().isEmpty()) << "sending empties the box";
}

TEST_F(BuiltinMessengerWindowTest, WhatThePersonTypesAsTheContactReachesQuib) {
    auto* as = control<QLineEdit>("ContactInput");
    QTest::keyClicks(as, "hi");
    QTest::mouseClick(control<QPushButton>("ContactSend"), Qt::LeftButton);

    EXPECT_TRUE(as->text().isEmpty());
    const auto said = messenger->conversation(u"Ann");
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[said.size() - 2], (local::ChatLine{local::Speaker::Contact, u"hi"}));
    ASSERT_EQ(said.back().speaker, local::Speaker::Assistant) << "Quib answered";
    const QStringList lines = history();
    EXPECT_EQ(lines[lines.size() - 2], "Ann: hi");
    EXPECT_EQ(lines.back(), "Sam [Quib Loaded]: " + fromCore(said.back().text))
        << "Quib's reply is sent as the user, and shown so";
    EXPECT_EQ(quib->core().List1().size(), 1u);
}

TEST_F(BuiltinMessengerWindowTest, TheUsersInputBoxIsTheMessengersAndSendSendsIt) {
    auto* input = control<QLineEdit>("Input");
    QTest::keyClicks(input, "back soon");
    EXPECT_EQ(messenger->inputText(u"Ann"), u"back soon");
    QTest::mouseClick(control<QPushButton>("Send"), Qt::LeftButton);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(messenger->conversation(u"Ann").back(), (local::ChatLine{local::Speaker::User, u"back soon"}));
    EXPECT_EQ(history().back(), "Sam [Quib Loaded]: back soon");
}

TEST_F(BuiltinMessengerWindowTest, AfterQuibsWindowClosesNothingIsAnswered) {
    quib->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quib.isNull(); }));
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "hi");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    EXPECT_EQ(messenger->conversation(u"Ann").back(), (local::ChatLine{local::Speaker::Contact, u"hi"}));
    EXPECT_EQ(history().back(), "Ann: hi");
}

TEST_F(BuiltinMessengerWindowTest, ClosedByMistakeItGoesToTheTaskBarAndKeepsTheConversation) {
    EXPECT_FALSE(conversation.close());
    EXPECT_TRUE(conversation.isVisible());
    EXPECT_TRUE(conversation.isMinimized());
    EXPECT_TRUE(messenger->conversationWindow(u"Ann"));
    conversation.showNormal();
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "hi");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    EXPECT_EQ(quib->core().List1().size(), 1u) << "Quib still answers through it";
}

TEST_F(BuiltinMessengerWindowTest, AMessageAndItsAnswerReachTheHistoryTogether) {
    history();
    int changes = 0;
    QObject::connect(control<QPlainTextEdit>("History")->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++changes; });
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "hi");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    const QStringList lines = history();
    EXPECT_EQ(lines[lines.size() - 2], "Ann: hi");
    EXPECT_TRUE(lines.back().startsWith("Sam [Quib Loaded]: "));
    EXPECT_EQ(changes, 1) << "laid out once for both lines";
}

TEST_F(BuiltinMessengerWindowTest, ALongHistoryFollowsItsNewestLinesAndScrollsBackByItsBar) {
    auto* view = control<QPlainTextEdit>("History");
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(messenger->contactSends(u"Ann", u"hi"));
    history();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line in view";
    // A click in the trough above the slider goes a page back.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 4));
    QCoreApplication::processEvents();
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_NE(view->cursorForPosition(QPoint(4, 4)).block().text(), view->document()->lastBlock().text());
}

TEST_F(BuiltinMessengerWindowTest, OptionMenusShowOneOptionALine) {
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "options");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    const QStringList lines = history();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 5),
              QStringList({"Sam [Quib Loaded]: Please Select An Option", "", "!Food", "!Drink", "!Play"}));
}

TEST_F(BuiltinMessengerWindowTest, BothBoxesSayWhoTypesInThem) {
    auto* mine = control<QLabel>("InputLabel");
    auto* theirs = control<QLabel>("ContactLabel");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(mine->text(), "You (Sam [Quib Loaded]) type:");
    EXPECT_EQ(theirs->text(), "Ann types:");
    EXPECT_EQ(mine->buddy(), control<QLineEdit>("Input"));
    EXPECT_EQ(theirs->buddy(), control<QLineEdit>("ContactInput"));
    EXPECT_EQ(control<QLineEdit>("Input")->accessibleName(), mine->text());
    EXPECT_EQ(control<QLineEdit>("ContactInput")->accessibleName(), theirs->text());
    EXPECT_EQ(control<QPlainTextEdit>("History")->accessibleName(), "Conversation with Ann");
    // Restore Original Nickname: the label follows.
    quib->findChild<QAction*>("RON")->trigger();
    EXPECT_EQ(mine->text(), "You (Sam) type:");
    EXPECT_EQ(control<QLineEdit>("Input")->accessibleName(), "You (Sam) type:");
}

TEST_F(BuiltinMessengerWindowTest, TheContactsBoxHasTheFocusAlsoAfterF1) {
    const auto activate = [](QWidget* w) {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    };
    ASSERT_TRUE(activate(&conversation));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("ContactInput"));
    ASSERT_TRUE(activate(quib));
    QTest::keyClick(quib, Qt::Key_F1);
    ASSERT_TRUE(quib->isMinimized());
    ASSERT_TRUE(activate(&conversation));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("ContactInput"));

    // One who was typing in their own box finds it as they left it.
    control<QLineEdit>("Input")->setFocus();
    quib->showNormal();
    ASSERT_TRUE(activate(quib));
    ASSERT_TRUE(activate(&conversation));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("Input"));
}

}  // namespace
}  // namespace quib::window
