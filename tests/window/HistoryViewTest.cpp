// The conversation's history: how a paragraph breaks into lines, and that the
// view follows its end after any message, long or short, and stays where a
// reader scrolled back to.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMouseEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <vector>

#include "messenger/local/window/HistoryView.h"
#include "messenger/local/window/HistoryViewAccessible.h"
#include "messenger/local/window/WrappedLines.h"

namespace quib::local {
namespace {

// The starts are offsets in UTF-16 units of the first character of each line, so the first one is
// 0 even for an empty text.
struct BreakCase {
    const char* name;
    QString text;
    qreal width;
    std::vector<int> starts;
};

TEST(WrappedLines, BreaksAfterBlanksElseWhereTheLineIsFull) {
    // Every character one unit wide, a blank too.
    const CharAdvance unit = [](char32_t) { return 1.0; };
    const QString pair = QString::fromUcs4(U"\U0001F600");  // two UTF-16 units, one character
    // With a width of 5, "ab cd" fills the first line of "ab cd ef", the blank at 5 hangs past the
    // edge and the next line starts at 6. In "a bcdefgh" the long word moves down to start at 2,
    // is full after "bcdef" and goes on at 7. The surrogate pair takes units 4 and 5 but one unit
    // of width, so "e" starts a line at 6.
    const std::vector<BreakCase> cases = {
        {"empty: one empty line", "", 5, {0}},
        {"fits exactly", "abcde", 5, {0}},
        {"one more than fits, no blank: broken where full", "abcdef", 5, {0, 5}},
        {"words: after the blank", "ab cd ef", 5, {0, 6}},
        {"blanks at the end hang past the edge", "abcde   fg", 5, {0, 8}},
        {"a word longer than a line after a short one", "a bcdefgh", 5, {0, 2, 7}},
        {"no blank at all: a line every width", QString(12, 'x'), 5, {0, 5, 10}},
        {"narrower than one character: one a line", "abc", 0.5, {0, 1, 2}},
        {"a pair of surrogates is never split", "abcd" + pair + "e", 5, {0, 6}},
        {"no break before a combining mark", QString("abcde") + QChar(0x0301) + "f", 5, {0, 6}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineStarts(c.text, c.width, unit), c.starts);
    }
}

// Gives exactly the length asked for, cutting the last word if need be. Without blanks it is a
// single long word, which can break only where a line is full.
QString longText(int length, bool spaced) {
    QString text;
    text.reserve(length);
    while (text.size() < length) text += spaced ? QStringLiteral("word ") : QStringLiteral("wordy");
    text.truncate(length);
    return text;
}

// Whether the view shows its last character.
bool showsLastCharacter(const HistoryView& view) {
    // An empty box means that the character is not drawn, which must not pass as visible. The
    // whole box has to lie inside the viewport, not just a part of it.
    const QRect last = view.characterRect(view.characterCount() - 1);
    return !last.isEmpty() && view.viewport()->rect().contains(last);
}

class HistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the view is used, so that a later query for its accessible interface
        // can get the history's own.
        HistoryViewAccessible::install();
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    HistoryView view;
};

struct MessageCase {
    const char* name;
    QString text;
};

TEST_F(HistoryViewTest, FollowsItsLastLineAfterAnyMessage) {
    const std::vector<MessageCase> cases = {
        {"a short one", "Ann: hi"},
        {"100 KB with blanks", "Ann: " + longText(100 * 1024, true)},
        {"100 KB without a blank", "Ann: " + longText(100 * 1024, false)},
        {"many lines", QString("Ann: menu") + QString("\n!item").repeated(200)},
        {"a short one after the long ones", "Ann: hi"},
    };
    // All messages go into the same view, so the last short one is appended below the long ones
    // rather than to an empty history.
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        view.append(c.text);
        EXPECT_TRUE(view.showsEnd());
        EXPECT_TRUE(showsLastCharacter(view));
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        EXPECT_TRUE(view.toPlainText().endsWith(c.text));
    }
    // A narrower window breaks every line anew and still shows the end.
    view.resize(250, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.showsEnd());
    EXPECT_TRUE(showsLastCharacter(view));
}

TEST_F(HistoryViewTest, AReaderScrolledBackStaysOnTheLineTheyRead) {
    for (int i = 0; i < 100; ++i) view.append(QString("Ann: line %1").arg(i));
    view.verticalScrollBar()->setValue(10);
    const int read = view.offsetAt(QPoint(8, 2));
    ASSERT_GE(read, 0);
    // "Ann: line " is ten characters, so twelve from the start of a line take in a two-digit
    // number and tell one paragraph from another.
    const QString line = view.textBetween(read, read + 12);
    view.append("Ann: " + longText(50 * 1024, false));
    view.append("Ann: hi");
    EXPECT_FALSE(view.showsEnd());
    // Compares the text at the top rather than the scroll bar's value, since what matters is that
    // the reader still sees the same line.
    EXPECT_EQ(view.textBetween(view.offsetAt(QPoint(8, 2)), view.offsetAt(QPoint(8, 2)) + 12), line);
    // A narrower window keeps the same paragraph at the top.
    view.resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.textBetween(view.offsetAt(QPoint(8, 2)), view.offsetAt(QPoint(8, 2)) + 12), line);
}

TEST_F(HistoryViewTest, KeepsOnlyItsLatestParagraphsAndTheirTextInStep) {
    view.setMaximumParagraphs(3);
    for (int i = 0; i < 5; ++i) view.append(QString("p%1").arg(i));
    // One append with a line break adds two paragraphs. The limit of 3 had left p2, p3 and p4, so
    // p2 and p3 go.
    view.append("q1\nq2");
    EXPECT_EQ(view.paragraphCount(), 3);
    EXPECT_EQ(view.toPlainText(), "p4\nq1\nq2");
    EXPECT_EQ(view.characterCount(), 8);
    EXPECT_EQ(view.lineCount(), 3);
    // The text is "p4", a break, "q1", a break and "q2", with offsets 0 to 7. From 1 up to but not
    // including 5 that is "4", the break at 2 and "q1"; offset 6 is the "q" of "q2".
    EXPECT_EQ(view.textBetween(1, 5), "4\nq1");
    EXPECT_EQ(view.characterRect(0).topLeft().y(), 0) << "the oldest kept paragraph on the first line";
    EXPECT_EQ(view.offsetAt(view.characterRect(6).center()), 6);
    EXPECT_TRUE(view.characterRect(2).isEmpty()) << "the line break between two paragraphs is drawn nowhere";
}

// A message moves what is in view by a copy on the screen and draws only the
// lines it brought: what the screen shows must be what drawing the whole view
// anew shows, after every kind of append.
TEST_F(HistoryViewTest, ShowsAfterEachMessageWhatAWholeRedrawShows) {
    // Handling one event can post others, such as a repaint after a layout, so several rounds are
    // run before the screen is read.
    const auto settled = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    QWidget* port = view.viewport();
    const auto matchesRedraw = [&] {
        settled();
        // The viewport's place inside the view, in logical units. The grab from the screen is in
        // device pixels, so position and size are multiplied by the pixel ratio.
        const QRect area(port->mapTo(&view, QPoint(0, 0)), port->size());
        const QImage shown = view.screen()->grabWindow(view.winId()).toImage().copy(
            QRect(area.topLeft() * view.devicePixelRatio(), area.size() * view.devicePixelRatio()));
        const QImage redrawn = port->grab().toImage();
        // Both are brought to the same format without alpha, so that a difference in how the two
        // grabs store their pixels does not count as one in the picture.
        return shown.convertToFormat(QImage::Format_RGB32) == redrawn.convertToFormat(QImage::Format_RGB32);
    };
    const QString wraps = "Ann: " + QString("words that wrap ").repeated(12);
    view.setMaximumParagraphs(40);
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps build on each other and must run in this order. The second adds 60 paragraphs to
    // the first 2, which passes the limit of 40, so from then on each append also drops lines at
    // the top. The step with 39 lines and an end replaces all 40 at once.
    const std::vector<Step> steps = {
        {"the first lines, below nothing", [&] { view.append("Ann: hi\nMe: Hello "); }},
        {"lines until the view is full and past it",
         [&] {
             for (int i = 0; i < 30; ++i) view.append(QString("Ann: %1\nMe: Hello ").arg(i));
         }},
        {"at the limit: as many lines go at the top as come at the end", [&] { view.append("Ann: hi\nMe: Hello "); }},
        {"a paragraph of several lines at the limit", [&] { view.append(wraps); }},
        {"more lines than the view holds", [&] { view.append(QString("Ann: line\n").repeated(39) + "Ann: end"); }},
        {"scrolled back to the top while the top goes",
         [&] {
             // The scrolling is painted before the message comes, so that the comparison covers
             // the append and not a scroll still pending.
             view.verticalScrollBar()->setValue(0);
             settled();
             view.append("Ann: hi\nMe: Hello ");
         }},
        {"scrolled back to the middle, nothing in view changes",
         [&] {
             view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
             settled();
             view.setMaximumParagraphs(0);
             view.append("Ann: hi");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_TRUE(matchesRedraw());
    }
}

TEST_F(HistoryViewTest, TextIsSelectedWithTheMouseCopiedAndShownSelected) {
    view.append("Ann: first line\nSam: second line\nAnn: third");
    // From "line" of the first paragraph to "second" of the next, dragged.
    const QRect from = view.characterRect(11);
    // Six past the start of "second" is the blank after it. The release falls on that blank's left
    // edge, so the selection ends just behind the word.
    const QRect to = view.characterRect(static_cast<int>(view.toPlainText().indexOf("second")) + 6);
    ASSERT_FALSE(from.isEmpty());
    ASSERT_FALSE(to.isEmpty());
    QWidget* port = view.viewport();
    // One pixel inside the left edge, so that the position taken is before the character and not
    // after it.
    const QPoint pressed(from.left() + 1, from.center().y());
    const QPoint released(to.left() + 1, to.center().y());
    QTest::mousePress(port, Qt::LeftButton, {}, pressed);
    // A move with the button held, as a drag sends it.
    QMouseEvent moved(QEvent::MouseMove, released, port->mapToGlobal(released), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(port, &moved);
    QTest::mouseRelease(port, Qt::LeftButton, {}, released);
    EXPECT_EQ(view.selectedText(), "line\nSam: second");
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(reading, nullptr);
    ASSERT_NE(reading->textInterface(), nullptr);
    ASSERT_EQ(reading->textInterface()->selectionCount(), 1);
    int start = -1;
    int end = -1;
    // The accessible interface must report the same offsets as the view uses, so they are fed back
    // to the view to get the text.
    reading->textInterface()->selection(0, &start, &end);
    EXPECT_EQ(view.textBetween(start, end), "line\nSam: second");

    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line\nSam: second");

    // Shown in the highlight: most of the selected word's box, none of the speaker's before it.
    const QImage pixels = port->grab().toImage();
    // The share of a box's pixels that have the highlight colour. Active and inactive highlight
    // both count, since the window may or may not have the focus.
    const auto highlightedShare = [&](const QRect& box) {
        const QColor highlight = view.palette().color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = view.palette().color(QPalette::Inactive, QPalette::Highlight);
        int lit = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = pixels.pixelColor(QPoint(x, y) * pixels.devicePixelRatio());
                lit += c == highlight || c == inactive ? 1 : 0;
            }
        return static_cast<double>(lit) / (box.width() * box.height());
    };
    const QRect word = from.united(view.characterRect(14));
    const QRect speaker = view.characterRect(0).united(view.characterRect(3));
    // The strokes of the letters cover part of the highlight, so more than half is asked for
    // rather than all of it.
    EXPECT_GT(highlightedShare(word), 0.5);
    EXPECT_EQ(highlightedShare(speaker), 0.0);

    // Older paragraphs dropped at the top keep the selection on its text.
    view.setMaximumParagraphs(4);
    view.append("Ann: more");
    view.append("Ann: more");
    EXPECT_EQ(view.paragraphCount(), 4);
    EXPECT_EQ(view.selectedText(), "Sam: second") << "the first paragraph went, with its part";

    view.setFocus();
    QTest::keySequence(&view, QKeySequence::SelectAll);
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.toPlainText());
}

}  // namespace
}  // namespace quib::local
