#include "emotion/EmotionBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Utf.h"
#include "emotion/Emotion.h"

namespace quib {

namespace {

// The bar is drawn one twip inside the shape's right and bottom edges.
constexpr float kOneTwip = 1.0f;
// The bar's height is scaled for the levels it covers.
constexpr float kLevelSpan = static_cast<float>(kBarFullLevel - kBarEmptyLevel);

// Levels this close to 0 are calm and drawn in navy; beyond them the fill turns
// blue for a good mood and red for a bad one, the stronger the further out.
constexpr int kCalmBand = 10;
constexpr Rgb kCalmColour{0, 0, 128};
constexpr int kMoodChannelBase = 50;       // the mood's channel: this plus the distance from 0
constexpr std::uint8_t kOtherChannels = 10;
constexpr int kChannelMax = 255;
constexpr Rgb kWhite{255, 255, 255};

std::uint8_t channel(int value) { return static_cast<std::uint8_t>(std::min(value, kChannelMax)); }

}  // namespace

std::optional<BarGeometry> barGeometry(std::int16_t level, const BarRect& bar) {
    // Every intermediate lives in a float variable so that each value is rounded
    // to single precision as it is formed (the build also forbids contraction).
    const float right = bar.left + bar.width - kOneTwip;
    const float bottom = bar.top + bar.height - kOneTwip;
    const float scale = (bar.height - kOneTwip) / kLevelSpan;
    const float half = bar.height / 2.0f;
    const float product = static_cast<float>(level) * scale;
    const float exact = half - product;
    // nearbyint in the default rounding mode sends an exact half to the even neighbour.
    const float rounded = std::nearbyint(exact);
    constexpr auto kLowest = static_cast<float>(std::numeric_limits<std::int16_t>::min());
    constexpr auto kHighest = static_cast<float>(std::numeric_limits<std::int16_t>::max());
    if (!(rounded >= kLowest && rounded <= kHighest)) return std::nullopt;
    const auto offset = static_cast<std::int16_t>(rounded);
    const float fillTop = bar.top + static_cast<float>(offset);
    return BarGeometry{right, bottom, scale, half, offset, fillTop};
}

Rgb fillColour(std::int16_t level) {
    if (level > kCalmBand) return Rgb{kOtherChannels, kOtherChannels, channel(kMoodChannelBase + level)};
    if (level < -kCalmBand) return Rgb{channel(kMoodChannelBase - level), kOtherChannels, kOtherChannels};
    return kCalmColour;
}

std::u16string statLevelCaption(std::int16_t level) {
    // Made in one piece: the caption is redrawn with every mood.
    constexpr std::u16string_view kLead = u"Quib's is ";
    const std::string_view word = DescEmot(level);
    std::u16string caption;
    caption.reserve(kLead.size() + word.size());
    caption.append(kLead);
    caption.append(word.begin(), word.end());
    return caption;
}

Outcome showemotion(std::int16_t level, BarCanvas& canvas) {
    const auto rect = canvas.emotionBarRect();
    if (!rect) return rect.outcome();
    const auto bar = rect.value();
    const auto geometry = barGeometry(level, bar);
    if (!geometry) return Outcome::success();

    if (auto on = canvas.setPersistentDrawing(true); !on) return on;
    const TwipPoint lowerLeft{bar.left, geometry->bottom};
    if (auto white = canvas.fillRect(lowerLeft, {geometry->right, bar.top}, kWhite); !white) return white;
    if (auto fill = canvas.fillRect(lowerLeft, {geometry->right, geometry->fillTop}, fillColour(level)); !fill)
        return fill;
    if (auto off = canvas.setPersistentDrawing(false); !off) return off;
    return canvas.setStatLevelCaption(statLevelCaption(level));
}

}  // namespace quib
