/*
 * Pins how a 16-bit level maps to its word, and how an Emotion object stores a level and asks for
 * a redraw. The free DescEmot is tried at the edges of its bands, then at every int16_t level
 * against the list from DescEmotWords. The SetEmotion tests build a counting redraw first, hand it
 * to Emotion and read the counter or the stored level afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <string_view>

#include "emotion/Emotion.h"

namespace quib {
namespace {

struct WordCase {
    std::int16_t level;
    std::string_view word;
};

TEST(DescEmot, GivesTheWordAtEveryBoundaryAndBothEndsOfTheType) {
    // The bands are not mirror images around 0: -26 gives "Not Ok" while 26 still gives "Ok".
    const WordCase cases[] = {
        {std::numeric_limits<std::int16_t>::min(), "Angry"},
        {-191, "Angry"}, {-190, "Very Sad"}, {-151, "Very Sad"}, {-150, "Very Unhappy"}, {-101, "Very Unhappy"},
        {-100, "sad"}, {-76, "sad"}, {-75, "Unhappy"}, {-51, "Unhappy"}, {-50, "Not Ok"}, {-26, "Not Ok"},
        {-25, "Ok"}, {-1, "Ok"}, {0, "Normal"}, {1, "Ok"}, {25, "Ok"}, {26, "Ok"}, {50, "Ok"}, {51, "Happy"},
        {100, "Happy"}, {101, "Chearful"}, {150, "Chearful"}, {151, "Excited"}, {190, "Excited"},
        {191, "Extremely Happy"}, {std::numeric_limits<std::int16_t>::max(), "Extremely Happy"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescEmot(c.level), c.word) << "level " << c.level;
}

TEST(DescEmotWords, HoldsEveryWordOfEveryLevelEachOnceAndNoOther) {
    const std::span<const std::string_view> words = DescEmotWords();
    std::set<std::string_view> given;
    // The counter is an int because an int16_t cannot exceed 32767, so the condition would never
    // turn false.
    for (int level = std::numeric_limits<std::int16_t>::min(); level <= std::numeric_limits<std::int16_t>::max();
         ++level) {
        const std::string_view word = DescEmot(static_cast<std::int16_t>(level));
        given.insert(word);
        ASSERT_NE(std::find(words.begin(), words.end(), word), words.end()) << "level " << level << ": " << word;
    }
    EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), words.size()) << "a word twice";
    // Every given word was found in the list above and the list has no duplicates, so equal sizes
    // leave no word unused.
    EXPECT_EQ(given.size(), words.size()) << "a word no level gives";
}

class CountingRedraw final : public EmotionRedraw {
public:
    Outcome showemotion() override {
        // Counted before the outcome is chosen, so a failing redraw counts too.
        ++calls;
        return fail ? Outcome::failure("toolkit") : Outcome::success();
    }
    int calls = 0;
    bool fail = false;
};

TEST(SetEmotion, StoresWithoutLimitThenRedraws) {
    CountingRedraw redraw;
    Emotion emotion(redraw);
    EXPECT_EQ(emotion.emotionLevel(), 0);
    EXPECT_EQ(emotion.DescEmot(), "Normal");

    EXPECT_TRUE(emotion.SetEmotion(250).ok());
    EXPECT_EQ(emotion.emotionLevel(), 250);
    EXPECT_EQ(emotion.DescEmot(), "Extremely Happy");
    EXPECT_TRUE(emotion.SetEmotion(-300).ok());
    EXPECT_EQ(emotion.emotionLevel(), -300);
    EXPECT_EQ(redraw.calls, 2);
}

TEST(SetEmotion, KeepsTheStoredLevelWhenTheRedrawFails) {
    CountingRedraw redraw;
    redraw.fail = true;
    Emotion emotion(redraw);
    const Outcome result = emotion.SetEmotion(42);
    EXPECT_FALSE(result.ok());
    // The level is stored before the redraw and is not rolled back.
    EXPECT_EQ(emotion.emotionLevel(), 42);
}

}  // namespace
}  // namespace quib
