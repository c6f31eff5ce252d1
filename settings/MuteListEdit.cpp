#include "settings/MuteListEdit.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "common/Utf.h"
#include "settings/CaseFold.h"
#include "settings/SettingsLine.h"

namespace quib {

namespace {

// One line of the text: where it begins and its length with its line break.
struct Line {
    std::size_t begin = 0;
    std::size_t size = 0;
};

// The pieces join up to the whole text with no gaps: "a\nb" gives begin 0 size 2, then begin 2
// size 1, and an empty text gives none.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back({at, next - at});
        at = next;
    }
    return lines;
}

// The names of a "mute" line the reader takes, or nothing for any other line.
std::optional<std::vector<std::string_view>> mutedOn(std::string_view content) {
    if (!wellFormedUtf8(content)) return std::nullopt;
    const auto entry = keyValueOf(content);
    if (!entry || entry->key != "mute") return std::nullopt;
    return listEntries(entry->value);
}

bool sameName(std::string_view entry, std::u16string_view folded) { return caseFolded(fromUtf8(entry)) == folded; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What ends a line: CR LF, LF, a lone CR, or nothing at the end of the text.
std::string_view lineBreakOf(std::string_view line) {
    // CR LF is tried first, since such a line also ends with LF.
    if (line.ends_with("\r\n")) return "\r\n";
    if (line.ends_with('\n')) return "\n";
    if (line.ends_with('\r')) return "\r";
    return {};
}

}  // namespace

std::string withMuted(std::string_view text, std::u16string_view name) {
    const std::u16string folded = caseFolded(name);
    std::optional<Line> last;
    for (const Line& line : linesOf(text)) {
        const auto names = mutedOn(lineContent(text.substr(line.begin, line.size), line.begin == 0));
        if (!names) continue;
        if (std::any_of(names->begin(), names->end(), [&](std::string_view n) { return sameName(n, folded); }))
            return std::string(text);
        last = line;
    }
    std::string edited(text);
    if (!last) {
        const std::string_view lineBreak = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
        // The last line ended first; one ending in a CR alone (read as its line break) gets the LF after it.
        if (!edited.empty() && edited.back() != '\n') edited += edited.back() == '\r' ? "\n" : lineBreak;
        return edited + "mute = " + toUtf8(name) + std::string(lineBreak);
    }
    const std::string_view whole = text.substr(last->begin, last->size);
    const std::string_view lineBreak = lineBreakOf(whole);
    std::string_view kept = whole.substr(0, whole.size() - lineBreak.size());
    kept = kept.substr(0, kept.find_last_not_of(" \t") + 1);
    const bool none = mutedOn(lineContent(whole, last->begin == 0))->empty();
    std::string line(kept);
    line += none ? " " : ", ";
    line += toUtf8(name);
    line += lineBreak;
    edited.replace(last->begin, last->size, line);
    return edited;
}

std::string withUnmuted(std::string_view text, std::span<const std::u16string> names) {
    std::vector<std::u16string> folded;
    for (const std::u16string& name : names) folded.push_back(caseFolded(name));
    const auto unmuted = [&](std::string_view entry) {
        return std::any_of(folded.begin(), folded.end(), [&](const std::u16string& f) { return sameName(entry, f); });
    };
    std::string edited;
    for (const Line& line : linesOf(text)) {
        const std::string_view whole = text.substr(line.begin, line.size);
        const std::string_view content = lineContent(whole, line.begin == 0);
        const auto muted = mutedOn(content);
        // A line that becomes the first, the lines before it gone, would lose a byte order mark it starts
        // with to the reader, which reads one only there: another one before it keeps the line as it read.
        if (edited.empty() && line.begin != 0 && whole.starts_with(kByteOrderMark) &&
            (!muted || std::any_of(muted->begin(), muted->end(), [&](std::string_view n) { return !unmuted(n); })))
            edited += kByteOrderMark;
        if (!muted || std::none_of(muted->begin(), muted->end(), unmuted)) {
            edited += whole;
            continue;
        }
        std::vector<std::string_view> left;
        std::copy_if(muted->begin(), muted->end(), std::back_inserter(left),
                     [&](std::string_view n) { return !unmuted(n); });
        if (left.empty()) continue;
        // The line keeps what comes before its "=" (a byte order mark, the key as written).
        const std::size_t equals = whole.find('=');
        std::string rewritten(whole.substr(0, equals + 1));
        for (std::size_t i = 0; i < left.size(); ++i) rewritten += (i == 0 ? " " : ", ") + std::string(left[i]);
        // A name that ends in a CR, put last, would read as the line's break: a blank after it keeps it the name's.
        if (rewritten.back() == '\r') rewritten += ' ';
        rewritten += lineBreakOf(whole);
        edited += rewritten;
    }
    return edited;
}

}  // namespace quib
