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
#include <QTest>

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
    QStringList history() { return control<QPlainTextEdit>("History")->toPlainText().split('\n'); }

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
    EXPECT_EQ(lines.back(), "Quib: " + fromCore(said.back().text));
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

TEST_F(BuiltinMessengerWindowTest, ClosingItClosesTheConversation) {
    conversation.close();
    EXPECT_FALSE(messenger->conversationWindow(u"Ann"));
}

}  // namespace
}  // namespace quib::window
