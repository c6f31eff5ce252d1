#include "emotion/EmotionBar.h"

#include <cmath>

#include "common/Utf.h"
#include "emotion/Emotion.h"

namespace quib {

std::optional<BarGeometry> barGeometry(std::int16_t level, const BarRect& bar) {
    // Every intermediate lives in a float variable so that each value is rounded
    // to single precision as it is formed (the build also forbids contraction).
    const float right = bar.left + bar.width - 1.0f;
    const float bottom = bar.top + bar.height - 1.0f;
    const float scale = (bar.height - 1.0f) / 400.0f;
    const float half = bar.height / 2.0f;
    const float product = static_cast<float>(level) * scale;
    const float exact = half - product;
    // nearbyint in the default rounding mode sends an exact half to the even neighbour.
    const float rounded = std::nearbyint(exact);
    if (!(rounded >= -32768.0f && rounded <= 32767.0f)) return std::nullopt;
    const auto offset = static_cast<std::int16_t>(rounded);
    const float fillTop = bar.top + static_cast<float>(offset);
    return BarGeometry{right, bottom, scale, half, offset, fillTop};
}

Rgb fillColour(std::int16_t level) {
    if (level > 10) {
        const int blue = level + 50;
        return Rgb{10, 10, static_cast<std::uint8_t>(blue > 255 ? 255 : blue)};
    }
    if (level < -10) {
        const int red = 50 - level;
        return Rgb{static_cast<std::uint8_t>(red > 255 ? 255 : red), 10, 10};
    }
    return Rgb{0, 0, 128};
}

std::u16string statLevelCaption(std::int16_t level) {
    return u"Quib's is " + fromAscii(DescEmot(level));
}

Outcome showemotion(std::int16_t level, BarCanvas& canvas) {
    const auto rect = canvas.emotionBarRect();
    if (!rect) return rect.outcome();
    const auto bar = rect.value();
    const auto geometry = barGeometry(level, bar);
    if (!geometry) return Outcome::success();

    if (auto on = canvas.setPersistentDrawing(true); !on) return on;
    const TwipPoint lowerLeft{bar.left, geometry->bottom};
    if (auto white = canvas.fillRect(lowerLeft, {geometry->right, bar.top}, Rgb{255, 255, 255}); !white) return white;
    if (auto fill = canvas.fillRect(lowerLeft, {geometry->right, geometry->fillTop}, fillColour(level)); !fill)
        return fill;
    if (auto off = canvas.setPersistentDrawing(false); !off) return off;
    return canvas.setStatLevelCaption(statLevelCaption(level));
}

}  // namespace quib
