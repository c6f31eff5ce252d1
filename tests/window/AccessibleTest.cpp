// What a screen reader is given by the main window: the log as a list of its
// lines, the bar as a value with its word, the shown controls named, the
// hidden string fields left out. That new lines are announced is read over
// the accessibility bus itself (atspi-reader.sh): without a reader on a bus
// the toolkit sends no announcements.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <vector>

#include "emotion/EmotionBar.h"
#include "window/LogView.h"
#include "window/QuibWindow.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::FakeFactory;

// Loads and shows a real QuibWindow over a fake client, then asks Qt's accessibility interfaces
// what a reader would get.
class AccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before load(), so that the window can pick the name up; a later test checks that
        // this name does not reach the reader.
        factory.client->nickname = u"Sam";
        window = new QuibWindow(factory, windows);
        // A failed ASSERT in SetUp skips the test body, while TearDown still runs.
        ASSERT_TRUE(window->load().ok());
        window->show();
        // Keyboard focus needs an active window, and the focused state is checked below.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Deletes the window here, while the factory and the windows object it was given still exist.
    void TearDown() override {
        delete window;
    }
    // Gives null when no widget has that name. Qt owns the interface, so it must not be deleted.
    QAccessibleInterface* of(const char* name) {
        return QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(QString::fromLatin1(name)));
    }
    FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow* window = nullptr;
};

TEST_F(AccessibleTest, TheLogIsAListOfItsLinesAndAnnouncesEachNewOne) {
    QAccessibleInterface* list = of("List1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Reply log");
    EXPECT_EQ(list->childCount(), 0);

    auto& log = window->core().List1();
    // Lines are added through the core's list, not the view, so this also covers the way from the
    // core to what the reader sees.
    for (const char16_t* line : {u"Ann: one", u"Ann: two", u"Ann: three"}) log.append(line);
    ASSERT_EQ(list->childCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* line = list->child(row);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->role(), QAccessible::ListItem);
        EXPECT_EQ(line->parent(), list);
        // child() and indexOfChild() must be each other's inverse, or a reader loses its place in
        // the list.
        EXPECT_EQ(list->indexOfChild(line), row);
        EXPECT_EQ(line->text(QAccessible::Name), window->findChild<LogView*>("List1")->text(row));
        EXPECT_EQ(list->child(row), line) << "one object per line";
    }
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Ann: two");
    // One past the last row gives null rather than an empty item.
    EXPECT_EQ(list->child(3), nullptr);

    // Selecting a line tells the reader which.
    auto* view = window->findChild<LogView*>("List1");
    view->setFocus();
    // End moves to the last line, row 2 of 3, and selects it.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(list->child(2)->state().selected);
    EXPECT_TRUE(list->child(2)->state().focused);
    EXPECT_EQ(list->focusChild(), list->child(2));

    // Row 0 is used again after the clear, so an object kept from before would still answer "Ann:
    // one".
    log.clear();
    EXPECT_EQ(list->childCount(), 0);
    log.append(u"Ann: four");
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Ann: four");
}

TEST_F(AccessibleTest, TheBarIsAValueWithTheWordForIt) {
    QAccessibleInterface* bar = of("EmotionBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Quib's mood");
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), -200);
    EXPECT_EQ(value->maximumValue().toInt(), 200);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_EQ(bar->text(QAccessible::Description), "Quib's is Normal");

    // A message that moves the mood.
    const ReplyRule* moving = nullptr;
    // Keeps the last rule that lowers the mood, as the loop does not stop at the first. moodDelta
    // may be unset, so that is tested before its value.
    for (const ReplyRule& rule : replyTable().rules())
        if (rule.moodDelta && *rule.moodDelta < 0) moving = &rule;
    ASSERT_NE(moving, nullptr);
    // Many rounds, as one message may move the mood only a little: at -1 for each, sixty would
    // reach -60.
    for (int i = 0; i < 60; ++i) {
        auto session = std::make_shared<fakes::FakeSession>();
        auto user = std::make_shared<fakes::FakeUser>(u"Ann");
        (void)factory.client->handler->MSN_OnTextReceived(session, user, u"", &moving->trigger, nullptr);
    }
    // Makes sure the mood really moved; otherwise the comparisons below could hold for a bar that
    // stood still.
    ASSERT_LT(window->core().emotionLevel(), -10);
    EXPECT_EQ(value->currentValue().toInt(), window->core().emotionLevel());
    // The bar's description must be the very text the window shows in StatLevel, so readers and
    // viewers get the same word.
    EXPECT_EQ(bar->text(QAccessible::Description), window->findChild<QLabel*>("StatLevel")->text());
    EXPECT_NE(bar->text(QAccessible::Description), "Quib's is Normal");
}

TEST_F(AccessibleTest, ShownControlsAreNamedAndTheHiddenFieldsAreLeftOut) {
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(window->centralWidget());
    ASSERT_NE(form, nullptr);
    QStringList names;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface* control = form->child(i);
        ASSERT_NE(control, nullptr);
        EXPECT_NE(control->role(), QAccessible::EditableText) << "the string fields are no boxes to type in";
        EXPECT_FALSE(control->text(QAccessible::Name).isEmpty()) << control->object()->objectName().toStdString();
        // The index counts only the children that are exposed, so the hidden fields must leave no
        // gaps in it.
        EXPECT_EQ(form->indexOfChild(control), i);
        names << control->text(QAccessible::Name);
    }
    EXPECT_TRUE(names.contains("Clear"));
    EXPECT_TRUE(names.contains("Quib"));
    EXPECT_TRUE(names.contains("Reply log"));
    EXPECT_TRUE(names.contains("Quib's mood"));
    EXPECT_FALSE(names.contains("Sam")) << "the nickname kept in the hidden fields";
    // The field exists as a widget, but -1 says that it is not among the form's children.
    EXPECT_EQ(form->indexOfChild(of("Text1")), -1);
}

TEST_F(AccessibleTest, LinesScrolledOutOfViewAreMarkedOffScreen) {
    auto& log = window->core().List1();
    // Far more lines than fit, so that the view has to scroll.
    for (int i = 0; i < 100; ++i) log.append(u"Ann: line");
    testing::settle();
    auto* view = window->findChild<LogView*>("List1");
    QAccessibleInterface* list = of("List1");
    ASSERT_EQ(list->childCount(), 100);
    const int top = view->topRow();
    ASSERT_GT(top, 0) << "the view follows the newest line";
    struct Row {
        int row;
        bool offscreen;
    };
    // Lines that fit in full. With a viewport of 205 pixels and lines of 20, this is 10, and
    // partial is true for the 5 pixels left over.
    const int whole = view->viewport()->height() / view->lineHeight();
    const bool partial = view->viewport()->height() % view->lineHeight() != 0;
    // The rows on both sides of the top edge, the last one that fits in full, and the two ends of
    // the log.
    const std::vector<Row> followed = {
        {0, true}, {top - 1, true}, {top, false}, {top + whole - 1, false}, {99, false},
    };
    for (const Row& r : followed) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(list->child(r.row)->state().offscreen, r.offscreen);
    }
    // Scrolled back to the top, the newest lines go out of view; one cut by
    // the bottom edge is still in view.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    // The next table counts from row 0 at the top, so it means nothing unless the view really
    // scrolled there.
    ASSERT_EQ(view->topRow(), 0);
    // In the example of 205 and 20 pixels, rows 0 to 9 are whole, row 10 is cut but still on
    // screen, and row 11 is off. Without a remainder, row 10 is off as well.
    const std::vector<Row> atTop = {
        {0, false}, {whole - 1, false}, {whole, !partial}, {whole + 1, true}, {99, true},
    };
    for (const Row& r : atTop) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(list->child(r.row)->state().offscreen, r.offscreen);
    }
    // Invisible is a different state from off screen: it follows the window being hidden, not the
    // scrolling.
    EXPECT_FALSE(list->child(0)->state().invisible);
    window->hide();
    EXPECT_TRUE(list->child(0)->state().invisible) << "a hidden window's lines are not shown";
}

}  // namespace
}  // namespace quib::window
