// The syntax of one line of the settings file, shared by the reader and by
// the editing that saves mute changes: "key = value", blanks around either
// ignored; a line whose first character that is not a blank is "#" is a
// comment. A list's names are separated by commas.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quib {

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// A line of the file as read: without its line break (a CR before it too),
// and the first line without a byte order mark.
std::string_view lineContent(std::string_view line, bool first);
// Lines that are not well-formed UTF-8 are not read.
bool wellFormedUtf8(std::string_view text);
// Spaces and tabs off both ends.
std::string_view withoutBlanks(std::string_view text);
// A blank line or a comment.
bool ignoredLine(std::string_view line);
// The key and the value of a line that has an "=", else nothing (so also for a blank line or a comment).
std::optional<KeyValue> keyValueOf(std::string_view line);
// The names of a list, each without its blanks; empty ones (", ,") are left out.
std::vector<std::string_view> listEntries(std::string_view value);

}  // namespace quib
