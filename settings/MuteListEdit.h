// A mute or unmute made while Quib runs is saved by editing the settings
// file's text, so that everything else in it (other keys, comments, blank
// lines, the order, a line Quib cannot read) stays as the user wrote it. Only
// "mute" lines change: a name is added to the last of them (or a new line is
// added at the end), and a name taken out leaves its line, or removes a line
// that is left with no names.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quib {

// The text with the name muted; the same text when a name there matches it already.
std::string withMuted(std::string_view text, std::u16string_view name);
// The text with every muted name that matches one of these taken out.
std::string withUnmuted(std::string_view text, std::span<const std::u16string> names);

}  // namespace quib
