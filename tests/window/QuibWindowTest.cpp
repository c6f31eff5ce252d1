/*
 * Drives the main window through key presses, mouse clicks and messages from a fake client, then
 * checks what can be seen: geometry, captions, focus, painted pixels and the windows that are
 * open. A fixture builds and loads a fresh window for a test, and its helpers find controls by
 * object name and grab the client area as an image. Messages enter through the handler the window
 * registers with the client and come out as log lines and a moved mood bar. The scroll range and
 * window activation follow later, so tests run the event loop before checking them.
 */
#include <gtest/gtest.h>

// The window under test is held by a QPointer, which reads its guard
// atomically: GCC 12 at -O3 cannot see that two reads give the same pointer,
// so it takes every `window->` for a possible null dereference. The window lives
// from SetUp to TearDown; a test that closes it checks for that itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

#include <cstdlib>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "window/LogView.h"
#include "window/QuibWindow.h"
#include "common/BuildSettings.h"
#include "emotion/EmotionBar.h"
#include "tests/window/WindowTestSupport.h"
#include "window/About1.h"
#include "window/Help1.h"

namespace quib::window {
namespace {

using testing::FakeFactory;
using testing::pixel;
using testing::visibleWindows;

// The form is painted in the desktop's scroll-bar colour, which Qt keeps as the button colour.
QColor formColour() { return QApplication::palette().color(QPalette::Button); }
// Background of the log and of the unfilled part of the bar.
const QColor kWhite(255, 255, 255);

// Fixture with a window that is loaded, shown and active before the test body starts. The window
// is created with new because closing it destroys it; the QPointer then turns null, which the F4
// test waits for.
class QuibWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The nickname must be in place before load(): the F4 test expects "Sam [Quib Loaded]" and
        // the F5 test expects "Sam" back.
        factory.client->nickname = u"Sam";
        window = new QuibWindow(factory, windows);
        ASSERT_TRUE(window->load().ok());
        window->show();
        // Key clicks reach the menu shortcuts only while the window is the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override {
        // Deleting is harmless if the test closed the window, because the pointer is null by then.
        // About and Help have no parent and outlive the main window, so they are closed
        // separately; left open, they would show up in the next test's visibleWindows(). The last
        // call carries out the deferred deletes that closing them queued.
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches the whole tree below the window, so it finds menu actions as well as widgets. A
    // wrong name or a wrong type gives null.
    template <class Widget>
    Widget* control(const char* name) {
        return window->findChild<Widget*>(QString::fromLatin1(name));
    }
    QWidget* client() { return window->centralWidget(); }
    // Grabs the central widget alone, so row 0 of the image is the first row under the menu bar
    // and control geometry can be used directly as pixel positions.
    QImage clientPixels() { return client()->grab().toImage(); }
    QAction* action(const char* name) { return control<QAction>(name); }

    // The client delivers a message from Ann in a conversation of its own.
    void receive(const std::u16string& text) {
        ASSERT_NE(factory.client->handler, nullptr);
        auto session = std::make_shared<fakes::FakeSession>();
        auto user = std::make_shared<fakes::FakeUser>(u"Ann");
        (void)factory.client->handler->MSN_OnTextReceived(session, user, u"", &text, nullptr);
    }

    // A row of the reply table that writes a log line and moves the mood by a whole step up.
    static const ReplyRule& risingRule() {
        // Takes the first fitting row instead of a fixed trigger text, so the tests go on working
        // when the wording or order of the reply table changes.
        for (const ReplyRule& rule : replyTable().rules())
            if (rule.logText && rule.moodDelta && *rule.moodDelta > 0) return rule;
        ADD_FAILURE() << "the reply table has no row that logs and raises the mood";
        // Something must be returned for the reference; the failure recorded above already fails
        // the test.
        return replyTable().rules().front();
    }

    // For a key press after About or Help was opened: the new window has taken the activation, and
    // the main window's shortcuts stay silent until it is active again.
    void pressOnMain(Qt::Key key) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, key);
    }

    FakeFactory factory;
    fakes::NoWindows windows;
    QPointer<QuibWindow> window;
};

TEST_F(QuibWindowTest, WindowHasAFixedClientAreaAtItsPlace) {
    EXPECT_EQ(window->objectName(), "Quib");
    EXPECT_EQ(window->windowTitle(), "Quib - MSN Messenger Assistant");
    EXPECT_EQ(client()->size(), QSize(573, 399));
    // The position is that of the client area, not of the frame: the menu bar lies above row 130
    // on the screen, and the title bar above that.
    EXPECT_EQ(client()->mapToGlobal(QPoint(0, 0)), QPoint(130, 130));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The height is the client area plus the menu bar, which leaves no room for a status bar or
    // tool bar.
    EXPECT_EQ(window->height(), 399 + window->menuBar()->height());

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(32, 32)));

    // The form's own colour where no control lies: right of the bar, and the bottom strip.
    const QImage image = clientPixels();
    // The bar covers columns 520 to 560 of 573, so column 566 is bare form. The names label ends
    // at row 352 + 41 - 1 = 392, so row 396 of 399 is bare too.
    EXPECT_EQ(pixel(image, 566, 200), formColour());
    EXPECT_EQ(pixel(image, 300, 396), formColour());
}

// One control as it should appear; rect is in client coordinates. The text is compared for labels,
// check boxes and line edits, so the log and the bar leave it empty.
struct ExpectedControl {
    const char* name;
    const char* kind;
    QRect rect;
    QString text;
    int pixelSize;  // 0: not checked
    bool bold;
    bool visible;
};

TEST_F(QuibWindowTest, ControlsLieWhereTheLayoutPutsThem) {
    const QString makers = QString::fromUtf8(build::kMakersNames.data(),
                                             static_cast<qsizetype>(build::kMakersNames.size()));
    // Text1 and Text3 start at rows 408 and 456, below the 399 rows of the client area, and are
    // hidden as well. The title starts at row -8 and is 57 high, so its last row is 48, the first
    // row of the log and the bar; two later tests depend on that overlap.
    const std::vector<ExpectedControl> expected = {
        {"Check1", "QCheckBox", QRect(0, 328, 73, 17), "Clear", 13, true, true},
        {"Text1", "QLineEdit", QRect(0, 408, 121, 25), "Sam", 11, false, false},
        {"Text3", "QLineEdit", QRect(0, 456, 121, 25), "Sam", 11, false, false},
        {"List1", "quib::window::LogView", QRect(0, 48, 513, 277), QString(), 11, false, true},
        {"QuibTitle", "QLabel", QRect(0, -8, 577, 57), "Quib", 37, true, true},
        {"StatLevel", "QLabel", QRect(96, 328, 465, 17), "Quib's is Normal", 11, false, true},
        {"Names", "QLabel", QRect(0, 352, 561, 41), makers, 24, true, true},
        {"EmotionBar", "quib::window::EmotionBarShape", QRect(520, 48, 41, 277), QString(), 0, false, true},
    };
    for (const ExpectedControl& want : expected) {
        SCOPED_TRACE(want.name);
        // Direct children only, because geometry() is relative to the parent: a control nested in
        // another widget would report a rectangle that is not in client coordinates.
        auto* widget = client()->findChild<QWidget*>(QString::fromLatin1(want.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), want.kind);
        EXPECT_EQ(widget->geometry(), want.rect);
        EXPECT_EQ(widget->isVisible(), want.visible);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), want.text);
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            EXPECT_EQ(box->text(), want.text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->text(), want.text);
        }
        if (want.pixelSize != 0) {
            // QFontInfo describes the font really used after matching, not the one asked for. Two
            // families are accepted because Liberation Sans commonly takes the place of Arial
            // where that is not installed.
            const QFontInfo face(widget->font());
            EXPECT_TRUE(face.family() == "Arial" || face.family() == "Liberation Sans")
                << face.family().toStdString();
            EXPECT_EQ(face.pixelSize(), want.pixelSize);
            EXPECT_EQ(face.bold(), want.bold);
        }
    }
    // The mask strips the vertical flags, which a label's alignment also carries.
    EXPECT_EQ(control<QLabel>("QuibTitle")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(control<QLabel>("Names")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(control<QLabel>("StatLevel")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(control<QLabel>("Names")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_FALSE(control<QCheckBox>("Check1")->isChecked());
}

TEST_F(QuibWindowTest, ListIsABoxOfFixedRowsWithoutHeaders) {
    auto* list = control<LogView>("List1");
    ASSERT_NE(list, nullptr);
    // Nothing but the lines and the scroll bar: no header, no grid.
    EXPECT_EQ(list->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(list->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->lineHeight(), list->fontMetrics().height());
    EXPECT_EQ(list->rowCount(), 0);
    // Samples the empty viewport at every seventh pixel in both directions, close enough to hit a
    // header or a grid line drawn across it without reading each pixel.
    const QImage empty = list->viewport()->grab().toImage();
    for (int y = 0; y < empty.height(); y += 7)
        for (int x = 0; x < empty.width(); x += 7) ASSERT_EQ(pixel(empty, x, y), kWhite) << x << "," << y;
}

TEST_F(QuibWindowTest, ListLinesShowWhatWouldTurnThemAroundOrBreakThemAsEscapes) {
    auto* list = control<LogView>("List1");
    auto& log = window->core().List1();
    // Characters that reverse the text direction or end a line are shown as escapes: two hex
    // digits for U+0085, four for U+202E and U+2028. The third line is the counterpart: accented
    // and Chinese letters and a tab pass unchanged.
    log.append(u"A\u202eB...\u0085E\u2028F: No Problem");
    log.append(u"Ann\nBob: Hello\x1b");
    log.append(u"Zo\u00eb \u4e16: Hello\t!");
    // Three entries give three rows even though the second holds a newline; an entry is never
    // split.
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->text(0), QStringLiteral("A\\u202eB...\\x85E\\u2028F: No Problem"));
    EXPECT_EQ(list->text(1), QStringLiteral("Ann\\x0aBob: Hello\\x1b"));
    EXPECT_EQ(list->text(2), QString::fromUtf16(u"Zo\u00eb \u4e16: Hello\t!"));
}

TEST_F(QuibWindowTest, ListLinesHaveOneHeightAndAreSelectedByClickAndArrows) {
    auto* list = control<LogView>("List1");
    const int h = list->lineHeight();
    // Whole rows that fit; the integer division drops a partly visible one. With ten lines more
    // than that, the scroll bar's maximum is 10, the top row at which the last line is wholly in
    // view.
    const int shown = list->viewport()->height() / h;
    ASSERT_GT(shown, 3);
    auto& log = window->core().List1();
    for (int i = 0; i < shown + 10; ++i) log.append(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    ASSERT_EQ(list->rowCount(), shown + 10);
    // The range follows once the window is idle again.
    QApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(list->selectedRow(), -1);
    // Back to the top, where the clicks below are aimed.
    list->verticalScrollBar()->setValue(0);

    // Aims at the middle of row 2: two full rows above it plus half a row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 2 * h + h / 2));
    EXPECT_EQ(list->selectedRow(), 2);
    // The selected line is painted in the highlight colour, its neighbours are not.
    QImage image = list->viewport()->grab().toImage();
    // The style may shade the highlight a little.
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    const auto highlighted = [&](QColor c) {
        return std::abs(c.red() - highlight.red()) <= 4 && std::abs(c.green() - highlight.green()) <= 4 &&
               std::abs(c.blue() - highlight.blue()) <= 4;
    };
    // Sampled two pixels from the right edge, past the end of these short texts, so the colour is
    // the row's background. It also shows that the highlight runs across the full width.
    EXPECT_TRUE(highlighted(pixel(image, image.width() - 2, 2 * h + h / 2)));
    EXPECT_EQ(pixel(image, image.width() - 2, 1 * h + h / 2), kWhite);
    EXPECT_EQ(pixel(image, image.width() - 2, 3 * h + h / 2), kWhite);

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 4);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->selectedRow(), 3);
    // Ctrl+End selects index shown + 9, the last of shown + 10 lines. The Down key after it has
    // nowhere to go and must leave the selection as it is.
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(list->selectedRow(), shown + 9);
    EXPECT_EQ(list->topRow(), 10) << "the selected line is scrolled into view";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), shown + 9);
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(list->topRow(), 0);
    image = list->viewport()->grab().toImage();
    EXPECT_TRUE(highlighted(pixel(image, image.width() - 2, h / 2)));

    // Below the last line there is nothing to select.
    log.clear();
    // Clearing the log drops the selection and the scroll range with it; a kept index would point
    // past the end of the list.
    EXPECT_EQ(list->selectedRow(), -1);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->verticalScrollBar()->isVisible(); }));
    log.append(u"one");
    // Row 3 does not exist while the log holds one line, so the click must not select the nearest
    // one instead.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * h + h / 2));
    EXPECT_EQ(list->selectedRow(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, h / 2));
    EXPECT_EQ(list->selectedRow(), 0);
}

TEST_F(QuibWindowTest, TheLogFollowsItsLastLineUnlessTheReaderScrolledBack) {
    auto* list = control<LogView>("List1");
    auto* bar = list->verticalScrollBar();
    auto& log = window->core().List1();
    const int shown = list->viewport()->height() / list->lineHeight();
    // The events are processed once per batch, not per line: the range is updated when the window
    // is idle, so a burst of 40 lines is handled in a single step.
    const auto append = [&](int lines) {
        for (int i = 0; i < lines; ++i) log.append(u"Ann: line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        QApplication::processEvents();
    };
    // True when the last row ends exactly at the bottom of the view: with one line more than fits,
    // the top row must be 1.
    const auto lastLineWhollyInView = [&] { return list->topRow() + shown == list->rowCount(); };

    append(shown);
    EXPECT_EQ(list->topRow(), 0) << "all lines fit";
    append(1);
    EXPECT_TRUE(lastLineWhollyInView()) << "the line after a full view scrolls in: top " << list->topRow();
    append(40);
    EXPECT_TRUE(lastLineWhollyInView()) << "a burst of lines ends with the newest in view";

    // Scrolled back, by the bar or by a key, the reader stays where they are.
    bar->setValue(5);
    append(3);
    EXPECT_EQ(list->topRow(), 5);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(list->topRow(), 0);
    append(2);
    EXPECT_EQ(list->topRow(), 0);
    EXPECT_EQ(list->selectedRow(), 0);

    // End goes to the last line, and from there the log follows again.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->selectedRow(), list->rowCount() - 1);
    EXPECT_TRUE(lastLineWhollyInView());
    append(1);
    EXPECT_TRUE(lastLineWhollyInView());
    // The selection was on the last line before the append, and one more line now lies under it.
    EXPECT_EQ(list->selectedRow(), list->rowCount() - 2) << "the selection stays on its line";

    // Once cleared, the log starts at the top and follows from there.
    log.clear();
    append(shown + 2);
    EXPECT_TRUE(lastLineWhollyInView());
}

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    // Returning false passes the event on, so the widget paints as usual while it is being
    // counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Guards the cost of a long log: appending to thousands of lines must not repaint the scroll bar
// each time. The picture is compared as well, since skipping a paint that was needed would also
// give a count of zero.
TEST_F(QuibWindowTest, TheScrollBarIsRepaintedOnlyWhenItsSliderMoves) {
    auto* list = control<LogView>("List1");
    QScrollBar* bar = list->verticalScrollBar();
    auto& log = window->core().List1();
    for (int i = 0; i < 5000; ++i) log.append(u"Ann: line");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));
    QCoreApplication::processEvents();
    struct Case {
        const char* name;
        bool atEnd;
    };
    // At the top, the maximum grows while the value stays 0; at the end, both grow together. The
    // two take different ways through the bar's update, so both are tried.
    for (const Case& c : {Case{"scrolled back to the top", false}, Case{"following at the end", true}}) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.atEnd ? bar->maximum() : 0);
        // Lets the repaint caused by setValue() happen now, before the counting starts.
        QCoreApplication::processEvents();
        // grab() paints the widget and would be counted itself, so this picture is taken before
        // the filter is installed and the second one after it is removed.
        const QImage before = bar->grab().toImage();
        PaintCounter counter;
        bar->installEventFilter(&counter);
        // A line more in five thousand moves the slider by less than a pixel.
        for (int i = 0; i < 20; ++i) {
            log.append(u"Ann: one more");
            QCoreApplication::processEvents();
        }
        bar->removeEventFilter(&counter);
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(bar->grab().toImage(), before) << "and it looks as it did";
        EXPECT_EQ(bar->value(), c.atEnd ? bar->maximum() : 0);
    }
    // A slider that does move is repainted: back at the top after Home.
    PaintCounter counter;
    bar->installEventFilter(&counter);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
    bar->removeEventFilter(&counter);
}

TEST_F(QuibWindowTest, WindowedControlsLieAboveTheTitle) {
    // The title's bottom row overlaps the list's top row; the list stays whole.
    auto* list = control<LogView>("List1");
    // childAt() gives the deepest widget at the point, which may be a part inside the list, so a
    // descendant is accepted as well. Row 48 belongs to both rectangles and goes to the list; row
    // 47 is the title's alone.
    QWidget* atListTop = client()->childAt(10, 48);
    ASSERT_NE(atListTop, nullptr);
    EXPECT_TRUE(atListTop == list || list->isAncestorOf(atListTop));
    EXPECT_EQ(client()->childAt(10, 47), control<QLabel>("QuibTitle"));
}

// The tab chain has two stops and wraps around: labels take no focus and the two line edits are
// hidden. Keys are sent to whichever widget has the focus, as a keyboard would.
TEST_F(QuibWindowTest, FocusStartsOnTheLogAndTabGoesBetweenTheLogAndClear) {
    auto* list = control<LogView>("List1");
    auto* clear = control<QCheckBox>("Check1");
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), clear);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), clear);
}

// One menu command: name is the object name it is found by, caption the text the user sees. Two
// commands share the caption "Help", so the caption alone would not tell them apart.
struct ExpectedCommand {
    const char* menu;  // null: a top-level entry of its own
    const char* name;
    const char* caption;
    QKeySequence shortcut;
};

TEST_F(QuibWindowTest, MenusHaveTheirCaptionsAndShortcutsAndNoMnemonics) {
    QStringList topLevel;
    for (QAction* entry : window->menuBar()->actions()) topLevel << entry->text();
    EXPECT_EQ(topLevel, QStringList({"File", "Options", "Help"}));
    // The third top-level entry is a plain action that opens no menu: a click on it acts at once.
    EXPECT_EQ(window->menuBar()->actions().at(2), action("Help2"));
    EXPECT_EQ(action("Help2")->menu(), nullptr);

    const std::vector<ExpectedCommand> commands = {
        {"File", "Minimise", "Minimise", QKeySequence(Qt::Key_F1)},
        {"File", "About", "About", QKeySequence(Qt::Key_F2)},
        {"File", "Help", "Help", QKeySequence(Qt::Key_F3)},
        {"File", "Exit", "Exit", QKeySequence(Qt::Key_F4)},
        {"Options", "RON", "Restore Original Nickname", QKeySequence(Qt::Key_F5)},
        {nullptr, "Help2", "Help", QKeySequence()},
    };
    // Collects the expected captions per menu in the order of the table. Comparing whole lists
    // then also catches an extra entry or a changed order, which looking up the single commands
    // would miss.
    std::map<QString, QStringList> itemsOf;
    for (const ExpectedCommand& want : commands) {
        SCOPED_TRACE(want.name);
        QAction* command = action(want.name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), want.caption);
        EXPECT_EQ(command->shortcut(), want.shortcut);
        if (want.menu != nullptr) itemsOf[want.menu] << want.caption;
    }
    for (const auto& [menuName, items] : itemsOf) {
        // The menus carry their caption as object name, so the same string serves for both.
        auto* menu = window->findChild<QMenu*>(menuName);
        ASSERT_NE(menu, nullptr);
        QStringList shown;
        for (QAction* item : menu->actions()) shown << item->text();
        EXPECT_EQ(shown, items) << menuName.toStdString();
    }
    // Nothing anywhere in the window is reached by Alt and a letter.
    for (QAction* a : window->findChildren<QAction*>())
        EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString();
    EXPECT_TRUE(QKeySequence::mnemonic(control<QCheckBox>("Check1")->text()).isEmpty());
    for (QLabel* label : window->findChildren<QLabel*>()) EXPECT_EQ(label->buddy(), nullptr);
}

// F1 is the usual key for help, so the test also makes sure that no help window appears.
TEST_F(QuibWindowTest, F1MinimisesAndOpensNoHelp) {
    QTest::keyClick(window, Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }));
    EXPECT_TRUE(visibleWindows("Help1").isEmpty());
}

TEST_F(QuibWindowTest, F2OpensAboutOnceAndBringsItToTheFront) {
    QTest::keyClick(window, Qt::Key_F2);
    ASSERT_EQ(visibleWindows("About1").size(), 1);
    QWidget* about = visibleWindows("About1").front();
    // Without a parent, About is a window of its own that can lie behind the main one and stays
    // open after it; the F4 test relies on this.
    EXPECT_EQ(about->parentWidget(), nullptr);
    EXPECT_EQ(about->geometry(), About1::openingGeometry());
    EXPECT_TRUE(QTest::qWaitForWindowActive(about));

    pressOnMain(Qt::Key_F2);
    ASSERT_EQ(visibleWindows("About1").size(), 1);
    // The same pointer is expected: the second F2 raises the window already open instead of
    // replacing it with a new one.
    EXPECT_EQ(visibleWindows("About1").front(), about);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == about; }));
}

TEST_F(QuibWindowTest, F3AndTheTopLevelHelpShowOneHelpWindow) {
    QTest::keyClick(window, Qt::Key_F3);
    ASSERT_EQ(visibleWindows("Help1").size(), 1);
    QWidget* help = visibleWindows("Help1").front();
    EXPECT_EQ(help->geometry(), Help1::openingGeometry());

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar* bar = window->menuBar();
    // Clicks the entry where it is drawn in the menu bar, since it has no shortcut that a key
    // press could use.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action("Help2")).center());
    EXPECT_EQ(visibleWindows("Help1"), QList<QWidget*>{help});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }));
}

TEST_F(QuibWindowTest, AClosedWindowOpensAgainAtItsPlace) {
    QTest::keyClick(window, Qt::Key_F3);
    QPointer<QWidget> help = visibleWindows("Help1").front();
    // Moved and resized before closing, so that opening at the usual place again cannot be a
    // leftover of the old window. The QPointer turns null once that window is really destroyed,
    // which happens in the event loop and not within close().
    help->setGeometry(20, 30, 300, 120);
    help->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull(); })) << "destroyed when closed";

    pressOnMain(Qt::Key_F3);
    ASSERT_EQ(visibleWindows("Help1").size(), 1);
    EXPECT_EQ(visibleWindows("Help1").front()->geometry(), Help1::openingGeometry());
}

TEST_F(QuibWindowTest, F4ClosesOnlyTheMainWindowAndQuibStopsAnswering) {
    QTest::keyClick(window, Qt::Key_F2);
    QWidget* about = visibleWindows("About1").front();
    pressOnMain(Qt::Key_F4);
    // Closing destroys the main window, so nothing may be called through the pointer after this
    // line; the checks below use About and the fake client.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    EXPECT_TRUE(about->isVisible());
    // The window must take its handler back when it goes, otherwise the client would call into a
    // destroyed object with the next message.
    EXPECT_EQ(factory.client->handler, nullptr) << "messages after the close reach no one";
    EXPECT_EQ(factory.client->nickname, u"Sam [Quib Loaded]") << "nothing is put back";
}

TEST_F(QuibWindowTest, F5RestoresTheNicknameReadAtStartUpAndGoesOnline) {
    // A name changed behind Quib's back must not be picked up: F5 writes the one read at start-up,
    // without the "[Quib Loaded]" suffix.
    factory.client->nickname = u"Changed meanwhile";
    QTest::keyClick(window, Qt::Key_F5);
    EXPECT_EQ(factory.client->nickname, u"Sam");
    ASSERT_FALSE(factory.client->statusesSet.empty());
    EXPECT_EQ(factory.client->statusesSet.back(), StatusCode::Online);
    EXPECT_TRUE(window->isVisible());
}

// A mood level with the picture and the word it should give; from fillTopRow down to row 324 the
// bar has the fill colour, above it is white.
struct BarCase {
    std::int16_t level;
    int fillTopRow;  // the first row of the fill in the client area
    QColor fill;
    QString caption;
};

TEST_F(QuibWindowTest, BarShowsTheLevelInItsRectangle) {
    // Bar: columns 520..560, rows 48..324; its top row lies under the title.
    const std::vector<BarCase> cases = {
        {0, 186, QColor(0, 0, 128), "Quib's is Normal"},
        {100, 117, QColor(10, 10, 150), "Quib's is Happy"},
        {200, 48, QColor(10, 10, 250), "Quib's is Extremely Happy"},
        {-200, 324, QColor(250, 10, 10), "Quib's is Angry"},
        // Beyond the scale the fill is kept within the bar: full, or its bottom row.
        {300, 48, QColor(10, 10, 255), "Quib's is Extremely Happy"},
        {-300, 324, QColor(255, 10, 10), "Quib's is Angry"},
        {-100, 255, QColor(150, 10, 10), "Quib's is sad"},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.level);
        // Draws the given level straight into the window, without messages, so levels beyond the
        // scale can be tried too.
        ASSERT_TRUE(showemotion(c.level, *window).ok());
        const QImage image = clientPixels();
        EXPECT_EQ(pixel(image, 540, 48), formColour()) << "the title covers the bar's top row";
        for (int y = 49; y <= 324; ++y) {
            const QColor want = y >= c.fillTopRow ? c.fill : kWhite;
            // The first, middle and last column of the bar, so a fill that is too narrow fails;
            // the checks of columns 519 and 561 below catch one that is too wide.
            for (int x : {520, 540, 560}) {
                if (pixel(image, x, y) != want) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << pixel(image, x, y).name().toStdString()
                                  << " instead of " << want.name().toStdString();
                    // Stops at the first wrong pixel; a fill that is off would otherwise report
                    // hundreds of them.
                    return;
                }
            }
            EXPECT_EQ(pixel(image, 519, y), formColour());
            EXPECT_EQ(pixel(image, 561, y), formColour());
        }
        // The three rows between the bar's last row, 324, and the caption's first, 328, must stay
        // bare.
        for (int y = 325; y <= 327; ++y) EXPECT_EQ(pixel(image, 540, y), formColour()) << y;
        EXPECT_EQ(control<QLabel>("StatLevel")->text(), c.caption);
    }
}

TEST_F(QuibWindowTest, IncomingMessagesMoveTheBarAndFillTheLog) {
    const ReplyRule& rule = risingRule();
    // The division rounds down, so the level reached is the largest multiple of the rule's step
    // not above 150: steps of 20 would give 7 messages and level 140. That stays within the scale,
    // where the top of the fill depends on the level.
    const int steps = 150 / *rule.moodDelta;
    for (int i = 0; i < steps; ++i) receive(rule.trigger);

    const auto level = static_cast<std::int16_t>(steps * *rule.moodDelta);
    ASSERT_EQ(window->core().emotionLevel(), level);
    const auto geometry = barGeometry(level, kEmotionBarShape);
    ASSERT_TRUE(geometry.has_value());
    // The geometry counts fifteen units to a pixel; a value of 1755 is row 117.
    const int top = static_cast<int>(geometry->fillTop) / 15;
    const QImage image = clientPixels();
    const Rgb rgb = fillColour(level);
    EXPECT_EQ(pixel(image, 540, top), QColor(rgb.red, rgb.green, rgb.blue));
    // The row just above the fill is still white, which pins the top edge to the exact row.
    EXPECT_EQ(pixel(image, 540, top - 1), kWhite);

    // The view shows the core's log itself, line by line.
    auto* list = control<LogView>("List1");
    ASSERT_EQ(list->rowCount(), steps);
    const auto& log = window->core().List1();
    // The first and the last line are enough to show that the view and the log agree at both ends.
    for (int row : {0, steps - 1}) {
        const std::u16string_view line = log.line(static_cast<std::size_t>(row));
        EXPECT_EQ(list->text(row), QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
    }
    EXPECT_TRUE(list->text(0).startsWith("Ann"));
}

TEST_F(QuibWindowTest, ReturningFromAboutRedrawsButReturningFromElsewhereDoesNot) {
    auto* caption = control<QLabel>("StatLevel");
    ASSERT_EQ(caption->text(), "Quib's is Normal") << "drawn at the first activation";

    // Another program's window: coming back from it is no activation of the form.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // A marker in place of the real caption: a redraw would overwrite it, so finding it again
    // proves that none took place. After About the same marker has to disappear.
    caption->setText("stale");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(caption->text(), "stale");

    QTest::keyClick(window, Qt::Key_F2);
    // About must really be active first; otherwise activating the main window would be no change
    // and would cause no redraw.
    ASSERT_TRUE(QTest::qWaitForWindowActive(visibleWindows("About1").front()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(caption->text(), "Quib's is Normal");
}

// Keeps every activation from the windows, as a compositor that does not
// activate a newly shown window does.
class NoActivation final : public QObject {
protected:
    // Returning true for an activation swallows it before the window sees it; other events pass.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowActivate; }
};

TEST(QuibWindowShown, DrawsTheBarAndItsWordWhenShownEvenIfNeverActivated) {
    FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow window(factory, windows);
    // The window lives on the stack here, so closing it must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Installed after the window's own filter, so it is asked first.
    NoActivation none;
    qApp->installEventFilter(&none);
    ASSERT_TRUE(window.load().ok());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    testing::settle();
    qApp->removeEventFilter(&none);
    EXPECT_EQ(window.findChild<QLabel*>("StatLevel")->text(), "Quib's is Normal");
    const QImage pixels = window.centralWidget()->grab().toImage();
    // At level 0 the fill starts at row 186, so row 100 lies above it and row 300 within it.
    EXPECT_EQ(QColor(pixels.pixel(540, 100)), QColor(255, 255, 255)) << "the bar above its fill";
    EXPECT_EQ(QColor(pixels.pixel(540, 300)), QColor(0, 0, 128)) << "the fill";
}

// Clear is a check box that works as a button: checking it empties the log and it unchecks itself.
// Were it to stay checked, the next way in the loop would find it on, and setChecked(true) would
// change nothing.
TEST_F(QuibWindowTest, ClearEmptiesTheLogHoweverTheBoxIsChecked) {
    const ReplyRule& rule = risingRule();
    auto* box = control<QCheckBox>("Check1");
    auto* list = control<LogView>("List1");
    struct Way {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Way> ways = {
        {"click", [&] { QTest::mouseClick(box, Qt::LeftButton); }},
        {"space", [&] {
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Space);
         }},
        {"set by the program", [&] { box->setChecked(true); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        receive(rule.trigger);
        receive(rule.trigger);
        // Exactly two lines also means that the round before left the log empty.
        ASSERT_EQ(list->rowCount(), 2);
        way.check();
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(list->rowCount(), 0);
        EXPECT_TRUE(window->core().List1().empty());
    }
    // On an empty log it changes nothing, and the box does not stay checked.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(list->rowCount(), 0);
    receive(rule.trigger);
    EXPECT_EQ(list->rowCount(), 1) << "the log goes on after Clear";
}

}  // namespace
}  // namespace quib::window
