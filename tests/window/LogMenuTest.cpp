// quib with a settings file: the context menu of a reply-log line stops and
// restarts the answering of its contact, the file is read again when it
// changes, and its problems are shown once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/fakes/TempFolder.h"
#include "tests/window/WindowTestSupport.h"
#include "window/LogView.h"
#include "window/QuibWindow.h"

namespace quib::window {
namespace {

namespace fs = std::filesystem;
using fakes::readFile;
using fakes::writeFile;
using testing::FakeFactory;

// Fixture that gives a test a shown window, a settings file in a temporary folder that mutes
// Carol, and the log view found by its object name. The helpers play both sides: receive() is the
// contact, menuOn() and choose() are the user.
class LogMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new QuibWindow(factory, windows);
        // The file has to exist before useSettings() and load(), since the first test expects
        // Carol's mute to hold from the first message. The "# my settings" line is there so that a
        // rewrite of the file can be seen to keep what the user wrote.
        writeFile(file, "# my settings\nmute = Carol\n");
        window->useSettings({file, true});
        ASSERT_TRUE(window->load().ok());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        log = window->findChild<LogView*>(QStringLiteral("List1"));
        ASSERT_NE(log, nullptr);
    }

    // The window goes first, while the factory and windows it was built with are still alive as
    // members. Menus or boxes a failed test left open are then closed, and pending deferred
    // deletes are run by hand because no event loop runs between tests; otherwise a leftover popup
    // could be found by the next one.
    void TearDown() override {
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A contact of the fake client says "hi", answered with a line in the log.
    void receive(const std::u16string& from, const std::u16string& address) {
        // A failed ASSERT in a helper returns from the helper alone; the test goes on and fails
        // again at its own row count.
        ASSERT_NE(factory.client->handler, nullptr);
        auto session = std::make_shared<fakes::FakeSession>();
        auto user = std::make_shared<fakes::FakeUser>(from);
        user->contactAddress = address;
        const std::u16string text = u"hi";
        (void)factory.client->handler->MSN_OnTextReceived(session, user, u"", &text, nullptr);
    }

    // The menu that opens on the line, by the mouse or from the keyboard; null when none opens.
    QMenu* menuOn(int row, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
        // A mouse request goes to the viewport, in whose coordinates rowRect() answers; sent to
        // the frame around it, the point would be off by the frame's width.
        QWidget* target = log->viewport();
        QPoint at = log->rowRect(row).center();
        if (reason == QContextMenuEvent::Keyboard) {
            // The menu key asks on the focused widget, at its middle, whatever line that is.
            log->selectRow(row);
            target = log;
            at = log->rect().center();
        }
        QContextMenuEvent event(reason, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        testing::settle();
        // Gives null both when no popup is open and when the open one is not a menu, so callers
        // assert on it before using it.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Chooses the menu's one entry, as a click on it would.
    static void choose(QMenu* menu) {
        // The count is checked because front() is taken next. trigger() runs the action without
        // closing the popup, so the menu is closed by hand, and settle() follows before the caller
        // looks at the file or the log.
        ASSERT_EQ(menu->actions().size(), 1);
        menu->actions().front()->trigger();
        menu->close();
        testing::settle();
    }

    fakes::TempFolder folder;
    // Initialised from folder, so it must stay declared after it.
    fs::path file = folder.path() / "quib.conf";
    FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow* window = nullptr;
    LogView* log = nullptr;
};

TEST_F(LogMenuTest, StopAnsweringAndAnswerAgainFromTheLinesMenu) {
    receive(u"Carol", u"carol@example.org");
    receive(u"Ann", u"ann@example.org");
    // Two messages give one line, so row 0 is Ann's. The rest of the test counts on that: notices
    // and later replies are appended below, and row 0 keeps offering Ann's menu.
    ASSERT_EQ(log->rowCount(), 1) << "Carol is muted by the file";

    QMenu* menu = menuOn(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Stop answering Ann"));
    EXPECT_TRUE(menu->actions().front()->isEnabled());
    choose(menu);
    // The new entry joins the existing mute line after Carol, and the comment above it survives.
    // The whole text is compared, so a reordered or reformatted file fails too.
    EXPECT_EQ(readFile(file), "# my settings\nmute = Carol, ann@example.org\n") << "kept by its address";
    // Said in the log, as Quib's other notices are.
    ASSERT_EQ(log->rowCount(), 2);
    EXPECT_EQ(log->text(1), QStringLiteral("Quib: stopped answering Ann (ann@example.org)"));
    receive(u"Ann", u"ann@example.org");
    EXPECT_EQ(log->rowCount(), 2) << "Ann is no longer answered";

    menu = menuOn(0, QContextMenuEvent::Keyboard);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Answer Ann again"));
    choose(menu);
    // Taking Ann out restores the text written in SetUp exactly; Carol, muted by hand, is left
    // alone.
    EXPECT_EQ(readFile(file), "# my settings\nmute = Carol\n");
    ASSERT_EQ(log->rowCount(), 3);
    EXPECT_EQ(log->text(2), QStringLiteral("Quib: answering Ann again"));
    receive(u"Ann", u"ann@example.org");
    // The count adds up as first reply, stop notice, answering notice and this new reply; the
    // message sent while Ann was muted added nothing.
    EXPECT_EQ(log->rowCount(), 4);
}

TEST_F(LogMenuTest, ARightClickSelectsTheLineWhoseMenuItOpens) {
    receive(u"Ann", u"ann@example.org");
    receive(u"Bob", u"bob@example.org");
    receive(u"Cy", u"cy@example.org");
    // Starting from row 2 means that no menu in the loop opens on a line already selected: the
    // selection has to go from 2 to 0, then 1, then 0.
    log->selectRow(2);
    for (const int row : {0, 1, 0}) {
        QMenu* menu = menuOn(row);
        ASSERT_NE(menu, nullptr) << row;
        EXPECT_EQ(log->selectedRow(), row);
        EXPECT_EQ(log->currentRow(), row);
        menu->close();
        testing::settle();
    }
    EXPECT_EQ(log->selectedRow(), 0) << "closing the menu leaves the line selected";
}

// Two contacts are in the log, so a menu naming the last sender instead of the clicked line's
// would fail on row 0.
TEST_F(LogMenuTest, AMenuNamesTheContactOfItsOwnLine) {
    receive(u"Tom & Jerry", u"tom");
    receive(u"Ann", u"ann@example.org");
    QMenu* menu = menuOn(0);
    ASSERT_NE(menu, nullptr);
    // "&&" is shown as one "&", not taken for a shortcut.
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Stop answering Tom && Jerry"));
    menu->close();
    menu = menuOn(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Stop answering Ann"));
    menu->close();
    testing::settle();
    // Below the last line there is no contact, and no menu.
    const QPoint below(5, log->rowRect(1).bottom() + log->lineHeight());
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, log->viewport()->mapToGlobal(below));
    QApplication::sendEvent(log->viewport(), &event);
    testing::settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(LogMenuTest, TheMainWindowsMenusStayAsTheyAre) {
    // Flattens the menu bar into one list, with the entries of a menu indented by two spaces.
    // Comparing it whole catches an added, lost or moved entry, including the stop entry turning
    // up outside the context menu.
    QStringList entries;
    for (QAction* action : window->menuBar()->actions()) {
        entries.append(action->text());
        if (QMenu* menu = action->menu())
            for (QAction* item : menu->actions()) entries.append(QStringLiteral("  ") + item->text());
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("File"), QStringLiteral("  Minimise"), QStringLiteral("  About"),
                                    QStringLiteral("  Help"), QStringLiteral("  Exit"), QStringLiteral("Options"),
                                    QStringLiteral("  Restore Original Nickname"), QStringLiteral("Help")}));
}

TEST_F(LogMenuTest, AChangeOnDiskAppliesWithoutBeingAsked) {
    receive(u"Ann", u"ann@example.org");
    ASSERT_EQ(log->rowCount(), 1);
    // As an editor saves: a new file renamed over the old one.
    writeFile(folder.path() / "quib.conf.new", "mute = ANN\n");
    fs::rename(folder.path() / "quib.conf.new", file);
    // qWaitFor() runs the event loop until the condition holds or ten seconds pass, so the change
    // can be noticed. The file says ANN and the question is about Ann: names match whatever their
    // case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->core().gate().muted(u"Ann", u""); }, 10000));
    receive(u"Ann", u"ann@example.org");
    EXPECT_EQ(log->rowCount(), 1);
    // Written in place, after the rename: the new file is watched too.
    writeFile(file, "quiet-hours = 00:00-24:00\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->core().gate().settings().quietHours.has_value(); }, 10000));
    // Ann is free again because the new text has no mute line: a reading replaces the earlier
    // settings and does not add to them.
    EXPECT_FALSE(window->core().gate().muted(u"Ann", u""));
}

TEST_F(LogMenuTest, AFileInAFolderMadeLaterIsWatchedOnceItIsThere) {
    // Two folder levels are missing at first, so there is neither a file nor a parent folder to
    // watch when useSettings() is called.
    const fs::path later = folder.path() / "later" / "quib" / "quib.conf";
    window->useSettings({later, false});
    EXPECT_FALSE(window->core().gate().muted(u"Carol", u"")) << "the other file applies no more";
    fs::create_directories(later.parent_path());
    writeFile(later, "mute = Ann\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->core().gate().muted(u"Ann", u""); }, 10000));
    // A second write shows that the watch lasts beyond the moment the file first appeared.
    writeFile(later, "mute = Bob\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->core().gate().muted(u"Bob", u""); }, 10000));
}

// Finds the open problems box by its object name, or gives null. Hidden boxes are passed over, so
// one that was closed but not yet destroyed does not count as shown.
QMessageBox* problemsBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("SettingsProblems") && w->isVisible()) return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

TEST_F(LogMenuTest, ProblemsAreShownOnceForEachNewSetOfThem) {
    EXPECT_EQ(problemsBox(), nullptr) << "a file without problems shows nothing";
    writeFile(file, "mute = Carol\nshout = yes\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return problemsBox() != nullptr; }, 10000));
    // The problem is reported with the file's path and line: "shout" stands on the second line,
    // hence ":2:".
    EXPECT_TRUE(problemsBox()->text().contains(QString::fromStdString(file.string()) +
                                                QStringLiteral(":2: unknown key \"shout\"")))
        << problemsBox()->text().toStdString();
    problemsBox()->close();
    testing::settle();
    // Asked to read again, the same problems are not shown a second time.
    window->readSettingsAgain();
    testing::settle();
    EXPECT_EQ(problemsBox(), nullptr);
    // A different problem makes a new set, so a box opens again although one was closed before.
    writeFile(file, "once-per = soon\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return problemsBox() != nullptr; }, 10000));
    EXPECT_TRUE(problemsBox()->text().contains(QStringLiteral(":1: once-per: \"soon\" is not a duration")));
}

// Without useSettings() there is no file to keep a choice in: the entry still names the contact
// but is disabled.
TEST(LogMenuWithoutSettings, TheEntryIsThereButCannotBeChosen) {
    FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow window(factory, windows);
    ASSERT_TRUE(window.load().ok());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto session = std::make_shared<fakes::FakeSession>();
    auto user = std::make_shared<fakes::FakeUser>(u"Ann");
    const std::u16string text = u"hi";
    (void)factory.client->handler->MSN_OnTextReceived(session, user, u"", &text, nullptr);
    auto* log = window.findChild<LogView*>(QStringLiteral("List1"));
    const QPoint at = log->rowRect(0).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log->viewport(), &event);
    testing::settle();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Stop answering Ann"));
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    menu->close();
    testing::settle();
}

}  // namespace
}  // namespace quib::window
