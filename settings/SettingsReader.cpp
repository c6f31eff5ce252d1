/*
 * Turns the text of the settings file into settings and a list of problems in one pass. Each
 * line's key is looked up in a table that pairs it with a member function of the reader; that
 * function parses the value and either stores it or adds a problem, and the pass goes on with the
 * next line. Line numbers kept between lines let a repeated key or trigger name the line it was
 * first taken from. A new key needs both a member function and a table row.
 */
#include "settings/SettingsReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>

#include "common/Outcome.h"
#include "common/Utf.h"
#include "reply/ReplyTable.h"
#include "settings/ReplyText.h"
#include "settings/SettingsLine.h"

namespace quib {

namespace {

// Counts bytes of the quoted text alone, without the quotes and the dots.
constexpr std::size_t kQuotedBytes = 40;

std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += utf8Prefix(text, kQuotedBytes);
    // Less the opening quote, the size is the number of bytes kept: with 40 kept of 50, 40 < 50
    // adds the dots.
    if (out.size() - 1 < text.size()) out += "...";
    return out + "\"";
}

// Refuses an empty text, and also signs and blanks; from_chars alone would take "-5" for an int.
bool digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "30s", "10m", "1h", or "0".
std::optional<std::chrono::seconds> durationOf(std::string_view text) {
    // The one duration without a unit: "5" is refused below as too short, while "0s" goes the
    // ordinary way and gives 0 as well.
    if (text == "0") return std::chrono::seconds(0);
    if (text.size() < 2 || !digits(text.substr(0, text.size() - 1))) return std::nullopt;
    std::int64_t perUnit = 0;
    switch (text.back()) {
        case 's': perUnit = 1; break;
        case 'm': perUnit = 60; break;
        case 'h': perUnit = 3600; break;
        default: return std::nullopt;
    }
    // A count past 32 bits, such as 4294967296, is refused by from_chars. The largest one that
    // fits, times 3600, is about 1.5e13 and stays well inside the 64-bit product.
    std::uint32_t count = 0;
    const std::string_view number = text.substr(0, text.size() - 1);
    if (std::from_chars(number.data(), number.data() + number.size(), count).ec != std::errc{}) return std::nullopt;
    return std::chrono::seconds(static_cast<std::int64_t>(count) * perUnit);
}

// "H:MM" or "HH:MM" as minutes since midnight; "24:00" only where it ends the span.
Result<int> clockTimeOf(std::string_view text, bool end) {
    const auto colon = text.find(':');
    const std::string_view hours = text.substr(0, colon);
    // Without a colon the hours take the whole text and the minutes stay empty, which the digit
    // check then refuses.
    const std::string_view minutes = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    if (!digits(hours) || hours.size() > 2 || !digits(minutes) || minutes.size() != 2)
        return Result<int>::failure(quoted(text) + " is not a time as H:MM or HH:MM (such as 22:00-07:30)");
    int h = 0;
    int m = 0;
    // The results need no check: one or two digits were made sure of above, so neither number can
    // fail to parse or overflow. "7:30" gives 7 and 30, and so 450.
    std::from_chars(hours.data(), hours.data() + hours.size(), h);
    std::from_chars(minutes.data(), minutes.data() + minutes.size(), m);
    // Handled before the range check, which would refuse hour 24; "24:30" goes on to that check
    // and fails there.
    if (h == 24 && m == 0) {
        if (end) return Result<int>::of(24 * 60);
        return Result<int>::failure("24:00 may only end the span; one that starts at midnight starts at 00:00");
    }
    if (h > 23 || m > 59)
        return Result<int>::failure(quoted(text) + " is not a time of day (00:00 to 23:59, or 24:00 to end the span)");
    return Result<int>::of(h * 60 + m);
}

// "22:00-07:30" gives 1320 and 450; the end before the start is kept so, as QuietHours::contains()
// takes it for a span past midnight.
Result<QuietHours> quietHoursOf(std::string_view text) {
    const auto dash = text.find('-');
    if (dash == std::string_view::npos)
        return Result<QuietHours>::failure(quoted(text) +
                                           " is not two times with a dash between (such as 22:00-07:30)");
    const auto start = clockTimeOf(withoutBlanks(text.substr(0, dash)), false);
    if (!start) return Result<QuietHours>::failure(start.error());
    const auto end = clockTimeOf(withoutBlanks(text.substr(dash + 1)), true);
    if (!end) return Result<QuietHours>::failure(end.error());
    // 00:00-24:00 is the whole day; 22:00-22:00 could mean none of it or all of it.
    if (start.value() == end.value())
        return Result<QuietHours>::failure(quoted(text) + " starts and ends at the same time");
    return Result<QuietHours>::of({start.value(), end.value()});
}

// A value of nothing but commas and blanks gives an empty list; each caller decides whether that
// is a mistake.
std::vector<std::u16string> namesOf(std::string_view value) {
    std::vector<std::u16string> names;
    for (const std::string_view entry : listEntries(value)) names.push_back(fromUtf8(entry));
    return names;
}

bool builtInTrigger(std::u16string_view text) {
    // The triggers are the same whatever site address the replies carry.
    return replyTable().find(text) != nullptr;
}

// Holds the state of one pass. read() moves the result out and leaves the remembered lines behind,
// so each text needs a Reader of its own.
class Reader {
public:
    ReadSettings read(std::string_view text);

    // Each key's reader: the line's number and its value; a problem is said, else the value applies.
    void mute(int number, std::string_view value);
    void answerOnly(int number, std::string_view value);
    void oncePer(int number, std::string_view value);
    void quietHours(int number, std::string_view value);
    void reply(int number, std::string_view value);
    void noReply(int number, std::string_view value);
    void awayMessage(int number, std::string_view value);
    void awayOncePer(int number, std::string_view value);
    template <std::string XmppAccountKeys::*field, const char* key>
    void xmppKey(int number, std::string_view value);

private:
    void readLine(int number, std::string_view line);
    void problem(int line, std::string message) { result_.problems.push_back({line, std::move(message)}); }
    // A key that takes one value keeps the first that could be read; another line of it is a mistake.
    bool firstTime(int number, std::string_view key);

    // Starts with the defaults of Settings, which a key that is absent or could not be read leaves
    // in place.
    ReadSettings result_;
    // By key: the line whose value was taken, for the keys that go through firstTime().
    std::map<std::string, int, std::less<>> seen_;
    // By trigger: the line of the user's row, so that a second row for it is said.
    std::map<std::u16string, int, std::less<>> rowLines_;
};

// Named arrays because a string literal cannot be a template argument, and xmppKey takes its key
// as one.
constexpr char kXmppJid[] = "xmpp-jid";
constexpr char kXmppPasswordFile[] = "xmpp-password-file";
constexpr char kXmppServer[] = "xmpp-server";
constexpr char kXmppCa[] = "xmpp-ca";

struct KeyReader {
    std::string_view key;
    void (Reader::*read)(int number, std::string_view value);
};

// Both the lookup of a line's key and the list that settingsKeys() returns come from this table,
// so its order is the order callers see.
constexpr KeyReader kKeys[] = {
    {"mute", &Reader::mute},
    {"answer-only", &Reader::answerOnly},
    {"once-per", &Reader::oncePer},
    {"quiet-hours", &Reader::quietHours},
    {"reply", &Reader::reply},
    {"no-reply", &Reader::noReply},
    {"away-message", &Reader::awayMessage},
    {"away-once-per", &Reader::awayOncePer},
    {kXmppJid, &Reader::xmppKey<&XmppAccountKeys::jid, kXmppJid>},
    {kXmppPasswordFile, &Reader::xmppKey<&XmppAccountKeys::passwordFile, kXmppPasswordFile>},
    {kXmppServer, &Reader::xmppKey<&XmppAccountKeys::server, kXmppServer>},
    {kXmppCa, &Reader::xmppKey<&XmppAccountKeys::ca, kXmppCa>},
};

ReadSettings Reader::read(std::string_view text) {
    for (int number = 1;; ++number) {
        // Without a further line break, substr takes all the rest and the loop ends after it. A
        // text that ends in a line break gives one last empty line, which is ignored.
        const auto end = text.find('\n');
        readLine(number, lineContent(text.substr(0, end), number == 1));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::move(result_);
}

void Reader::readLine(int number, std::string_view line) {
    // Comes before the UTF-8 check, so a comment in another encoding is no problem; whatever
    // passes both checks can be quoted and converted.
    if (ignoredLine(line)) return;
    if (!wellFormedUtf8(line)) return problem(number, "not UTF-8 text");
    const std::optional<KeyValue> entry = keyValueOf(line);
    if (!entry || entry->key.empty()) return problem(number, "not a \"key = value\" line");
    const auto* known = std::find_if(std::begin(kKeys), std::end(kKeys),
                                     [&](const KeyReader& reader) { return reader.key == entry->key; });
    if (known == std::end(kKeys)) return problem(number, "unknown key " + quoted(entry->key));
    (this->*known->read)(number, entry->value);
}

bool Reader::firstTime(int number, std::string_view key) {
    const auto [given, first] = seen_.emplace(std::string(key), number);
    if (first) return true;
    problem(number, std::string(key) + ": given on line " + std::to_string(given->second) + " already");
    return false;
}

// An empty list adds nothing and is no problem, unlike in answerOnly().
void Reader::mute(int, std::string_view value) {
    for (std::u16string& name : namesOf(value)) result_.settings.mute.push_back(std::move(name));
}

void Reader::answerOnly(int number, std::string_view value) {
    std::vector<std::u16string> names = namesOf(value);
    if (names.empty()) return problem(number, "answer-only needs at least one name");
    auto& only = result_.settings.answerOnly;
    // Created only when there is a name to put in: a list that is present but empty would mean
    // that nobody is answered. Later lines add to the same list.
    if (!only) only.emplace();
    for (std::u16string& name : names) only->push_back(std::move(name));
}

void Reader::oncePer(int number, std::string_view value) {
    const auto period = durationOf(value);
    if (!period)
        return problem(number, "once-per: " + quoted(value) + " is not a duration (such as 30s, 10m or 1h, or 0)");
    if (firstTime(number, "once-per")) result_.settings.oncePer = *period;
}

void Reader::quietHours(int number, std::string_view value) {
    const auto hours = quietHoursOf(value);
    if (!hours) return problem(number, "quiet-hours: " + hours.error());
    if (firstTime(number, "quiet-hours")) result_.settings.quietHours = hours.value();
}

void Reader::reply(int number, std::string_view value) {
    // The first arrow divides the value, so a reply may hold another but a trigger may not: "a =>
    // b => c" answers "a" with "b => c".
    const auto arrow = value.find("=>");
    if (arrow == std::string_view::npos)
        return problem(number, "reply: " + quoted(value) + " has no \"=>\" between the trigger and the reply");
    const std::string_view trigger = withoutBlanks(value.substr(0, arrow));
    const std::string_view text = withoutBlanks(value.substr(arrow + 2));
    if (trigger.empty()) return problem(number, "reply: the trigger before \"=>\" is empty");
    std::u16string fires = unescaped(fromUtf8(trigger));
    // Measured after the escapes are resolved and in UTF-8 again, as the limit is in bytes of the
    // message itself: a typed "\n" counts as one byte, not two.
    if (toUtf8(fires).size() > kLongestMessageBytes)
        return problem(number, "reply: the trigger is longer than the longest message Quib takes (" +
                                   std::to_string(kLongestMessageBytes) + " bytes)");
    if (text.empty()) return problem(number, "reply: the reply after \"=>\" is empty");
    std::u16string sent = unescaped(fromUtf8(text));
    // Tests whether there is a position at all, so a stray brace at position 0 counts too.
    if (strayBrace(sent))
        return problem(number, "reply: " + quoted(text) + " holds a \"{\" that does not begin {name}");
    // Entered only after every other check, so a refused row does not block a later good one. The
    // key is the unescaped trigger, copied into the map, which leaves fires free to be moved
    // below.
    const auto [given, first] = rowLines_.emplace(fires, number);
    if (!first)
        return problem(number, "reply: " + quoted(trigger) + " has a row on line " + std::to_string(given->second) +
                                   " already");
    result_.settings.replies.push_back({std::move(fires), std::move(sent)});
}

void Reader::noReply(int number, std::string_view value) {
    if (value.empty()) return problem(number, "no-reply needs the trigger of a built-in row");
    // Unescaped before the lookup, so that a trigger with a line break can be named; the unescaped
    // form is also what is stored.
    std::u16string trigger = unescaped(fromUtf8(value));
    if (!builtInTrigger(trigger))
        return problem(number, "no-reply: " + quoted(value) + " is no built-in row's trigger");
    result_.settings.noReply.push_back(std::move(trigger));
}

void Reader::awayMessage(int number, std::string_view value) {
    if (value.empty()) return problem(number, "away-message needs a text");
    // Braces are not checked here, unlike in reply().
    if (firstTime(number, "away-message")) result_.settings.awayMessage = unescaped(fromUtf8(value));
}

void Reader::awayOncePer(int number, std::string_view value) {
    const auto period = durationOf(value);
    if (!period) return problem(number, "away-once-per: " + quoted(value) + " is not a duration (such as 10m or 1h)");
    // Also refuses "0", which durationOf() accepts; "59s" is too short, while "60s" and "1m" pass.
    if (*period < kShortestAwayPeriod)
        return problem(number, "away-once-per: " + quoted(value) +
                                   " is too short: at least 1m, so that two away messages cannot answer each other");
    if (firstTime(number, "away-once-per")) result_.settings.awayOncePer = *period;
}

// One body serves the four account keys: field picks the member to fill and key is the name used
// in problems, so each instance has the signature the table needs.
template <std::string XmppAccountKeys::*field, const char* key>
void Reader::xmppKey(int number, std::string_view value) {
    if (value.empty()) return problem(number, std::string(key) + " needs a value");
    // Stored as the bytes written, without unescaping: a backslash in a path or password file name
    // stays as it is.
    if (firstTime(number, key)) result_.settings.xmpp.*field = value;
}

}  // namespace

ReadSettings readSettings(std::string_view text) { return Reader().read(text); }

// The views point to string constants that last as long as the program, so callers may keep them.
std::vector<std::string_view> settingsKeys() {
    std::vector<std::string_view> keys;
    for (const KeyReader& reader : kKeys) keys.push_back(reader.key);
    return keys;
}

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
