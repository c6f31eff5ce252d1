/*
 * Follows a mood level from number to picture: the geometry gives the height of the fill, the
 * colour function gives its shade, and showemotion draws both on a canvas that records each call.
 * Heights are twips measured downwards, so a happier level has a smaller fill top. A level too far
 * out to draw counts as success with nothing drawn, while a failing canvas call is an error.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "emotion/EmotionBar.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

// The furthest levels from 0 whose fill top still fits 16 bits in the main window's shape.
constexpr std::int16_t kHighestDrawn = 3355;
constexpr std::int16_t kLowestDrawn = -2955;

TEST(BarGeometry, MainWindowConstants) {
    // The bar runs from 720 to 4874, which is 4154 twips, and 4154 / 400 = 10.385 per level, so
    // levels -200 to 200 span it. Exact comparison is intended, since later rounding depends on
    // these values.
    const auto g = barGeometry(0, kEmotionBarShape);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->right, 8414.0f);
    EXPECT_EQ(g->bottom, 4874.0f);
    EXPECT_EQ(g->scale, 10.385f);
    EXPECT_EQ(g->half, 2077.5f);
}

TEST(BarGeometry, FillTopsComeOutExactly) {
    // The fill top is 720 plus 2077.5 - level * 10.385, rounded: for 100 that is 2077.5 - 1038.5 =
    // 1039, giving 1759. It is not held inside the bar: 300 gives -318, above its top.
    struct Case {
        std::int16_t level;
        float fillTop;
    };
    // 0 and -200 land on exact halves that go to the even neighbour;
    // 200 lands on 0.5 only because the product rounds to single precision first.
    const Case cases[] = {{200, 720},   {199, 731},   {100, 1759},  {1, 2787},   {0, 2798},  {-1, 2808},
                          {-100, 3836}, {-199, 4864}, {-200, 4874}, {250, 201}, {300, -318}, {-300, 5913}};
    for (const auto& c : cases) {
        const auto g = barGeometry(c.level, kEmotionBarShape);
        ASSERT_TRUE(g.has_value()) << c.level;
        EXPECT_EQ(g->fillTop, c.fillTop) << "level " << c.level;
    }
}

TEST(BarGeometry, GivesUpWhenTheOffsetDoesNotFitSixteenBits) {
    // The limit applies to the offset from the bar's top. Level 3355 gives about -32764, which
    // fits, and 3356 gives about -32775, which does not; at the low end -2955 gives about 32765
    // and -2956 about 32776.
    EXPECT_TRUE(barGeometry(kHighestDrawn, kEmotionBarShape).has_value());
    EXPECT_FALSE(barGeometry(kHighestDrawn + 1, kEmotionBarShape).has_value());
    EXPECT_TRUE(barGeometry(kLowestDrawn, kEmotionBarShape).has_value());
    EXPECT_FALSE(barGeometry(kLowestDrawn - 1, kEmotionBarShape).has_value());
    EXPECT_FALSE(barGeometry(32767, kEmotionBarShape).has_value());
    EXPECT_FALSE(barGeometry(-32768, kEmotionBarShape).has_value());
}

TEST(FillColour, JumpsAtTheEdgesOfTheCalmBandAndSaturates) {
    struct Case {
        std::int16_t level;
        Rgb colour;
    };
    // From -10 to 10 the colour is fixed. Beyond that one channel is 50 plus the distance from 0,
    // blue above and red below: 11 gives 61, 100 gives 150, and from 205 on it stays at 255.
    const Case cases[] = {
        {0, {0, 0, 128}},      {10, {0, 0, 128}},     {-10, {0, 0, 128}},  {11, {10, 10, 61}},
        {-11, {61, 10, 10}},   {100, {10, 10, 150}},  {-100, {150, 10, 10}}, {205, {10, 10, 255}},
        {300, {10, 10, 255}},  {-205, {255, 10, 10}}, {kHighestDrawn, {10, 10, 255}}, {kLowestDrawn, {255, 10, 10}},
    };
    for (const auto& c : cases) EXPECT_EQ(fillColour(c.level), c.colour) << "level " << c.level;
}

TEST(Showemotion, DrawsWhiteBoxThenFillInPersistentModeThenSetsCaption) {
    fakes::FakeCanvas canvas;
    ASSERT_TRUE(showemotion(-100, canvas).ok());
    // The white box must come first, as it wipes the previous fill and would cover the new one.
    // Both start at the bottom edge, so the fill grows upwards, here to 3836.
    ASSERT_EQ(canvas.fills.size(), 2u);
    EXPECT_EQ(canvas.fills[0].corner, (TwipPoint{7800, 4874}));
    EXPECT_EQ(canvas.fills[0].opposite, (TwipPoint{8414, 720}));
    EXPECT_EQ(canvas.fills[0].colour, (Rgb{255, 255, 255}));
    EXPECT_EQ(canvas.fills[1].corner, (TwipPoint{7800, 4874}));
    EXPECT_EQ(canvas.fills[1].opposite, (TwipPoint{8414, 3836}));
    EXPECT_EQ(canvas.fills[1].colour, (Rgb{150, 10, 10}));
    EXPECT_EQ(canvas.persistentSwitches, (std::vector<bool>{true, false}));
    EXPECT_EQ(canvas.caption, u"Quib's is sad");
}

TEST(Showemotion, LevelWhoseOffsetDoesNotFitDrawsNothingAndIsNoFailure) {
    fakes::FakeCanvas canvas;
    ASSERT_TRUE(showemotion(0, canvas).ok());
    ASSERT_TRUE(showemotion(kHighestDrawn + 1, canvas).ok());
    // The counts still stand at one drawing: the second call left both the bar and the caption of
    // level 0 alone.
    EXPECT_EQ(canvas.fills.size(), 2u);
    EXPECT_EQ(canvas.captionsSet, 1);
    EXPECT_EQ(canvas.caption, u"Quib's is Normal");
    ASSERT_TRUE(showemotion(kHighestDrawn, canvas).ok());
    EXPECT_EQ(canvas.caption, u"Quib's is Extremely Happy");
}

TEST(Showemotion, AToolkitFailureEndsTheRedrawAtThatStep) {
    using Step = fakes::FakeCanvas::Step;
    struct Case {
        Step failing;
        std::size_t fillsDrawn;
        bool captionSet;
    };
    // The cases follow the drawing order. A failure skips the later steps but does not undo
    // earlier ones, so a failed fill leaves the white box, and a failed switch back leaves both
    // fills without a caption.
    const Case cases[] = {{Step::Rect, 0, false},     {Step::PersistentOn, 0, false},
                          {Step::WhiteBox, 0, false}, {Step::Fill, 1, false},
                          {Step::PersistentOff, 2, false}, {Step::Caption, 2, false}};
    for (const auto& c : cases) {
        fakes::FakeCanvas canvas;
        canvas.failAt = {c.failing};
        EXPECT_FALSE(showemotion(5, canvas).ok());
        EXPECT_EQ(canvas.fills.size(), c.fillsDrawn) << static_cast<int>(c.failing);
        EXPECT_EQ(canvas.captionsSet > 0, c.captionSet) << static_cast<int>(c.failing);
    }
}

}  // namespace
}  // namespace quib
