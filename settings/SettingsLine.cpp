/*
 * Cuts lines and values into views of the caller's text without copying, so the results are good
 * only as long as that text lives. lineContent comes first, as the other functions do not take off
 * line breaks or a byte order mark.
 */
#include "settings/SettingsLine.h"

#include "common/Utf.h"

namespace quib {

namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

std::string_view lineContent(std::string_view line, bool first) {
    // At most one LF and then one CR go, so "a\r\n" becomes "a" but "a\r\r\n" keeps a CR.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    return line;
}

bool wellFormedUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Sequence sequence = readUtf8(text);
        if (!sequence.wellFormed) return false;
        text.remove_prefix(sequence.length);
    }
    return true;
}

std::string_view withoutBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool ignoredLine(std::string_view line) {
    const std::string_view content = withoutBlanks(line);
    return content.empty() || content.front() == '#';
}

std::optional<KeyValue> keyValueOf(std::string_view line) {
    if (ignoredLine(line)) return std::nullopt;
    // The first "=" splits, so a value may hold more of them: "k = a=b" gives "k" and "a=b".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyValue{withoutBlanks(line.substr(0, equals)), withoutBlanks(line.substr(equals + 1))};
}

std::vector<std::string_view> listEntries(std::string_view value) {
    std::vector<std::string_view> entries;
    for (;;) {
        const auto comma = value.find(',');
        // Without a comma left, substr takes the whole rest.
        if (const std::string_view entry = withoutBlanks(value.substr(0, comma)); !entry.empty())
            entries.push_back(entry);
        if (comma == std::string_view::npos) return entries;
        value.remove_prefix(comma + 1);
    }
}

}  // namespace quib
