// Mutes and unmutes a name in an arbitrary settings file's text, as a mute
// made while Quib runs is saved. Aborts when the editing breaks a promise:
// the name is muted once the text is read again, and unmuted after the
// unmute; muting it again changes nothing; every line that is not a "mute"
// line stays as it was, in its order; everything else the file says reads
// the same; and no problem is new.
//
// Input: byte 0 is the length of the name, the bytes after it the name (as
// UTF-8), the rest the file's text. A name the lists cannot hold is refused
// before any edit, so it is not fed on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/Utf.h"
#include "settings/CaseFold.h"
#include "settings/MuteListEdit.h"
#include "settings/SettingsLine.h"
#include "settings/SettingsReader.h"
#include "settings/UserSettings.h"

namespace {

using namespace quib;

[[noreturn]] void violated(const char* promise, int line) {
    std::fprintf(stderr, "mute edit fuzzer: broken promise at line %d: %s\n", line, promise);
    std::abort();
}

#define EXPECT_PROMISE(condition) \
    do {                           \
        if (!(condition)) violated(#condition, __LINE__); \
    } while (false)

// The lines of the text that are not "mute" lines the reader takes, without their line breaks.
std::vector<std::string_view> otherLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view content = lineContent(text.substr(at, next - at), at == 0);
        const auto entry = wellFormedUtf8(content) ? keyValueOf(content) : std::nullopt;
        if (!entry || entry->key != "mute") lines.push_back(content);
        at = next;
    }
    return lines;
}

bool mutes(const Settings& settings, const std::u16string& folded) {
    return std::any_of(settings.mute.begin(), settings.mute.end(),
                       [&](const std::u16string& name) { return caseFolded(name) == folded; });
}

Settings withoutMutes(Settings settings) {
    settings.mute.clear();
    return settings;
}

// A problem's words with the line numbers it names left out: those move up
// when a line before them goes.
std::string withoutLineNumbers(std::string message) {
    static constexpr std::string_view kLine = "on line ";
    for (std::size_t at = message.find(kLine); at != std::string::npos; at = message.find(kLine, at)) {
        at += kLine.size();
        std::size_t end = at;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
        message.replace(at, end - at, "N");
    }
    return message;
}

std::vector<std::string> messages(const std::vector<SettingsProblem>& problems) {
    std::vector<std::string> out;
    for (const SettingsProblem& problem : problems) out.push_back(withoutLineNumbers(problem.message));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t nameSize = std::min<std::size_t>(data[0], size - 1);
    const std::u16string name = fromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, nameSize));
    const std::string_view text(reinterpret_cast<const char*>(data) + 1 + nameSize, size - 1 - nameSize);
    if (UserSettings::unfitName(name)) return 0;
    const std::u16string folded = caseFolded(name);
    const ReadSettings before = readSettings(text);

    const std::string muted = withMuted(text, name);
    const ReadSettings afterMute = readSettings(muted);
    EXPECT_PROMISE(mutes(afterMute.settings, folded));
    EXPECT_PROMISE(withMuted(muted, name) == muted);
    EXPECT_PROMISE(otherLines(muted) == otherLines(text));
    EXPECT_PROMISE(withoutMutes(afterMute.settings) == withoutMutes(before.settings));
    // No problem is new (a "mute" line that had none of its names may now have one).
    for (const SettingsProblem& problem : afterMute.problems)
        EXPECT_PROMISE(std::find(before.problems.begin(), before.problems.end(), problem) != before.problems.end());
    // The names muted before stay muted.
    for (const std::u16string& was : before.settings.mute) EXPECT_PROMISE(mutes(afterMute.settings, caseFolded(was)));

    const std::u16string names[] = {name};
    const std::string unmuted = withUnmuted(muted, names);
    const ReadSettings afterUnmute = readSettings(unmuted);
    EXPECT_PROMISE(!mutes(afterUnmute.settings, folded));
    EXPECT_PROMISE(otherLines(unmuted) == otherLines(text));
    EXPECT_PROMISE(withoutMutes(afterUnmute.settings) == withoutMutes(before.settings));
    // A line left without names goes, so the lines after it move up: the problems keep their words
    // but for the lines they name.
    EXPECT_PROMISE(messages(afterUnmute.problems) == messages(before.problems));
    return 0;
}
