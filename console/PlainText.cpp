/*
 * Translates between a person's terminal and the console in both directions. parsePlainLine turns
 * a typed line into a Command and keeps no state; a line it cannot use becomes a NotUnderstood
 * with the message to show. PlainEvents goes the other way and writes what happened to a stream,
 * mostly through line(), which escapes the text but not the lead before it. Its only state besides
 * the stream is the contact last prompted for, which prompt() sets and the next contactSaid()
 * clears.
 */
#include "console/PlainText.h"

#include <algorithm>
#include <cmath>

#include "common/ShownText.h"
#include "common/Utf.h"
#include "console/ContactName.h"
#include "console/Excerpt.h"
#include "console/Joined.h"
#include "emotion/Emotion.h"

namespace quib::console {

namespace {

// Both the scale and the width of the mood bar: one cell stands for a tenth of its height.
constexpr int kBarCells = 10;

// A name as shown: whatever would act on the screen in it escaped, its line breaks too.
std::string shownName(std::u16string_view name) { return toUtf8(shownText(name)); }

// Strips spaces only, not tabs, and keeps those inside: "  Ann B " has its first other character
// at 2 and its last at 6, which gives the 5 characters "Ann B". The result is a view into the text
// passed in.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Nothing but spaces, or nothing at all. Past this test the search from the end is sure to
    // find a character too.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The order of the tests decides the meaning: the doubled slash has to be looked for before the
// single one, or such a line would be read as a command.
Command parsePlainLine(std::string_view line, const std::u16string& currentContact) {
    // Input with CR LF line ends can leave a carriage return here. It goes before the test for an
    // empty line, so a line holding nothing else does nothing instead of being sent.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return NoCommand{};
    // Drops one slash only: "//quit" sends "/quit", and "///x" sends "//x".
    if (line.starts_with("//")) return ContactSends{currentContact, fromUtf8(line.substr(1))};
    // The text is not trimmed, so a line of spaces is sent as it is.
    if (!line.starts_with('/')) return ContactSends{currentContact, fromUtf8(line)};
    const std::string_view rest = line.substr(1);
    // Without a space this is npos, and substr then takes the whole rest as the word. A lone "/"
    // gives an empty word, which ends up as an unknown command.
    const auto space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    // "/from  Ann Lee " gives the word "from" and the argument "Ann Lee": only the first space
    // separates, so names may contain spaces.
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : trimmed(rest.substr(space));
    if (word == "from") {
        // The same check as for --contact, but made after trimming, so "/from" followed by spaces
        // alone counts as having no name.
        if (const auto fault = contactNameFault(argument)) {
            switch (*fault) {
                case ContactNameFault::Empty: return NotUnderstood{"/from needs a contact's name"};
                case ContactNameFault::HoldsNul: return NotUnderstood{"/from needs a name without a NUL character"};
            }
        }
        return WriteAs{fromUtf8(argument)};
    }
    if (word == "mute" || word == "unmute") {
        // The word can be quoted whole here, being one of two known ones; further down it may be
        // as long as the line and is cut by excerpt().
        if (argument.empty()) return NotUnderstood{joined({"/", word, " needs a contact's name"})};
        if (word == "mute") return Mute{fromUtf8(argument)};
        return Unmute{fromUtf8(argument)};
    }
    // Comes before the remaining words are compared, so "/quit now" does not quit, while "/quit "
    // does, its argument being trimmed to nothing. An unknown word with something after it gets
    // this message too.
    if (!argument.empty()) return NotUnderstood{joined({"/", excerpt(word), " takes nothing after it"})};
    if (word == "restore") return RestoreNickname{};
    if (word == "clear") return ClearLog{};
    if (word == "help") return ShowHelp{};
    if (word == "quit") return Quit{};
    return NotUnderstood{joined({"unknown command /", excerpt(word), " (/help lists them)"})};
}

// A view of a literal, valid as long as the program runs. Unlike usage() it ends without a line
// break, which note() adds to what it prints.
std::string_view plainHelp() {
    return "Each line you type is sent to you by the contact you write as.\n"
           "  /from NAME     write as NAME from now on (a new name becomes a contact)\n"
           "  /mute NAME     stop answering NAME (kept in the settings file)\n"
           "  /unmute NAME   answer NAME again\n"
           "  /restore       Restore Original Nickname\n"
           "  /clear         empty the reply log\n"
           "  /quit          leave (so does the end of input)\n"
           "  //TEXT         send a text that starts with \"/\"\n"
           "The settings file (see SETTINGS in quib-console(1)) takes, a line each:\n"
           "  mute = NAME, ...            never answer these\n"
           "  answer-only = NAME, ...     answer only these\n"
           "  once-per = 10m              answer each contact at most once in this\n"
           "  quiet-hours = 22:00-07:30   answer nobody in these hours\n"
           "  reply = TRIGGER => TEXT     your own reply to the whole message TRIGGER\n"
           "                              ({name} is the contact's name, \\n a line break)\n"
           "  no-reply = TRIGGER          Quib's own reply to TRIGGER switched off\n"
           "  away-message = TEXT         the reply to a message nothing else answers\n"
           "  away-once-per = 1h          at most one away message a contact in this";
}

// The lead is written as it stands, so a caller that puts a name into it must pass the name
// through shownName() first.
void PlainEvents::line(std::string_view lead, std::u16string_view text) {
    std::string shown(lead);
    // Going byte by byte is sound in UTF-8, where these three characters never occur inside a
    // longer sequence. With the lead "log: ", a text of "a", a line feed and "b" prints "log: a"
    // and then "b" indented by four spaces.
    for (const char c : toUtf8(shownText(text, LineBreaks::Kept))) {
        if (c == '\f' || c == '\n' || c == '\r')
            shown += "\n    ";
        else
            shown.push_back(c);
    }
    out_ << shown << '\n';
}

void PlainEvents::nickname(const std::u16string& text) { line("nickname: ", text); }

void PlainEvents::status(StatusCode code) {
    const auto number = std::to_string(static_cast<std::int32_t>(code));
    switch (code) {
        case StatusCode::Online: out_ << "status: Online (" << number << ")\n"; return;
        case StatusCode::Away: out_ << "status: Away (" << number << ")\n"; return;
    }
    // Reached by a code that is neither of the two above, which is shown by its number alone.
    out_ << "status: " << number << '\n';
}

void PlainEvents::typed(const std::u16string&, const std::u16string& text) { line("typed: ", text); }

void PlainEvents::said(const std::u16string& to, const std::u16string& text) {
    line(joined({"You -> ", shownName(to), ": "}), text);
}

// The header is left out of the plain output; only the recipient and the text are shown.
void PlainEvents::sent(const std::u16string& to, const std::u16string&, const std::u16string& text) {
    line(joined({"Quib -> ", shownName(to), ": "}), text);
}

void PlainEvents::contactSaid(const std::u16string& from, const std::u16string& text) {
    // Compared before the reset, which happens whichever contact wrote. So one message at most is
    // left out for each prompt: after a prompt for Ann, a message from Bob is shown, and so is
    // Ann's next one. With no prompt pending the empty optional equals no name.
    const bool typedAfterPrompt = prompted_ == from;
    prompted_.reset();
    if (typedAfterPrompt) return;
    line(shownName(from) + "> ", text);
}

void PlainEvents::prompt(const std::u16string& contact) {
    prompted_ = contact;
    // Flushed by hand because no line break follows: the prompt might otherwise stay in the buffer
    // while the user is expected to type after it.
    out_ << shownName(contact) << "> " << std::flush;
}

void PlainEvents::skipped(const std::u16string& from, HoldReason reason) {
    // Stays empty for a reason without a case below, which would print as "()"; a new HoldReason
    // needs its text here.
    std::string_view why;
    switch (reason) {
        case HoldReason::Loop: why = "Quib's own last reply came back"; break;
        case HoldReason::Muted: why = "muted"; break;
        case HoldReason::NotListed: why = "not on the answer-only list"; break;
        case HoldReason::QuietHours: why = "quiet hours"; break;
        case HoldReason::OncePer: why = "answered within the once-per period"; break;
    }
    out_ << "not answered: " << shownName(from) << " (" << why << ")\n";
}

void PlainEvents::muted(const std::u16string& contact, bool muted) {
    out_ << (muted ? "muted: " : "unmuted: ") << shownName(contact) << '\n';
}

void PlainEvents::logged(std::u16string_view text) { line("log: ", text); }

void PlainEvents::cleared() { out_ << "log: (cleared)\n"; }

void PlainEvents::mood(std::int16_t level, const std::optional<MoodPicture>& picture) {
    out_ << "mood: " << level << ' ' << DescEmot(level);
    if (!picture) {
        out_ << " (the bar cannot show it)\n";
        return;
    }
    // Positions grow downwards, so the bottom is the larger number. With barTop 10, barBottom 110
    // and fillTop 60 the height is 100, the filled part 0.5, and the bar shows 5 of its 10 cells.
    const float height = picture->barBottom - picture->barTop;
    // A bar without height counts as empty, which also avoids dividing by zero.
    const float filled = height > 0 ? (picture->barBottom - picture->fillTop) / height : 0;
    // Rounds to the nearest cell, halves upwards: 0.25 gives 2.5 and so 3 cells. The clamp matters
    // for a fill outside the bar, since a negative count cast to size_t below would ask for an
    // enormous string.
    const int cells = std::clamp(static_cast<int>(std::lround(filled * kBarCells)), 0, kBarCells);
    out_ << " [" << std::string(static_cast<std::size_t>(cells), '=')
         << std::string(static_cast<std::size_t>(kBarCells - cells), '.') << "]\n";
}

// Both may quote a contact's name or what was typed.
void PlainEvents::error(std::string_view message) { out_ << "error: " << toUtf8(shownText(fromUtf8(message))) << '\n'; }

// Keeps line breaks, unlike error(), so a text of several lines prints as such, and without the
// indentation that line() adds.
void PlainEvents::note(std::string_view text) { out_ << toUtf8(shownText(fromUtf8(text), LineBreaks::Kept)) << '\n'; }

}  // namespace quib::console
