// The emotion bar: where the fill of a level ends, in which colour, and the
// redraw of bar and caption through a canvas the window provides.
// All geometry is in twips and single precision, each value rounded to a
// float as it is formed, so the picture is the same on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Outcome.h"

namespace quib {

struct BarRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// The levels the bar's height covers, from empty to full.
inline constexpr int kBarEmptyLevel = -200;
inline constexpr int kBarFullLevel = 200;

// Where the main window's EmotionBar shape lies, in twips; the console draws
// the same bar without a window.
inline constexpr BarRect kEmotionBarShape{7800, 720, 615, 4155};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct TwipPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const TwipPoint&, const TwipPoint&) = default;
};

struct BarGeometry {
    float right = 0;    // R: one twip inside the shape's right edge
    float bottom = 0;   // B: one twip inside its bottom edge
    float scale = 0;    // S: twips per level step
    float half = 0;     // M
    std::int16_t offset = 0;
    float fillTop = 0;  // Y
};

// Nothing when the offset does not fit 16 bits: the redraw is then given up.
std::optional<BarGeometry> barGeometry(std::int16_t level, const BarRect& bar);

Rgb fillColour(std::int16_t level);

// "Quib's is " and the word for the level.
std::u16string statLevelCaption(std::int16_t level);

// What the redraw needs from the main window.
class BarCanvas {
public:
    virtual ~BarCanvas() = default;
    virtual Result<BarRect> emotionBarRect() = 0;
    // On: drawing goes into the window's persistent background image.
    virtual Outcome setPersistentDrawing(bool on) = 0;
    virtual Outcome fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) = 0;
    virtual Outcome setStatLevelCaption(const std::u16string& caption) = 0;
};

// Redraws bar and caption for the level. A toolkit failure ends the redraw at
// that step and is passed on; a level whose offset does not fit draws nothing
// and is no failure.
Outcome showemotion(std::int16_t level, BarCanvas& canvas);

}  // namespace quib
