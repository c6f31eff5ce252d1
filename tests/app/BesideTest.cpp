// The conversation window's place beside Quib's on the screens people have:
// 1024 x 768, 1280 x 1024 and 1920 x 1080 at scale 1, 1.5 and 2 (in the
// desktop's device-independent pixels), each bare and with a panel on each
// side, and the exact fits.
#include "app/Beside.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quib {

// Found by GoogleTest beside the type, so that a failure reads as a place.
inline void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << r.width << "x" << r.height << " at " << r.left << "," << r.top;
}

namespace {

// Quib's window with its frame, the client area at 130,130 (573 x 399) below
// a 24 px title bar and a 20 px menu bar, with 4 px borders; the bar
// (41 x 277 at 520,48 of the client area) and the widest word right-aligned
// under it end at the client area's x 561.
const PixelRect kQuib{126, 86, 581, 447};
// In screen coordinates, with the client area's 130,130 added: the kept part ends at x 691 (130 +
// 561), and its width of 110 puts its start at 581, left of the bar's own at 650. The height of
// 297 is the bar's 277 and 20 more for the word below it.
const PixelRect kClear{130 + 451, 130 + 48, 110, 297};
const PixelSize kWanted{428, 468};
const PixelSize kMinimum{260, 300};
constexpr int kGap = 40;

// Varies nothing but the available area, so an expected place can be traced from fixed numbers:
// kQuib ends at x 707, the gap puts a window on its right at 747, and the kept part ends at 691.
PixelRect place(const PixelRect& available) {
    return besideRect({.anchor = kQuib, .keepClear = kClear, .wanted = kWanted, .minimum = kMinimum,
                       .available = available, .gap = kGap});
}

struct Screen {
    std::string name;
    PixelRect whole;
};

// Three sizes at three scales, nine screens in all, each starting at 0,0. The cast drops the
// fraction, so 1024 at scale 1.5 is 682 wide.
std::vector<Screen> screens() {
    std::vector<Screen> all;
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1024, 768}, {1280, 1024}, {1920, 1080}})
        for (const auto& [scale, label] : std::vector<std::pair<double, const char*>>{{1, "1x"}, {1.5, "1.5x"}, {2, "2x"}})
            all.push_back({std::to_string(w) + "x" + std::to_string(h) + "@" + label,
                           {0, 0, static_cast<int>(w / scale), static_cast<int>(h / scale)}});
    return all;
}

struct Panel {
    const char* side;
    int left, top, right, bottom;  // taken off the whole screen
};

const std::vector<Panel> kPanels = {
    {"no panel", 0, 0, 0, 0},   {"a panel on top", 0, 32, 0, 0},    {"a panel at the bottom", 0, 0, 0, 48},
    {"a panel on the left", 64, 0, 0, 0}, {"a panel on the right", 0, 0, 64, 0},
};

// A panel on the left or top moves the area's start as well as shrinking it; one on the right or
// bottom only shrinks it. With 64 px taken on the left, 1024 x 768 becomes 960 x 768 at 64,0.
PixelRect less(const PixelRect& whole, const Panel& p) {
    return {whole.left + p.left, whole.top + p.top, whole.width - p.left - p.right, whole.height - p.top - p.bottom};
}

// Checks rules, not places: four pairs of sizes on nine screens with five panels make 180
// placements, and what each must keep is worked out from the area alone. The exact places are in
// the next test.
TEST(Beside, OnEveryScreenWholeInTheAvailableAreaBesideIfAtAllPossibleAndNeverOverTheBar) {
    // The window's usual frame and its smallest, as fonts and scales make them.
    const std::vector<std::pair<PixelSize, PixelSize>> sizes = {
        {kWanted, kMinimum}, {{600, 700}, {320, 360}}, {{300, 320}, {300, 320}}, {{428, 468}, {200, 240}}};
    for (const auto& [wanted, minimum] : sizes) {
        for (const Screen& screen : screens()) {
            for (const Panel& panel : kPanels) {
                const PixelRect area = less(screen.whole, panel);
                SCOPED_TRACE(screen.name + ", " + panel.side + ", " + std::to_string(wanted.width) + "x" +
                             std::to_string(wanted.height) + " at least " + std::to_string(minimum.width) + "x" +
                             std::to_string(minimum.height));
                const PixelRect got = besideRect({.anchor = kQuib, .keepClear = kClear, .wanted = wanted,
                                                  .minimum = minimum, .available = area, .gap = kGap});
                EXPECT_GE(got.width, minimum.width);
                EXPECT_GE(got.height, minimum.height);
                EXPECT_LE(got.width, wanted.width);
                // Reached only by the minimum height of 360 on 1024 x 768 at scale 2 with a panel
                // on top (352 px left) or at the bottom (336 px left). The window then reaches
                // below the area, so the check that the area contains it cannot apply.
                if (area.height < minimum.height) {
                    // Too low for even the smallest: that, from the area's top.
                    EXPECT_EQ(got.height, minimum.height);
                    EXPECT_EQ(got.top, area.top);
                } else {
                    EXPECT_TRUE(area.contains(got)) << ::testing::PrintToString(got);
                    // The height gives way only to the area's own height, never to what lies
                    // beside it: a window wanted 468 high is 384 high on an area of 384.
                    EXPECT_EQ(got.height, std::min(wanted.height, area.height));
                }
                // The room on each side once the gap is taken: the area's right edge less 747, and
                // 86 less the area's left edge. These screens start at 0, so the left never offers
                // more than 86 px, which is below every minimum width here; in this test, beside
                // means on the right.
                const int rightRoom = area.right() - (kQuib.right() + kGap);
                const int leftRoom = kQuib.left - kGap - area.left;
                // With less room than the minimum on both sides the window may cover Quib's, and
                // only the kept part is still out of bounds. On 1024 x 768 with a panel on the
                // right, 960 - 747 = 213 px are left: enough for the minimum of 200, not for 260.
                if (std::max(rightRoom, leftRoom) >= minimum.width) {
                    EXPECT_FALSE(got.intersects(kQuib)) << "there is room beside";
                    EXPECT_EQ(got.width, std::min(wanted.width, std::max(rightRoom, leftRoom)));
                }
                // Holds in every branch above, also where the window is taller than the area or
                // lies over Quib's.
                EXPECT_FALSE(got.intersects(kClear)) << "the bar and its word stay in sight";
            }
        }
    }
}

// Used by two tests: expected is the conversation window's place in the first and that of Quib's
// own window in the second.
struct PlaceCase {
    const char* name;
    PixelRect available;
    PixelRect expected;
};

TEST(Beside, ThePlacesThemselves) {
    const int exact = kQuib.right() + kGap + kWanted.width;  // 1175
    // How some of these come about: with room only on the left, the window ends a gap before
    // Quib's, at 86, so it starts at 86 - 428 = -342. With 259 px on the right it goes over Quib's
    // window from the kept part's edge, 691, and takes the 315 px up to 1006. At scale 1.5 nothing
    // is left right of the bar, so it ends at 581 and starts at 153, raised to 512 - 468 = 44.
    const std::vector<PlaceCase> cases = {
        {"1280x1024: right of Quib, tops level", {0, 0, 1280, 1024}, {747, 86, 428, 468}},
        {"1024x768: right of Quib, narrower", {0, 0, 1024, 768}, {747, 86, 277, 468}},
        {"exactly the wanted width right of Quib", {0, 0, exact, 768}, {747, 86, 428, 468}},
        {"a pixel less: a pixel narrower", {0, 0, exact - 1, 768}, {747, 86, 427, 468}},
        {"exactly the minimum width right of Quib", {0, 0, 747 + 260, 768}, {747, 86, 260, 468}},
        {"room on the left only", {-600, 0, 1346, 800}, {-342, 86, 428, 468}},
        {"a pixel less than the minimum: over Quib, right of the bar", {0, 0, 747 + 259, 768}, {691, 86, 315, 468}},
        {"1024x768 at 1.5: over Quib's log, left of the bar", {0, 0, 682, 512}, {153, 44, 428, 468}},
        {"1024x768 at 2: over Quib's log, as tall as the screen", {0, 0, 512, 384}, {84, 0, 428, 384}},
        {"1024x768, a panel at the bottom: raised to stay whole", {0, 0, 1024, 500}, {747, 32, 277, 468}},
        {"a screen that starts elsewhere", {1920, 200, 960, 540}, {1920, 200, 428, 468}},
        {"smaller than the minimum: the minimum at its corner", {0, 0, 200, 150}, {0, 0, 260, 300}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place(c.available), c.expected);
    }
}

// Across and down are settled separately. A window that fits is moved no further than it must be:
// on a width of 706 it starts at 706 - 581 = 125. One that does not fit is placed by the bar and
// word, their end at the area's end: 512 - 565 = -53 and 384 - 389 = -5. If even they are too
// wide, as 110 px are on 100, their start goes to the area's start: 0 - 455 = -455.
TEST(Beside, QuibsWindowStaysAtItsPlaceWhereItFitsAndIsKeptOnTheAreaWhereNot) {
    // Relative to Quib's frame, the bar and its word lie from x 455 to 565 and y 92 to 389.
    const std::vector<PlaceCase> cases = {
        {"1280x1024: at its fixed place", {0, 0, 1280, 1024}, kQuib},
        {"1024x768: at its fixed place", {0, 0, 1024, 768}, kQuib},
        {"exactly whole at its place", {0, 0, 707, 533}, kQuib},
        {"a pixel too narrow: a pixel to the left", {0, 0, 706, 533}, {125, 86, 581, 447}},
        {"a panel on the left over its place: right of the panel", {200, 0, 824, 768}, {200, 86, 581, 447}},
        {"a panel on top below its place: under the panel", {0, 100, 1024, 668}, {126, 100, 581, 447}},
        {"1024x768 at 1.5: whole, up and to the left", {0, 0, 682, 512}, {101, 65, 581, 447}},
        {"1024x768 at 2, larger than the screen: the bar and word just in view", {0, 0, 512, 384},
         {-53, -5, 581, 447}},
        {"only taller than the area: the word's foot at the area's", {0, 0, 1024, 300}, {126, -89, 581, 447}},
        {"narrower than the bar and word: their start at the area's", {0, 0, 100, 1024}, {-455, 86, 581, 447}},
        {"a screen that starts elsewhere, larger than it", {1920, 200, 512, 384}, {1867, 195, 581, 447}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptOnArea(kQuib, kClear, c.available), c.expected);
    }
}

// Uses the two functions in the order they depend on each other: Quib's window is placed first,
// and the conversation window is then placed against the moved window and its moved bar.
TEST(Beside, BesideQuibsWindowKeptOnTheAreaTheBarAndWordStayInSight) {
    const std::vector<std::pair<PixelSize, PixelSize>> sizes = {{kWanted, kMinimum}, {{600, 700}, {320, 360}}};
    for (const auto& [wanted, minimum] : sizes) {
        for (const Screen& screen : screens()) {
            for (const Panel& panel : kPanels) {
                const PixelRect area = less(screen.whole, panel);
                SCOPED_TRACE(screen.name + ", " + panel.side + ", " + std::to_string(wanted.width));
                const PixelRect quib = keptOnArea(kQuib, kClear, area);
                // keptOnArea gives back the window alone, so the kept part is shifted here by as
                // much as the window was. The smallest area of this test, across and down, still
                // has room for its 110 x 297, so it must be wholly on the screen every time.
                const PixelRect clear{kClear.left + quib.left - kQuib.left, kClear.top + quib.top - kQuib.top,
                                      kClear.width, kClear.height};
                EXPECT_TRUE(area.contains(clear)) << "the bar and word on the screen";
                // Only a window that fits both ways can be wholly on the area; a larger one is
                // held just to showing the bar and word.
                if (kQuib.width <= area.width && kQuib.height <= area.height) {
                    EXPECT_TRUE(area.contains(quib));
                }
                const PixelRect got = besideRect({.anchor = quib, .keepClear = clear, .wanted = wanted,
                                                  .minimum = minimum, .available = area, .gap = kGap});
                EXPECT_FALSE(got.intersects(clear)) << ::testing::PrintToString(got);
            }
        }
    }
    // At 2 on 1024x768 Quib's window is larger than the screen: the conversation goes over its log.
    const PixelRect small{0, 0, 512, 384};
    const PixelRect quib = keptOnArea(kQuib, kClear, small);
    const PixelRect clear{402, 173, kClear.width, kClear.height};
    EXPECT_EQ(quib, (PixelRect{-53, -5, 581, 447}));
    // The kept part starts at x 402 and ends at the screen's right edge, so only its left side has
    // room. 402 px is above the minimum width of 260, and the height is cut from 468 to the
    // screen's 384.
    EXPECT_EQ(besideRect({.anchor = quib, .keepClear = clear, .wanted = kWanted, .minimum = kMinimum,
                          .available = small, .gap = kGap}),
              (PixelRect{0, 0, 402, 384}));
}

// With the kept part as wide as the area, no width is left on either side of it, and the window
// takes the area's full 400 px, less than the 428 wanted.
TEST(Beside, BelowTheBarWhenNeitherSideOfItHasRoom) {
    // A kept part across the whole width of a narrow screen leaves only below or above it.
    const PixelRect area{0, 0, 400, 900};
    const PixelRect clear{0, 100, 400, 200};
    const PixelRect got = besideRect({.anchor = {0, 0, 400, 400}, .keepClear = clear, .wanted = kWanted,
                                      .minimum = kMinimum, .available = area, .gap = kGap});
    // There are 600 px below the kept part and 100 above, so the window starts right at its foot,
    // 100 + 200 = 300, without a gap.
    EXPECT_EQ(got, (PixelRect{0, 300, 400, 468}));
    const PixelRect low{0, 500, 400, 200};
    // Here 500 px are free above and 200 below, so the window goes above and ends where the kept
    // part starts: 500 - 468 = 32.
    EXPECT_EQ(besideRect({.anchor = {0, 0, 400, 800}, .keepClear = low, .wanted = kWanted, .minimum = kMinimum,
                          .available = area, .gap = kGap}),
              (PixelRect{0, 32, 400, 468}));
}

}  // namespace
}  // namespace quib
