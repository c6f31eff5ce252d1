/*
 * Drives the built-in messenger's conversation window and Quib's own window against one shared
 * in-memory messenger, with simulated clicks and keys. The fixture plays both sides: text entered
 * in the contact's box goes through the messenger to Quib, whose answer comes back as a line sent
 * by the user. Tests compare three views of the result: the messenger's list of lines, the text in
 * the history view and Quib's log. The first is read straight after the input, while the history
 * is read only after pending events have run. Three tests at the end build their own messenger, to
 * see the window without Quib, its accessibility, and the set-up that Quib itself opens.
 */
#include <gtest/gtest.h>

// The window under test is held by a QPointer, which reads its guard
// atomically: GCC 12 at -O3 cannot see that two reads give the same pointer,
// so it takes every `quib->` for a possible null dereference. The window lives
// from SetUp to TearDown; a test that closes it checks for that itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "messenger/local/window/HistoryView.h"
#include "window/BuiltinMessenger.h"
#include "window/Controls.h"
#include "window/QuibWindow.h"
#include "messenger/local/LocalMessengerFactory.h"
#include "tests/fakes/TempFolder.h"

namespace quib::window {
namespace {

// The length is passed along, so the text needs no terminator and an empty string gives an empty
// QString.
QString fromCore(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class BuiltinMessengerWindowTest : public ::testing::Test {
protected:
    // The conversation window already exists here, built with the members. It is shown before Quib
    // loads, so the greeting sent during loading has a window to go through. The load is asserted
    // because the tests count on that greeting.
    void SetUp() override {
        messenger->addContact(u"Ann");
        conversation.show();
        // On the heap because closing this window deletes it, after which the QPointer reads null.
        quib = new QuibWindow(factory, *messenger);
        ASSERT_TRUE(quib->load().ok());
        quib->show();
    }
    // Runs before the members are destroyed, so Quib's window goes while the factory and messenger
    // it was given still exist. After a test that closed the window the pointer is null, and
    // deleting null does nothing.
    void TearDown() override { delete quib; }

    // Finds a child by type and object name together. A renamed widget or one of another class
    // gives null, which most callers dereference unchecked.
    template <class Widget>
    Widget* control(const char* name) {
        return conversation.findChild<Widget*>(QString::fromLatin1(name));
    }
    // What the history shows once the lines of this turn are in.
    QStringList history() {
        // New lines reach the view only when events are processed, so reading without this would
        // miss the latest ones. The split keeps empty parts, so even an empty history gives one
        // entry and back() is valid.
        QCoreApplication::processEvents();
        return control<local::HistoryView>("History")->toPlainText().split('\n');
    }

    // Declared first because the factory and the conversation window are initialised from it.
    // Members are destroyed in reverse order, so the messenger is also released after them.
    std::shared_ptr<local::LocalMessenger> messenger = std::make_shared<local::LocalMessenger>(u"Sam");
    local::LocalMessengerFactory factory{messenger};
    local::BuiltinMessengerWindow conversation{*messenger, u"Ann"};
    QPointer<QuibWindow> quib;
};

TEST_F(BuiltinMessengerWindowTest, IsTheMessengersOwnWindow) {
    EXPECT_EQ(conversation.windowTitle(), "Built-in messenger - Ann");
    // Without this attribute set, an open conversation window does not keep the application
    // running once its other windows have closed.
    EXPECT_FALSE(conversation.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(control<QLabel>("SignedIn")->text(), "Signed in as Sam [Quib Loaded] (Away)");
}

TEST_F(BuiltinMessengerWindowTest, TheGreetingIsTypedIntoTheInputBoxAndSent) {
    const QStringList lines = history();
    // Asserted, not expected, since the next checks index both lines.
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
    // Keeps the unsigned size() - 2 below from wrapping round. The last two lines are the
    // contact's message and the answer to it.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[said.size() - 2], (local::ChatLine{local::Speaker::Contact, u"hi"}));
    ASSERT_EQ(said.back().speaker, local::Speaker::Assistant) << "Quib answered";
    const QStringList lines = history();
    EXPECT_EQ(lines[lines.size() - 2], "Ann: hi");
    EXPECT_EQ(lines.back(), "Sam [Quib Loaded]: " + fromCore(said.back().text))
        << "Quib's reply is sent as the user, and shown so";
    // One entry for the one answer: the greeting sent during loading is not logged.
    EXPECT_EQ(quib->core().List1().size(), 1u);
}

TEST_F(BuiltinMessengerWindowTest, TheUsersOwnRowsAndAwayMessageAnswerInTheConversationAndTheLog) {
    fakes::TempFolder folder;
    const std::filesystem::path file = folder.path() / "quib.conf";
    // The first row answers a phrase, with {name} replaced by the contact's name; the second
    // switches off the answer to "hi", which leaves that message to the away message.
    fakes::writeFile(file, "reply = call me => Later, {name}\nno-reply = hi\naway-message = Out until Monday\n");
    quib->useSettings({file, true});
    auto* as = control<QLineEdit>("ContactInput");
    // Three messages make five lines: "call me" and its reply, the first "hi" and the away
    // message, then the second "hi" with no answer. The greeting stands before them, so only the
    // tail is compared.
    for (const char* text : {"call me", "hi", "hi"}) {
        QTest::keyClicks(as, text);
        QTest::keyClick(as, Qt::Key_Return);
    }
    const QStringList lines = history();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{"Ann: call me", "Sam [Quib Loaded]: Later, Ann", "Ann: hi",
                           "Sam [Quib Loaded]: Out until Monday", "Ann: hi"}))
        << "the switched-off row is answered by the away message, once an hour";
    // Two answers, two entries: the unanswered second "hi" adds none. An entry names the contact
    // and then gives the text sent to them.
    ASSERT_EQ(quib->core().List1().size(), 2u);
    EXPECT_EQ(quib->core().List1().line(0), u"Ann: Later, Ann");
    EXPECT_EQ(quib->core().List1().line(1), u"Ann: Out until Monday");
    EXPECT_EQ(quib->core().emotionLevel(), 0);
}

TEST_F(BuiltinMessengerWindowTest, TheUsersInputBoxIsTheMessengersAndSendSendsIt) {
    auto* input = control<QLineEdit>("Input");
    QTest::keyClicks(input, "back soon");
    // Typing alone already updates the messenger's input text, before anything is sent.
    EXPECT_EQ(messenger->inputText(u"Ann"), u"back soon");
    QTest::mouseClick(control<QPushButton>("Send"), Qt::LeftButton);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(messenger->conversation(u"Ann").back(), (local::ChatLine{local::Speaker::User, u"back soon"}));
    EXPECT_EQ(history().back(), "Sam [Quib Loaded]: back soon");
}

TEST_F(BuiltinMessengerWindowTest, AfterQuibsWindowClosesNothingIsAnswered) {
    quib->close();
    // The window is deleted some time after close() returns, so the events have to run until the
    // pointer clears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quib.isNull(); }));
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "hi");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    // An answer would have come after this line, so finding the contact's line last shows there
    // was none.
    EXPECT_EQ(messenger->conversation(u"Ann").back(), (local::ChatLine{local::Speaker::Contact, u"hi"}));
    EXPECT_EQ(history().back(), "Ann: hi");
}

TEST_F(BuiltinMessengerWindowTest, ClosedByMistakeItGoesToTheTaskBarAndKeepsTheConversation) {
    // close() returns false because the window refuses to close and minimises itself. Qt still
    // counts a minimised window as visible.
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
    // Brings the greeting into the view first, so that its lines are not counted below.
    history();
    int changes = 0;
    // Adds 1 for an append of two paragraphs and 100 for one of another size. Message and answer
    // appended separately would give 200, so a total of 1 means a single append of both.
    QObject::connect(control<local::HistoryView>("History"), &local::HistoryView::appended,
                     [&](int, int count) { changes += count == 2 ? 1 : 100; });
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "hi");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    const QStringList lines = history();
    EXPECT_EQ(lines[lines.size() - 2], "Ann: hi");
    EXPECT_TRUE(lines.back().startsWith("Sam [Quib Loaded]: "));
    EXPECT_EQ(changes, 1) << "appended once, both lines together";
}

TEST_F(BuiltinMessengerWindowTest, ALongHistoryFollowsItsNewestLinesAndScrollsBackByItsBar) {
    auto* view = control<local::HistoryView>("History");
    // Enough messages to overflow the view, so that there is something to scroll.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(messenger->contactSends(u"Ann", QString("hi %1").arg(i).toStdU16String()));
    history();
    QScrollBar* bar = view->verticalScrollBar();
    // The bar's range and visibility follow from the layout, which may need several rounds of
    // events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line in view";
    EXPECT_TRUE(view->showsEnd());
    // A click in the trough above the slider goes a page back.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 4));
    QCoreApplication::processEvents();
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_FALSE(view->showsEnd());
    // The text offset at the view's top left corner serves as the reading position, independent of
    // the bar's own units.
    const int top = view->offsetAt(QPoint(6, 2));
    EXPECT_LT(top, view->characterCount() - 20) << "an older line at the top";
    // A reader who scrolled back stays where they are when a line comes.
    ASSERT_TRUE(messenger->contactSends(u"Ann", u"one more"));
    history();
    // Offsets count from the oldest paragraph kept, so an equal offset means the same text as long
    // as nothing was dropped at the top.
    EXPECT_EQ(view->offsetAt(QPoint(6, 2)), top);
}

TEST_F(BuiltinMessengerWindowTest, OptionMenusShowOneOptionALine) {
    QTest::keyClicks(control<QLineEdit>("ContactInput"), "options");
    QTest::keyClick(control<QLineEdit>("ContactInput"), Qt::Key_Return);
    const QStringList lines = history();
    ASSERT_GE(lines.size(), 5);
    // All five lines are one message: only its first line carries the speaker's name, and the
    // empty line belongs to the menu.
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
    // The buddy link ties a label to its box, so a mnemonic in the label would move the focus
    // there.
    EXPECT_EQ(mine->buddy(), control<QLineEdit>("Input"));
    EXPECT_EQ(theirs->buddy(), control<QLineEdit>("ContactInput"));
    EXPECT_EQ(control<QLineEdit>("Input")->accessibleName(), mine->text());
    EXPECT_EQ(control<QLineEdit>("ContactInput")->accessibleName(), theirs->text());
    EXPECT_EQ(control<local::HistoryView>("History")->accessibleName(), "Conversation with Ann");
    // Restore Original Nickname: the label follows.
    quib->findChild<QAction*>("RON")->trigger();
    // The label found earlier is updated in place, and the box's accessible name has to change
    // with it.
    EXPECT_EQ(mine->text(), "You (Sam) type:");
    EXPECT_EQ(control<QLineEdit>("Input")->accessibleName(), "You (Sam) type:");
}

TEST_F(BuiltinMessengerWindowTest, TheContactsBoxHasTheFocusAlsoAfterF1) {
    // Activation is only a request to the window system, so it must be waited for: focusWidget()
    // tells nothing of a window that is not active yet.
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
    // F1 left this window minimised; it has to be restored before it can be activated again.
    quib->showNormal();
    ASSERT_TRUE(activate(quib));
    ASSERT_TRUE(activate(&conversation));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("Input"));
}

// The name is for the failure trace; sent tells whether the limit lets the text through.
struct LengthCase {
    const char* name;
    QString text;
    bool sent;
};

TEST_F(BuiltinMessengerWindowTest, BothBoxesTakeAMessageUpTo1MiBAndSayPlainlyWhenOneIsLonger) {
    const qsizetype most = local::BuiltinMessengerWindow::kLongestMessage;
    // The limit counts UTF-8 bytes, not characters. U+00E9 takes two bytes and U+20AC three, so
    // 349525 of the latter make 1048575 bytes and one ASCII letter fills up the 1048576. One
    // two-byte letter beyond 524288 gives 1048578 and is refused.
    const std::vector<LengthCase> cases = {
        {"1 MiB of ASCII", QString(most, QLatin1Char('a')), true},
        {"1 MiB of two-byte letters", QString(most / 2, QChar(0xE9)), true},
        {"1 MiB of three-byte letters and one byte", QString(most / 3, QChar(0x20AC)) + QLatin1Char('a'), true},
        {"one byte more", QString(most + 1, QLatin1Char('a')), false},
        {"one two-byte letter more", QString(most / 2 + 1, QChar(0xE9)), false},
        {"a paste longer than the box holds", QString(3 * most, QLatin1Char('b')), false},
    };
    auto* status = control<QLabel>("Status");
    for (const char* box : {"ContactInput", "Input"}) {
        const bool asContact = std::string(box) == "ContactInput";
        auto* input = control<QLineEdit>(box);
        auto* send = control<QPushButton>(asContact ? "ContactSend" : "Send");
        for (const LengthCase& c : cases) {
            SCOPED_TRACE(std::string(box) + ": " + c.name);
            const std::size_t before = messenger->conversation(u"Ann").size();
            input->setText(c.text);
            // The user's text is held by the messenger as well, so text set from code is handed
            // over here too. It is taken from the box, which may hold less than the case supplied.
            if (!asContact) (void)messenger->setInputText(u"Ann", input->text().toStdU16String());
            EXPECT_EQ(send->isEnabled(), c.sent);
            // Asks whether the label would show if the conversation did, so the answer does not
            // depend on the window's own state.
            EXPECT_EQ(status->isVisibleTo(&conversation), !c.sent);
            if (!c.sent) {
                EXPECT_EQ(status->text(), local::BuiltinMessengerWindow::tooLongText());
            }
            // Return must obey the limit as well: a disabled button alone would not stop it.
            QTest::keyClick(input, Qt::Key_Return);
            const auto said = messenger->conversation(u"Ann");
            if (c.sent) {
                ASSERT_GT(said.size(), before);
                // The first line added by this message. Taking the last one instead could pick up
                // Quib's answer to the contact.
                const local::ChatLine& line = said[before];
                EXPECT_EQ(line.speaker, asContact ? local::Speaker::Contact : local::Speaker::User);
                EXPECT_EQ(line.text, c.text.toStdU16String()) << "the whole message, not cut";
            } else {
                EXPECT_EQ(said.size(), before) << "nothing sent";
                EXPECT_FALSE(input->text().isEmpty()) << "the text is kept to be shortened";
            }
            // Emptied on both sides, so the next case starts without leftover text, and the notice
            // has to vanish with the long text.
            input->clear();
            if (!asContact) (void)messenger->setInputText(u"Ann", u"");
            EXPECT_FALSE(status->isVisibleTo(&conversation));
        }
    }
}

TEST_F(BuiltinMessengerWindowTest, OnceQuibStopsAnsweringTheWindowSaysSo) {
    auto* status = control<QLabel>("Status");
    EXPECT_FALSE(status->isVisibleTo(&conversation)) << "Quib answers";
    quib->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quib.isNull(); }));
    EXPECT_TRUE(status->isVisibleTo(&conversation));
    EXPECT_EQ(status->text(), "Quib has stopped answering");
    // A message too long on top of that says both.
    control<QLineEdit>("ContactInput")->setText(QString(local::BuiltinMessengerWindow::kLongestMessage + 1, 'a'));
    // Both notices are shown at once, on separate lines, with the stopped one first.
    EXPECT_EQ(status->text(), "Quib has stopped answering\n" + local::BuiltinMessengerWindow::tooLongText());
}

// Having no one answer yet is different from having lost the one who did: only the latter brings
// up the notice.
TEST(BuiltinMessengerWindowBeforeQuib, SaysNothingHasStoppedBeforeAnyoneAnswered) {
    local::LocalMessenger messenger(u"Sam");
    local::BuiltinMessengerWindow window(messenger, u"Ann");
    window.show();
    EXPECT_FALSE(window.findChild<QLabel*>("Status")->isVisibleTo(&window));
}

TEST(BuiltinMessengerWindowAccessible, IsAFrameWithItsTitleAndAReadOnlyHistory) {
    local::LocalMessenger messenger(u"Sam");
    local::BuiltinMessengerWindow window(messenger, u"Ann");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Built-in messenger - Ann");

    ASSERT_TRUE(messenger.contactSends(u"Ann", u"first"));
    // The form feed in this message must come out as a line break in the history.
    ASSERT_TRUE(messenger.contactSends(u"Ann", u"second\fline"));
    QCoreApplication::processEvents();
    QAccessibleInterface* history = QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("History"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->role(), QAccessible::EditableText);
    EXPECT_TRUE(history->state().readOnly);
    EXPECT_TRUE(history->state().multiLine);
    EXPECT_EQ(history->text(QAccessible::Name), "Conversation with Ann");
    QAccessibleTextInterface* text = history->textInterface();
    ASSERT_NE(text, nullptr);
    // "Ann: first" takes 0 to 9, its break 10, "Ann: second" 11 to 21, the next break 22 and
    // "line" 23 to 26, 27 characters in all.
    const QString all = "Ann: first\nAnn: second\nline";
    EXPECT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    // The end offset is exclusive: 5 to 9 is "first", 10 the break and 11 to 15 the next speaker's
    // name with its colon and blank.
    EXPECT_EQ(text->text(5, 16), "first\nAnn: ");
    EXPECT_EQ(text->cursorPosition(), all.size());
    // Each character lies where the view draws it, and is found there again.
    for (int offset : {0, 5, 11, 20}) {
        SCOPED_TRACE(offset);
        // The offsets tried are letters on the first two lines. The breaks at 10 and 22 are left
        // out, as a break has no box of its own.
        const QRect at = text->characterRect(offset);
        ASSERT_FALSE(at.isEmpty());
        EXPECT_EQ(text->offsetAtPoint(at.center()), offset);
    }
}

TEST(BuiltinMessengerAsQuibShowsIt, CarriesQuibsIconAndAHintWhoseTriggersAreAnswered) {
    auto backend = builtinMessenger();
    local::BuiltinMessengerWindow* window = nullptr;
    // The backend opens the window itself and hands out no pointer to it, so it is searched for
    // among the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<local::BuiltinMessengerWindow*>(w); found && found->isVisible()) window = found;
    ASSERT_NE(window, nullptr);
    // QIcon has no comparison of its own, so both icons are rendered at one size and compared by
    // pixels.
    EXPECT_EQ(window->windowIcon().pixmap(32, 32).toImage(), quibIcon().pixmap(32, 32).toImage());
    auto* hint = window->findChild<QLabel*>("Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), newcomerHint());

    QuibWindow quibWindow(backend->factory(), backend->windows());
    // This window lives on the stack and must not delete itself when closed. Declared after the
    // backend, it is also destroyed before it.
    quibWindow.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(quibWindow.load().ok());
    QStringList triggers;
    // The hint puts its example triggers in double quotes; group 1 is the text between them.
    auto quoted = QRegularExpression(R"re("([^"]+)")re").globalMatch(hint->text());
    while (quoted.hasNext()) triggers << quoted.next().captured(1);
    // Without a minimum, a hint that quotes nothing would leave the loop below empty and the test
    // would pass.
    ASSERT_GE(triggers.size(), 3) << hint->text().toStdString();
    auto* box = window->findChild<QLineEdit*>("ContactInput");
    for (const QString& trigger : triggers) {
        SCOPED_TRACE(trigger.toStdString());
        // Mood and log carry over from one trigger to the next, so both are read afresh before
        // sending.
        const auto before = quibWindow.core().emotionLevel();
        const std::size_t logged = quibWindow.core().List1().size();
        box->setText(trigger);
        QTest::keyClick(box, Qt::Key_Return);
        // Answered: the mood or the log moved.
        EXPECT_TRUE(quibWindow.core().emotionLevel() != before || quibWindow.core().List1().size() != logged);
    }
}

}  // namespace
}  // namespace quib::window
