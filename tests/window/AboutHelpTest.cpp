/*
 * Builds the About1 and Help1 windows and compares their titles, geometry, colours and labels with
 * fixed values. Each layout test passes its window to one shared check for window-wide rules and
 * its table of labels to another, and neither check needs the window to be shown. The last test
 * does show both windows, because it resizes them and has to wait for real events. Widgets are
 * found by object name, so renaming one breaks the lookup even when the window looks the same.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "common/BuildSettings.h"
#include "window/About1.h"
#include "window/Help1.h"

namespace quib::window {
namespace {

// Passes the length along because a string_view need not end in a null byte. Qt counts in a signed
// type, hence the cast.
QString setting(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// One label as the window must show it; rectangles in pixels, 15 twips each.
struct ExpectedLabel {
    const char* name;
    // Relative to the label's parent, which is the frame in About1 and the window itself in Help1.
    QRect rect;
    QString text;
    // Points times 96 / 72, rounded: 12 points are 16 pixels, and 14 points are 18.67, so 19.
    int pixelSize;  // the point size at 96 dots per inch
    Qt::Alignment alignment;
    // Matters where labels overlap: in About1 the first label covers rows 16 to 80 and Label2
    // starts at 72, so an opaque Label2 would paint over its lower edge.
    bool opaque;
};

// The ASSERT inside leaves only this function: after a missing label the rest of the table is not
// checked, but the calling test goes on.
void expectLabels(QWidget* parent, const std::vector<ExpectedLabel>& expected) {
    for (const ExpectedLabel& want : expected) {
        SCOPED_TRACE(want.name);
        // Only direct children count, since the expected rectangles are relative to this parent.
        auto* label = parent->findChild<QLabel*>(QString::fromLatin1(want.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), want.rect);
        EXPECT_EQ(label->text(), want.text);
        // Keeps Qt from guessing the format, so a setting that looks like markup is shown as it
        // is.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, want.alignment);
        EXPECT_EQ(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop);
        EXPECT_EQ(label->autoFillBackground(), want.opaque);
        // Describes the font really found, not the one asked for, so a machine with neither family
        // fails here.
        const QFontInfo face(label->font());
        EXPECT_TRUE(face.family() == "Arial" || face.family() == "Liberation Sans") << face.family().toStdString();
        EXPECT_TRUE(face.bold());
        EXPECT_EQ(face.pixelSize(), want.pixelSize);
    }
}

// Resizable, with every title-bar button, and the icon the main window carries.
void expectStandardWindow(QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_FALSE(flags.testFlag(Qt::CustomizeWindowHint)) << "the system's standard buttons";
    // A window of fixed size has equal minimum and maximum sizes.
    EXPECT_NE(window.minimumSize(), window.maximumSize()) << "the border can be resized";
    EXPECT_EQ(window.parentWidget(), nullptr);
    EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(32, 32)));
}

TEST(About1, IsLaidOutAsDrawn) {
    About1 about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.geometry(), QRect(191, 201, 442, 195));
    expectStandardWindow(about);
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(192, 192, 192));

    auto* frame = about.findChild<QGroupBox*>("Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 441, 193));
    EXPECT_TRUE(frame->title().isEmpty());
    EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(192, 192, 192));

    expectLabels(frame, {
        {"About", QRect(8, 16, 425, 65),
         "Quib Is An Advanced MSN Messenger Assistant, Made By " + setting(build::kMakersNames), 16,
         Qt::AlignHCenter, true},
        {"Label2", QRect(8, 72, 425, 81),
         "Quib Is Updated Daily, Please Check The Website " + setting(build::kSiteAddress) + " Or Email Us At", 19,
         Qt::AlignHCenter, false},
        {"Label1", QRect(8, 160, 425, 25), setting(build::kContactAddress), 16, Qt::AlignHCenter, true},
    });
    auto* title = frame->findChild<QLabel*>("About");
    EXPECT_EQ(title->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST(Help1, IsLaidOutAsDrawn) {
    Help1 help;
    EXPECT_EQ(help.windowTitle(), "Help");
    EXPECT_EQ(help.geometry(), QRect(191, 186, 456, 236));
    expectStandardWindow(help);
    // Label2 ends at 56 + 209 = 265, below the window's height of 236; the label is expected to
    // keep its full size and not be fitted to the window.
    expectLabels(&help, {
        {"Label1", QRect(0, 0, 449, 49), "Quib Help", 35, Qt::AlignHCenter, true},
        {"Label2", QRect(0, 56, 457, 209),
         "Quib Is Very Simple To Use, All You Do Is Load It Up, And Quib Is Fully Working. You Can See Everything "
         "Quib Says On The View Screen. To Restore Your Nickname, Click Options, Restore Original Nickname, And "
         "Your Nickname Will Be Restored.",
         21, Qt::AlignHCenter, true},
    });
}

TEST(AboutAndHelp, LabelsStayPutWhenTheWindowIsResized) {
    About1 about;
    Help1 help;
    about.show();
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    // Copied before the resize, to compare with afterwards.
    const QRect aboutLabel = about.findChild<QLabel*>("Label2")->geometry();
    const QRect helpLabel = help.findChild<QLabel*>("Label2")->geometry();
    // One window grows and the other shrinks below its labels, so a layout that stretched or
    // squeezed them would show either way.
    about.resize(900, 700);
    help.resize(120, 80);
    // Lets pending resize events run first; without this, labels could seem to stay put only
    // because nothing had reacted yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(about.size(), QSize(900, 700));
    EXPECT_EQ(about.findChild<QLabel*>("Label2")->geometry(), aboutLabel);
    EXPECT_EQ(help.findChild<QLabel*>("Label2")->geometry(), helpLabel);
}

}  // namespace
}  // namespace quib::window
