/*
 * Finds the journal's file and prints its entries as lines that are fit for a terminal. Names,
 * addresses and message texts all pass through shown, which decodes UTF-8 and escapes what a
 * terminal would act on. printJournal marks entries read as its last step, after the output has
 * been flushed and checked.
 */
#include "app/JournalReport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quib {

namespace {

// The length of the UTF-8 sequence that starts with the byte, 1 for a stray one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    // 0xC0 and 0xC1 could only begin overlong forms, so they count as stray, as continuation bytes
    // do.
    if (lead >= 0xC2) return 2;
    return 1;
}

// What a terminal would act on rather than show: C0 and C1 controls, DEL, and the marks that turn the
// direction of what follows or break lines.
bool hidden(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x200E && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Copies readable text unchanged and escapes the rest; line breaks are escaped as well, which
// keeps an entry on one line.
std::string shown(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = sequenceLength(lead);
        // A sequence cut off by the end of the text is taken byte by byte, so nothing is read past
        // the end.
        if (i + length > text.size()) length = 1;
        char32_t c = lead;
        if (length > 1) {
            c = lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    // Gives up the lead byte alone; the byte that broke the sequence is looked at
                    // afresh in the next round.
                    length = 1;
                    c = lead;
                    break;
                }
                c = (c << 6) | (next & 0x3F);
            }
        }
        if (length == 1 && lead >= 0x80) {
            out += "\\x";
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", lead);
            out += hex;
        } else if (hidden(c)) {
            char escape[10];
            // The highest hidden character is U+2069, so four digits are enough and the buffer
            // holds them.
            std::snprintf(escape, sizeof escape, c <= 0xFF ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace

std::optional<std::filesystem::path> journalPath(const std::function<const char*(const char*)>& environment) {
    const auto get = [&](const char* name) -> std::string {
        const char* value = environment ? environment(name) : std::getenv(name);
        return value != nullptr ? value : "";
    };
    const std::string state = get("XDG_STATE_HOME");
    // A relative value is passed over, as if it were not set, and HOME is tried next.
    if (!state.empty() && state.front() == '/') return std::filesystem::path(state) / "quib" / "unanswered.db";
    const std::string home = get("HOME");
    if (!home.empty() && home.front() == '/')
        return std::filesystem::path(home) / ".local" / "state" / "quib" / "unanswered.db";
    return std::nullopt;
}

std::string journalLine(const JournalEntry& entry) {
    const std::time_t time = static_cast<std::time_t>(entry.time);
    std::tm utc{};
    // Stays "?" when the time cannot be broken down into a date.
    char when[32] = "?";
    if (gmtime_r(&time, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::string line = when;
    line += ' ';
    // The name is left out when it would just repeat the address.
    if (!entry.name.empty() && entry.name != entry.address) line += shown(entry.name) + ' ';
    line += '<' + shown(entry.address) + ">: " + shown(entry.text);
    return line;
}

Outcome printJournal(UnansweredJournal& journal, std::ostream& out) {
    auto all = journal.entries();
    if (!all) return all.outcome();
    for (const JournalEntry& entry : all.value()) out << journalLine(entry) << '\n';
    // Buffered output may fail only when flushed, so the check comes after it; on failure the
    // entries stay unmarked.
    out.flush();
    if (!out.good()) return Outcome::failure("could not write to standard output");
    if (all.value().empty()) return Outcome::success();
    // Marks up to the last entry printed, not whatever is newest by now; the return above keeps
    // back() from being called on an empty list.
    return journal.readUpTo(all.value().back().id);
}

}  // namespace quib
