// The persona's mood: one signed 16-bit number, the only operation that
// changes it, and the word that describes it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/Outcome.h"

namespace quib {

// Whoever shows the mood; the main window redraws its bar and caption here.
class EmotionRedraw {
public:
    virtual ~EmotionRedraw() = default;
    virtual Outcome showemotion() = 0;
};

// The word for a level; every value of the type has one.
std::string_view DescEmot(std::int16_t level);
// Every word DescEmot gives, each once: what a caption must have room for,
// without asking for each of the 65536 levels.
std::span<const std::string_view> DescEmotWords();

class Emotion {
public:
    explicit Emotion(EmotionRedraw& redraw) : redraw_(redraw) {}

    std::int16_t emotionLevel() const { return emotionLevel_; }
    std::string_view DescEmot() const { return quib::DescEmot(emotionLevel_); }

    // Stores the level unchanged (no limit of its own), then redraws. A failed
    // redraw is passed on, but the stored level stays.
    Outcome SetEmotion(std::int16_t newLvl) {
        emotionLevel_ = newLvl;
        return redraw_.showemotion();
    }

private:
    EmotionRedraw& redraw_;
    std::int16_t emotionLevel_ = 0;
};

}  // namespace quib
