// The log line every log benchmark appends: about 70 characters, as a busy
// contact's would be, different from line to line.
#pragma once

#include <cstddef>
#include <string>

namespace quib::bench {

inline std::u16string logLine(std::size_t n) {
    std::u16string line = u"Contact " + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) +
                          u": Someone Pressed The Wrong Key :P and then some more words";
    line += u" #";
    for (char c : std::to_string(n % 100000)) line.push_back(static_cast<char16_t>(c));
    return line;
}

}  // namespace quib::bench
