// Feeds arbitrary text to the settings reader as the settings file. Aborts
// when the reader breaks a promise: reading is the same each time; each
// problem names a line of the text (0 for the whole), in order, with a short
// message of well-formed UTF-8; the names it keeps are names the lists can
// hold (none empty, none with a comma or blanks at either end); and a line
// that cannot be read is left out and every other line applies: the text with
// each line that has a problem emptied reads as the same settings, with no
// problem at all.
//
// Input: the file's text, as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/Utf.h"
#include "settings/SettingsLine.h"
#include "settings/SettingsReader.h"

namespace {

using namespace quib;

[[noreturn]] void violated(const char* promise, int line) {
    std::fprintf(stderr, "settings fuzzer: broken promise at line %d: %s\n", line, promise);
    std::abort();
}

#define EXPECT_PROMISE(condition) \
    do {                           \
        if (!(condition)) violated(#condition, __LINE__); \
    } while (false)

// The longest message: a key's name and a value quoted at 40 bytes, with the words around them.
constexpr std::size_t kLongestMessage = 200;

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

bool holdable(const std::u16string& name) {
    if (name.empty() || name.find(u',') != std::u16string::npos) return false;
    const auto blank = [](char16_t unit) { return unit == u' ' || unit == u'\t'; };
    return !blank(name.front()) && !blank(name.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReadSettings read = readSettings(text);
    const ReadSettings again = readSettings(text);
    EXPECT_PROMISE(again.settings == read.settings && again.problems == read.problems);

    const std::vector<std::string_view> lines = linesOf(text);
    int previous = 0;
    for (const SettingsProblem& problem : read.problems) {
        EXPECT_PROMISE(problem.line >= 0 && static_cast<std::size_t>(problem.line) <= lines.size());
        EXPECT_PROMISE(problem.line >= previous);
        previous = problem.line;
        EXPECT_PROMISE(!problem.message.empty() && problem.message.size() <= kLongestMessage);
        EXPECT_PROMISE(wellFormedUtf8(problem.message));
    }
    for (const std::u16string& name : read.settings.mute) EXPECT_PROMISE(holdable(name));
    if (read.settings.answerOnly) {
        EXPECT_PROMISE(!read.settings.answerOnly->empty());
        for (const std::u16string& name : *read.settings.answerOnly) EXPECT_PROMISE(holdable(name));
    }

    // Every line with a problem emptied, its line break kept.
    std::string kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        bool bad = false;
        for (const SettingsProblem& problem : read.problems) bad = bad || problem.line == number;
        const std::string_view line = lines[i];
        kept += bad ? line.substr(line.ends_with('\n') ? line.size() - 1 : line.size()) : line;
    }
    const ReadSettings clean = readSettings(kept);
    EXPECT_PROMISE(clean.problems.empty());
    EXPECT_PROMISE(clean.settings == read.settings);
    return 0;
}
