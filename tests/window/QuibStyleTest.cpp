// Quib's style draws as the desktop's: the icons a menu bar's extension
// button asks for at start, read only later, are the style's own when drawn,
// and a menu bar too narrow for its entries shows its extension with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "window/QuibStyle.h"

namespace quib::window {
namespace {

QImage imageOf(const QIcon& icon, int side, qreal scale = 1) { return icon.pixmap(QSize(side, side), scale).toImage(); }

TEST(QuibStyleTest, StandardIconsAreTheDesktopStylesWhetherReadNowOrLater) {
    const std::unique_ptr<QStyle> desktop(QStyleFactory::create(QStringLiteral("Fusion")));
    QuibStyle quib(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxWarning, QStyle::SP_TitleBarCloseButton}) {
        SCOPED_TRACE(static_cast<int>(which));
        const QIcon ours = quib.standardIcon(which);
        const QIcon theirs = desktop->standardIcon(which);
        EXPECT_EQ(ours.isNull(), theirs.isNull());
        EXPECT_EQ(ours.availableSizes(), theirs.availableSizes());
        for (const int side : {16, 32}) EXPECT_EQ(imageOf(ours, side), imageOf(theirs, side)) << side;
        EXPECT_EQ(imageOf(ours, 16, 2), imageOf(theirs, 16, 2)) << "on a screen scaled twice";
    }
}

class ApplicationStyle : public ::testing::Test {
protected:
    // Whatever this test sets, the tests after it draw in the style they had.
    ~ApplicationStyle() override { QApplication::setStyle(QStyleFactory::create(before_)); }

private:
    QString before_ = QApplication::style()->name();
};

TEST_F(ApplicationStyle, AMenuBarTooNarrowShowsItsExtensionWithTheIcon) {
    useQuibStyle();
    useQuibStyle();  // once is enough: not wrapped twice
    const auto* style = qobject_cast<QuibStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(qobject_cast<QuibStyle*>(style->baseStyle()), nullptr);

    QMenuBar bar;
    for (int i = 0; i < 12; ++i) bar.addMenu(QStringLiteral("Menu %1").arg(i));
    bar.resize(120, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    const std::unique_ptr<QStyle> desktop(QStyleFactory::create(style->baseStyle()->name()));
    EXPECT_EQ(imageOf(extension->icon(), 16),
              imageOf(desktop->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar), 16));
}

}  // namespace
}  // namespace quib::window
