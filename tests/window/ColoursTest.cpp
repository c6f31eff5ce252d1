// The windows' colours: the form in the desktop's colours and its texts
// readable on it, under a light and under a dark palette, checked on the
// pixels as shown; the greys that About keeps whatever the desktop.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <vector>

#include "window/About1.h"
#include "window/Colours.h"
#include "window/Help1.h"
#include "window/QuibWindow.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::FakeFactory;
using testing::pixel;

// A dark desktop for the tests, with the button colour kept distinct from the window colour so
// that a form painted with the wrong one shows up.
QPalette darkPalette() {
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor text(230, 230, 230);
    // The active and inactive groups get the same colours, so the result does not depend on which
    // window has the focus. The disabled group keeps its defaults.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Button, QColor(60, 60, 64));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Base, QColor(30, 30, 30));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Light, QColor(90, 90, 90));
        dark.setColor(group, QPalette::Dark, QColor(20, 20, 20));
    }
    return dark;
}

// The colour most pixels of the area have: the background behind the text.
QColor backgroundOf(const QImage& image, const QRect& area) {
    // Counts every pixel of the area by colour. Text covers less of its box than the space around
    // it, so the most frequent colour is the background.
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    // Left as they are when the area lies wholly outside the image, which then gives black.
    // Between equally frequent colours the first in the hash's order wins, so the area should have
    // one clear background.
    QRgb most = 0;
    int seen = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > seen) {
            most = it.key();
            seen = it.value();
        }
    return QColor(most);
}

// How well the text stands out: the best contrast of any pixel of the area
// against its background, which for a glyph's solid strokes is the text colour's.
double textContrast(const QImage& image, const QRect& area) {
    const QColor background = backgroundOf(image, area);
    // 1 is the lowest contrast there is, that of a colour with itself. An area where no text was
    // drawn therefore stays at 1 and fails a check for 4.5.
    double best = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(pixel(image, x, y), background));
    return best;
}

// With QUIB_GRAB_DIR set, the grabs are kept there to be looked at.
void keep(const QImage& image, const char* window) {
    const QString dir = qEnvironmentVariable("QUIB_GRAB_DIR");
    if (dir.isEmpty()) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name of a parameterized test has a slash before its case, as in
    // "AboutKeepsItsGreyAndItsTextsReadOnIt/Dark". Left in, it would be taken for a directory in
    // the file's path.
    QString name = QString::fromLatin1(test->name()).replace('/', '-');
    image.save(dir + '/' + QLatin1String(window) + '-' + name + ".png");
}

// When the palette changes, relative to the life of the window: before it is made, or once it is
// already on the screen.
struct PaletteCase {
    const char* name;
    std::function<void()> before;  // run before the window is made
    std::function<void()> after;   // run once it is shown
};

// googletest finds this by argument type and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

// The palette belongs to the whole application, so it is saved before each test and put back after
// it; otherwise a dark case would colour the tests that follow.
class ColoursTest : public ::testing::TestWithParam<PaletteCase> {
protected:
    void SetUp() override { saved = QApplication::palette(); }
    void TearDown() override {
        QApplication::setPalette(saved);
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        // Deferred deletions wait for an event loop to pick them up, so they are sent by hand to
        // have windows that delete themselves gone before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QPalette saved;
};

TEST_P(ColoursTest, TheFormFollowsTheDesktopAndItsTextsReadOnIt) {
    GetParam().before();
    FakeFactory factory;
    factory.client->nickname = u"Sam";
    fakes::NoWindows windows;
    QuibWindow window(factory, windows);
    // The window is on the stack, so closing it must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.load().ok());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    GetParam().after();
    // Lets a palette set just now reach the widgets and have them repainted before the grab.
    QCoreApplication::processEvents();

    // Read after both palette steps, so the same checks fit all three cases: the form must match
    // whatever the desktop's button colour is by now.
    const QColor form = QApplication::palette().color(QPalette::Button);
    // The points below are relative to the central widget, which leaves the menu bar out of the
    // count. The grab of the whole window is only for keeping.
    const QImage image = window.centralWidget()->grab().toImage();
    keep(window.grab().toImage(), "Quib");
    EXPECT_EQ(pixel(image, 566, 200), form) << "right of the bar";
    EXPECT_EQ(pixel(image, 300, 396), form) << "the bottom strip";
    EXPECT_EQ(pixel(image, 540, 100), QColor(255, 255, 255)) << "the bar keeps its white";
    EXPECT_EQ(pixel(image, 540, 300), QColor(0, 0, 128)) << "and its fill";

    auto* check = window.findChild<QCheckBox*>("Check1");
    // The check box's own geometry includes its indicator, whose pixels could supply the contrast
    // even if the text were unreadable. The style is asked for the part that holds the text, and
    // that is moved by the box's position into the image.
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    const QRect checkText =
        check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).translated(check->pos());
    const std::vector<std::pair<const char*, QRect>> texts = {
        {"QuibTitle", window.findChild<QLabel*>("QuibTitle")->geometry()},
        {"StatLevel", window.findChild<QLabel*>("StatLevel")->geometry()},
        {"Names", window.findChild<QLabel*>("Names")->geometry()},
        {"Check1", checkText},
    };
    for (const auto& [name, area] : texts) {
        SCOPED_TRACE(name);
        // Also proves that the labels do not paint a background of their own over the form.
        EXPECT_EQ(backgroundOf(image, area), form);
        // 4.5 to 1 is the usual minimum contrast for normal-sized text in the WCAG guidelines.
        EXPECT_GE(textContrast(image, area), 4.5);
    }
}

// The same palettes as for the form, but here the grey must not follow them, and the text colour
// has to suit that fixed grey even when the desktop's own text is light.
TEST_P(ColoursTest, AboutKeepsItsGreyAndItsTextsReadOnIt) {
    GetParam().before();
    About1 about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    GetParam().after();
    QCoreApplication::processEvents();
    const QImage image = about.grab().toImage();
    keep(image, "About1");
    const QColor grey(192, 192, 192);
    // Inside the frame's edge, and across each label where its text does not reach.
    for (QPoint at : {QPoint(4, 100), QPoint(220, 4), QPoint(10, 20), QPoint(430, 20), QPoint(10, 170),
                      QPoint(430, 170), QPoint(10, 100)})
        EXPECT_EQ(pixel(image, at.x(), at.y()), grey) << at.x() << "," << at.y();
    auto* frame = about.findChild<QGroupBox*>("Frame1");
    for (const char* name : {"About", "Label2", "Label1"}) {
        SCOPED_TRACE(name);
        // A label's geometry is relative to the frame, so the frame's position is added to find it
        // in the grab of the whole window.
        const QRect area = frame->findChild<QLabel*>(name)->geometry().translated(frame->pos());
        EXPECT_EQ(backgroundOf(image, area), grey);
        EXPECT_GE(textContrast(image, area), 4.5);
    }
}

TEST_P(ColoursTest, HelpsTextsReadOnTheDesktopsColour) {
    GetParam().before();
    Help1 help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    GetParam().after();
    QCoreApplication::processEvents();
    const QImage image = help.grab().toImage();
    keep(image, "Help1");
    for (const char* name : {"Label1", "Label2"}) {
        SCOPED_TRACE(name);
        // No background colour is demanded here, only that the text stands out from whatever is
        // behind it.
        EXPECT_GE(textContrast(image, help.findChild<QLabel*>(name)->geometry()), 4.5);
    }
}

// The third case changes the palette under a window already shown, which catches colours worked
// out once at construction and not renewed.
INSTANTIATE_TEST_SUITE_P(
    Palettes, ColoursTest,
    ::testing::Values(PaletteCase{"Light", [] {}, [] {}},
                      PaletteCase{"Dark", [] { QApplication::setPalette(darkPalette()); }, [] {}},
                      PaletteCase{"TurnedDarkWhileShown", [] {}, [] { QApplication::setPalette(darkPalette()); }}),
    [](const ::testing::TestParamInfo<PaletteCase>& param) { return std::string(param.param.name); });

TEST(Colours, AFixedTextColourGivesWayOnlyWhereItWouldNotRead) {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    EXPECT_EQ(readableOn(black, QColor(212, 208, 200)), black);
    EXPECT_EQ(readableOn(black, QColor(239, 239, 239)), black);
    // Black on this dark grey has a contrast of only about 1.9, so the wanted colour gives way. In
    // the next line white on the light grey has about 1.8, and black takes its place.
    EXPECT_EQ(readableOn(black, QColor(60, 60, 64)), white);
    EXPECT_EQ(readableOn(white, QColor(192, 192, 192)), black);
    EXPECT_EQ(readableOn(QColor(230, 230, 230), QColor(45, 45, 48)), QColor(230, 230, 230));
    // The two ends of the scale: (1 + 0.05) / (0 + 0.05) = 21 for black and white, and 1 for a
    // colour on itself.
    EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(white, white), 1.0, 1e-9);
}

// The text colour asked for, the background it stands on, and the colour that should be shown in
// the end.
struct ThresholdCase {
    const char* name;
    QColor wanted;
    QColor background;
    QColor shown;
};

TEST(Colours, TheThresholdIsFourAndAHalfToOne) {
    // Greys whose contrast lies just either side of 4.5: with black, 116 gives
    // 4.49 (too little: white reads better there, at 4.67) and 117 4.56; with
    // white, 118 gives 4.54 and 119 4.48 (black reads better, at 4.69).
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // Confirms first that the greys really lie on either side of the limit. If the ratio were
    // computed differently, these would fail rather than let the cases below test something else.
    ASSERT_LT(contrastRatio(black, QColor(116, 116, 116)), 4.5);
    ASSERT_GT(contrastRatio(black, QColor(117, 117, 117)), 4.5);
    ASSERT_LT(contrastRatio(white, QColor(119, 119, 119)), 4.5);
    ASSERT_GT(contrastRatio(white, QColor(118, 118, 118)), 4.5);
    const std::vector<ThresholdCase> cases = {
        {"black just too faint on grey 116: white", black, QColor(116, 116, 116), white},
        {"black just enough on grey 117: kept", black, QColor(117, 117, 117), black},
        {"white just enough on grey 118: kept", white, QColor(118, 118, 118), white},
        {"white just too faint on grey 119: black", white, QColor(119, 119, 119), black},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableOn(c.wanted, c.background), c.shown)
            << contrastRatio(c.wanted, c.background);
    }
}

TEST(Colours, TheFormsTextIsTheDesktopsButtonTextWhereThatReadsElseBlackOrWhite) {
    // Sets just the two roles under test, in the active group; the rest of the palette stays at
    // its defaults.
    const auto palette = [](QColor button, QColor text) {
        QPalette p;
        p.setColor(QPalette::Active, QPalette::Button, button);
        p.setColor(QPalette::Active, QPalette::ButtonText, text);
        return p;
    };
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // In the last case text and button are the same colour, a contrast of 1, so the text is
    // replaced, and on so dark a grey by white.
    const std::vector<ThresholdCase> cases = {
        {"the classic grey and black", black, QColor(212, 208, 200), black},
        {"a button text just readable", black, QColor(117, 117, 117), black},
        {"a button text just too faint", black, QColor(116, 116, 116), white},
        {"a dark theme's light text", QColor(230, 230, 230), QColor(60, 60, 64), QColor(230, 230, 230)},
        {"a theme whose button text matches its button", QColor(60, 60, 64), QColor(60, 60, 64), white},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QPalette desktop = palette(c.background, c.wanted);
        EXPECT_EQ(formBackground(desktop), c.background);
        EXPECT_EQ(formText(desktop), c.shown);
    }
}

}  // namespace
}  // namespace quib::window
