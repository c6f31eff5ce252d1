/*
 * Checks where besideRect puts a window next to an anchor, using plain rectangles for a range of
 * screens and no real windows.
 */
#include <gtest/gtest.h>

#include "window/Beside.h"

namespace quib::window {
namespace {

struct BesideCase {
    const char* name;
    QRect available;
    QRect expected;
};

TEST(Beside, RightOfTheAnchorElseLeftElseAsNearAsTheScreenAllows) {
    // A 573 x 399 anchor at 130, 130; a 420 x 460 window with a 200 x 150 minimum; a gap of 40.
    const QRect anchor(130, 130, 573, 399);
    const QSize size(420, 460);
    const QSize minimum(200, 150);
    // To the right, x is 130 + 573 + 40 = 743, which fits while 743 + 420 = 1163 is within the
    // screen. To the left it is 130 - 40 - 420 = -330. With neither, the window is pushed back
    // inside: 960 - 420 = 540 across and 540 - 460 = 80 down.
    const std::vector<BesideCase> cases = {
        {"room on the right", QRect(0, 0, 1280, 800), QRect(743, 130, 420, 460)},
        {"a panel on the left of the screen", QRect(60, 0, 1220, 800), QRect(743, 130, 420, 460)},
        {"room on the left only", QRect(-600, 0, 1400, 800), QRect(-330, 130, 420, 460)},
        {"no room beside: as far right as it stays whole", QRect(0, 0, 960, 540), QRect(540, 80, 420, 460)},
        {"narrower than the window: as large as the screen", QRect(0, 0, 400, 300), QRect(0, 0, 400, 300)},
        {"smaller than its minimum: its minimum, from the corner", QRect(0, 0, 150, 100), QRect(0, 0, 200, 150)},
        {"a screen that starts elsewhere", QRect(1920, 200, 960, 540), QRect(1920, 200, 420, 460)},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(besideRect(anchor, size, minimum, c.available, 40), c.expected);
    }
}

}  // namespace
}  // namespace quib::window
