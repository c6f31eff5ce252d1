// Where a window that belongs with Quib's goes (the built-in messenger's
// conversation window): beside Quib's window on the side with room, narrower
// when that keeps it beside, and over Quib's window only when even its
// narrowest does not fit, never over the mood bar and its word. Whole on the
// screen's available area (the screen less its panels) at any size and scale.
// In the desktop's device-independent pixels; free of any toolkit.
#pragma once

namespace quib {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A rectangle whose right and bottom edges lie just outside it.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool intersects(const PixelRect& other) const {
        return left < other.right() && other.left < right() && top < other.bottom() && other.top < bottom();
    }
    bool contains(const PixelRect& other) const {
        return other.left >= left && other.right() <= right() && other.top >= top && other.bottom() <= bottom();
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct BesidePlace {
    PixelRect anchor;     // Quib's window, its frame included
    PixelRect keepClear;  // what must stay in sight: the bar and its word
    PixelSize wanted;     // the window's frame at its usual size
    PixelSize minimum;    // its smallest frame that still shows its boxes
    PixelRect available;  // the screen less its panels
    int gap = 0;          // between the two windows, where there is room for it
};

// The window's frame. In this order: right of the anchor at the wanted width,
// else left of it; else on the side with more room, as wide as that room, if
// that is at least the minimum; else over the anchor but beside the part kept
// clear (right or left of it, where less of the anchor is covered, else below
// or above it), as large as the room there allows; else, on a screen too small for any of that, its minimum at
// the area's top left. The tops are level with the anchor's as far as the
// area allows; a window taller than the area is made as tall as the area,
// and never smaller than its minimum.
PixelRect besideRect(const BesidePlace& place);

// Quib's own window (its frame) moved onto the available area when it does
// not fit there at its fixed place: along each edge, the least move that
// brings it whole onto the area; where it is larger than the area, its top or
// left edge at the area's, moved back as far as it takes to bring `keepInView`
// (the bar and its word, where the frame lies now) onto the area, and no
// further than that part's own start.
PixelRect keptOnArea(const PixelRect& frame, const PixelRect& keepInView, const PixelRect& available);

}  // namespace quib
