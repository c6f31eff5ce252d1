#include "app/Beside.h"

#include <algorithm>

namespace quib {

namespace {

// One edge of keptOnArea: where a span of `size` from `start` goes on the area from `areaStart`, of `areaSize`,
// with the kept part from `keepStart` to `keepEnd`.
int keptStart(int start, int size, int keepStart, int keepEnd, int areaStart, int areaSize) {
    if (size <= areaSize) return std::max(areaStart, std::min(start, areaStart + areaSize - size));
    const int byKeepEnd = areaStart + areaSize - (keepEnd - start);
    const int byKeepStart = areaStart - (keepStart - start);
    return std::max(byKeepStart, std::min(areaStart, byKeepEnd));
}

long long overlap(const PixelRect& a, const PixelRect& b) {
    const long long w = std::max(0, std::min(a.right(), b.right()) - std::max(a.left, b.left));
    const long long h = std::max(0, std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top));
    return w * h;
}

}  // namespace

PixelRect besideRect(const BesidePlace& place) {
    const PixelRect& area = place.available;
    const PixelRect& anchor = place.anchor;
    const PixelRect& clear = place.keepClear;
    const int width = std::max(place.minimum.width, std::min(place.wanted.width, area.width));
    const int height = std::max(place.minimum.height, std::min(place.wanted.height, area.height));
    const int top = std::max(area.top, std::min(anchor.top, area.bottom() - height));

    // Beside: the room right and left of the anchor, within the area.
    const int rightStart = std::max(area.left, anchor.right() + place.gap);
    const int rightRoom = area.right() - rightStart;
    const int leftEnd = std::min(area.right(), anchor.left - place.gap);
    const int leftRoom = leftEnd - area.left;
    if (rightRoom >= width) return {rightStart, top, width, height};
    if (leftRoom >= width) return {leftEnd - width, top, width, height};
    if (std::max(rightRoom, leftRoom) >= place.minimum.width) {
        if (rightRoom >= leftRoom) return {rightStart, top, rightRoom, height};
        return {area.left, top, leftRoom, height};
    }

    // Over the anchor, beside what must stay in sight: right or left of it,
    // at the full height, on the side where less of the anchor is covered.
    const int pastClear = std::max(area.left, clear.right());
    const int pastRoom = area.right() - pastClear;
    const int beforeClear = std::min(area.right(), clear.left);
    const int beforeRoom = beforeClear - area.left;
    const PixelRect past{pastClear, top, std::min(width, pastRoom), height};
    const int beforeWidth = std::min(width, beforeRoom);
    const PixelRect before{beforeClear - beforeWidth, top, beforeWidth, height};
    const bool pastFits = pastRoom >= place.minimum.width;
    const bool beforeFits = beforeRoom >= place.minimum.width;
    if (pastFits && beforeFits) {
        const long long pastCovers = overlap(past, anchor);
        const long long beforeCovers = overlap(before, anchor);
        if (pastCovers != beforeCovers) return pastCovers < beforeCovers ? past : before;
        return past.width >= before.width ? past : before;
    }
    if (pastFits) return past;
    if (beforeFits) return before;
    // Else below or above it, at the full width, the left edge where the
    // window would have gone beside.
    const int x = std::max(area.left, std::min(rightStart, area.right() - width));
    const int belowTop = std::max(area.top, clear.bottom());
    const int belowRoom = area.bottom() - belowTop;
    const int aboveEnd = std::min(area.bottom(), clear.top);
    const int aboveRoom = aboveEnd - area.top;
    if (std::max(belowRoom, aboveRoom) >= place.minimum.height) {
        if (belowRoom >= aboveRoom) return {x, belowTop, width, std::min(height, belowRoom)};
        const int h = std::min(height, aboveRoom);
        return {x, aboveEnd - h, width, h};
    }
    return {area.left, area.top, std::max(place.minimum.width, std::min(width, area.width)),
            std::max(place.minimum.height, std::min(height, area.height))};
}

PixelRect keptOnArea(const PixelRect& frame, const PixelRect& keepInView, const PixelRect& available) {
    return {keptStart(frame.left, frame.width, keepInView.left, keepInView.right(), available.left, available.width),
            keptStart(frame.top, frame.height, keepInView.top, keepInView.bottom(), available.top, available.height),
            frame.width, frame.height};
}

}  // namespace quib
