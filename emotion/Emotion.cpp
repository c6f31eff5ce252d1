/*
 * Turns a mood level into its word by testing strict thresholds from the extremes inwards, the
 * first match winning, and separately lists those same words.
 */
#include "emotion/Emotion.h"

namespace quib {

std::string_view DescEmot(std::int16_t level) {
    // The order matters: the sad side is tested first, and only exactly 0 is "Normal".
    if (level < -190) return "Angry";
    if (level < -150) return "Very Sad";
    if (level < -100) return "Very Unhappy";
    if (level < -75) return "sad";
    if (level < -50) return "Unhappy";
    if (level < -25) return "Not Ok";
    if (level > 190) return "Extremely Happy";
    if (level > 150) return "Excited";
    if (level > 100) return "Chearful";
    if (level > 50) return "Happy";
    if (level > 25) return "Ok";
    if (level == 0) return "Normal";
    // Small levels of either sign end here: -25 to -1 as well as 1 to 25.
    return "Ok";
}

std::span<const std::string_view> DescEmotWords() {
    // Static storage keeps the returned span valid after the call. A word changed in DescEmot must
    // be changed here too.
    static constexpr std::string_view kWords[] = {"Angry",   "Very Sad", "Very Unhappy", "sad",
                                                  "Unhappy", "Not Ok",   "Ok",           "Normal",
                                                  "Happy",   "Chearful", "Excited",      "Extremely Happy"};
    return kWords;
}

}  // namespace quib
