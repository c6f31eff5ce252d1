/*
 * Turns the text of the settings file into Settings plus a list of problems, going through it once
 * from top to bottom. Each line is cleaned, split into key and value and handled by its key; a
 * line that cannot be used adds a problem with its line number and changes no setting, and reading
 * goes on. Lines of mute and answer-only add up, while the other keys take the first value that
 * could be read.
 */
#include "settings/SettingsReader.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

#include "common/Utf.h"
#include "settings/SettingsLine.h"

namespace quib {

namespace {

constexpr std::size_t kQuotedBytes = 40;

std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += utf8Prefix(text, kQuotedBytes);
    // The opening quote is not counted: 40 bytes kept of a 50-byte text make out 41 long, and 40 <
    // 50 adds the dots.
    if (out.size() - 1 < text.size()) out += "...";
    return out + "\"";
}

bool digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "30s", "10m", "1h", or "0".
std::optional<std::chrono::seconds> durationOf(std::string_view text) {
    if (text == "0") return std::chrono::seconds(0);
    // At least one digit and a unit; digits also refuses a sign or inner blanks, so "-5m" and "5
    // m" are no durations.
    if (text.size() < 2 || !digits(text.substr(0, text.size() - 1))) return std::nullopt;
    std::int64_t perUnit = 0;
    switch (text.back()) {
        case 's': perUnit = 1; break;
        case 'm': perUnit = 60; break;
        case 'h': perUnit = 3600; break;
        default: return std::nullopt;
    }
    std::uint32_t count = 0;
    const std::string_view number = text.substr(0, text.size() - 1);
    // A count above 4294967295 overflows and is refused here; one up to that times 3600 still fits
    // in 64 bits. "10m" gives 10 * 60 = 600 seconds.
    if (std::from_chars(number.data(), number.data() + number.size(), count).ec != std::errc{}) return std::nullopt;
    return std::chrono::seconds(static_cast<std::int64_t>(count) * perUnit);
}

// "H:MM" or "HH:MM" as minutes since midnight; "24:00" only where it may end the day.
std::optional<int> clockTimeOf(std::string_view text, bool endOfDay) {
    const auto colon = text.find(':');
    // Minutes must have two digits: "7:30" has its colon at 1 and size 4, while "7:5" has size 3
    // and is refused.
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return std::nullopt;
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1);
    if (!digits(hours) || !digits(minutes)) return std::nullopt;
    int h = 0;
    int m = 0;
    // At most two digits are left, so neither conversion can fail and the results need no check.
    std::from_chars(hours.data(), hours.data() + hours.size(), h);
    std::from_chars(minutes.data(), minutes.data() + minutes.size(), m);
    // 24:00 gives 1440, one past the last minute; 24:30 goes on to the next test and is refused.
    if (endOfDay && h == 24 && m == 0) return 24 * 60;
    if (h > 23 || m > 59) return std::nullopt;
    return h * 60 + m;
}

std::optional<QuietHours> quietHoursOf(std::string_view text) {
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto start = clockTimeOf(withoutBlanks(text.substr(0, dash)), false);
    const auto end = clockTimeOf(withoutBlanks(text.substr(dash + 1)), true);
    if (!start || !end) return std::nullopt;
    // "22:00-07:30" becomes 1320 and 450; an end before the start is kept, as QuietHours then runs
    // past midnight.
    return QuietHours{*start, *end};
}

std::vector<std::u16string> namesOf(std::string_view value) {
    std::vector<std::u16string> names;
    for (const std::string_view entry : listEntries(value)) names.push_back(fromUtf8(entry));
    return names;
}

class Reader {
public:
    ReadSettings read(std::string_view text) {
        for (int number = 1;; ++number) {
            const auto end = text.find('\n');
            // When no break is left, substr takes the rest, so a last line without one is read
            // too.
            readLine(number, lineContent(text.substr(0, end), number == 1));
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return std::move(result_);
    }

private:
    void problem(int line, std::string message) { result_.problems.push_back({line, std::move(message)}); }

    void readLine(int number, std::string_view line) {
        if (ignoredLine(line)) return;
        // Tested after comments are skipped, so a comment in another encoding is no problem.
        if (!wellFormedUtf8(line)) return problem(number, "not UTF-8 text");
        const std::optional<KeyValue> entry = keyValueOf(line);
        if (!entry || entry->key.empty()) return problem(number, "not a \"key = value\" line");
        const std::string_view key = entry->key;
        const std::string_view value = entry->value;
        if (key == "mute") {
            for (std::u16string& name : namesOf(value)) result_.settings.mute.push_back(std::move(name));
            return;
        }
        if (key == "answer-only") {
            std::vector<std::u16string> names = namesOf(value);
            // An empty list would leave nobody to answer, so the line is refused and names read
            // before stay.
            if (names.empty()) return problem(number, "answer-only needs at least one name");
            auto& only = result_.settings.answerOnly;
            if (!only) only.emplace();
            for (std::u16string& name : names) only->push_back(std::move(name));
            return;
        }
        if (key == "once-per") {
            const auto period = durationOf(value);
            if (!period)
                return problem(number,
                               "once-per: " + quoted(value) + " is not a duration (such as 30s, 10m or 1h, or 0)");
            // Asked only after the value was understood, so a bad line does not use up the key:
            // "5x" and then "10m" gives 600 seconds.
            if (firstTime(number, key)) result_.settings.oncePer = *period;
            return;
        }
        if (key == "quiet-hours") {
            const auto hours = quietHoursOf(value);
            if (!hours)
                return problem(number,
                               "quiet-hours: " + quoted(value) + " is not HH:MM-HH:MM (such as 22:00-07:30)");
            // 00:00-24:00 is the whole day; 22:00-22:00 could mean none of it or all of it.
            if (hours->start == hours->end)
                return problem(number, "quiet-hours: " + quoted(value) + " starts and ends at the same time");
            if (firstTime(number, key)) result_.settings.quietHours = *hours;
            return;
        }
        XmppAccountKeys& xmpp = result_.settings.xmpp;
        std::string* const text = key == "xmpp-jid"             ? &xmpp.jid
                                  : key == "xmpp-password-file" ? &xmpp.passwordFile
                                  : key == "xmpp-server"        ? &xmpp.server
                                  : key == "xmpp-ca"            ? &xmpp.ca
                                                                : nullptr;
        if (text == nullptr) return problem(number, "unknown key " + quoted(key));
        if (value.empty()) return problem(number, std::string(key) + " needs a value");
        if (firstTime(number, key)) *text = value;
    }

    // A key that takes one value keeps the first that could be read; another line of it is a mistake.
    bool firstTime(int number, std::string_view key) {
        // emplace leaves an entry that is there alone, so the problem names the line that was
        // kept.
        const auto [given, first] = seen_.emplace(std::string(key), number);
        if (first) return true;
        problem(number, std::string(key) + ": given on line " + std::to_string(given->second) + " already");
        return false;
    }

    ReadSettings result_;
    std::map<std::string, int, std::less<>> seen_;
};

}  // namespace

ReadSettings readSettings(std::string_view text) { return Reader().read(text); }

std::string problemText(std::string_view file, const SettingsProblem& problem) {
    std::string text(file);
    // Appended piece by piece: GCC 12 at -O3 takes ":" + std::to_string(...)
    // for an overlapping copy and stops the build (-Werror=restrict).
    if (problem.line > 0) {
        text += ':';
        text += std::to_string(problem.line);
    }
    return text + ": " + problem.message;
}

}  // namespace quib
