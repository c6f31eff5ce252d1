#include "console/JsonEvents.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "common/Utf.h"
#include "emotion/Emotion.h"

namespace quib::console {

namespace {

// Event lines are put together here rather than built as values of the JSON
// library and dumped: that cost more than everything else the program does.
// The bytes are the library's compact dump with ill-formed UTF-8 replaced:
// only '"', '\\' and control characters are escaped, the usual five by letter
// and the rest as \u00xx in lower case.

constexpr char kHex[] = "0123456789abcdef";

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    out += "\\u00";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
}

bool escaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// A JSON string of any bytes: texts from outside the core may hold ill-formed
// UTF-8. What is escaped is all ASCII, which never belongs to an ill-formed
// subpart, so the text can be cut there and each piece made well-formed alone.
void appendString(std::string& out, std::string_view text) {
    out.push_back('"');
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size() && !escaped(static_cast<unsigned char>(text[run]))) ++run;
        appendWellFormedUtf8(out, text.substr(0, run));
        text.remove_prefix(run);
        if (text.empty()) break;
        appendEscaped(out, static_cast<unsigned char>(text[0]));
        text.remove_prefix(1);
    }
    out.push_back('"');
}

// A JSON string of a core text, in one pass. Whatever comes from UTF-16 is
// well-formed (a lone surrogate leaves as U+FFFD), so unlike bytes from
// outside it needs no second look once encoded.
void appendString(std::string& out, std::u16string_view text) {
    out.push_back('"');
    while (!text.empty()) {
        // ASCII that needs no escape, by far the most of any text, a run at a time.
        std::size_t run = 0;
        while (run < text.size() && text[run] < 0x80 && !escaped(static_cast<unsigned char>(text[run]))) ++run;
        const std::size_t at = out.size();
        out.resize(at + run);
        std::transform(text.data(), text.data() + run, out.data() + at,
                       [](char16_t unit) { return static_cast<char>(unit); });
        text.remove_prefix(run);
        if (text.empty()) break;
        if (text[0] < 0x80) {
            appendEscaped(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        // Up to the next ASCII unit, which never splits a surrogate pair.
        std::size_t wide = 1;
        while (wide < text.size() && text[wide] >= 0x80) ++wide;
        appendUtf8(out, text.substr(0, wide));
        text.remove_prefix(wide);
    }
    out.push_back('"');
}

}  // namespace

void JsonEvents::begin(std::string_view event) {
    line_.clear();
    line_ += "{\"event\":\"";
    line_ += event;
    line_.push_back('"');
}

// ,"KEY": ; keys are plain ASCII names.
void JsonEvents::key(std::string_view name) {
    line_ += ",\"";
    line_ += name;
    line_ += "\":";
}

void JsonEvents::text(std::u16string_view text) { appendString(line_, text); }

void JsonEvents::number(long long value) {
    std::array<char, 24> digits{};
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    line_.append(digits.data(), written.ptr);
}

void JsonEvents::finish() {
    line_ += "}\n";
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void JsonEvents::nickname(const std::u16string& text) {
    begin("nickname");
    key("text");
    this->text(text);
    finish();
}

void JsonEvents::status(StatusCode code) {
    begin("status");
    key("code");
    number(static_cast<std::int32_t>(code));
    finish();
}

void JsonEvents::typed(const std::u16string&, const std::u16string& text) {
    begin("typed");
    key("text");
    this->text(text);
    finish();
}

void JsonEvents::said(const std::u16string& to, const std::u16string& text) {
    begin("said");
    key("to");
    this->text(to);
    key("text");
    this->text(text);
    finish();
}

void JsonEvents::sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) {
    begin("sent");
    key("to");
    this->text(to);
    key("header");
    // Every reply carries the same header, so its escaped form is kept. The
    // header is compared with std::equal, which compares the code units as one
    // block of memory; the string's own == compares them one at a time, which
    // cost 7 % of the program's instructions.
    if (!std::equal(header.begin(), header.end(), headerText_.begin(), headerText_.end()) || headerJson_.empty()) {
        headerText_ = header;
        headerJson_.clear();
        appendString(headerJson_, header);
    }
    line_ += headerJson_;
    key("text");
    this->text(text);
    finish();
}

void JsonEvents::skipped(const std::u16string& from, HoldReason reason) {
    begin("skipped");
    key("from");
    text(from);
    key("reason");
    appendString(line_, holdReasonName(reason));
    finish();
}

void JsonEvents::muted(const std::u16string& contact, bool muted) {
    begin(muted ? "muted" : "unmuted");
    key("contact");
    text(contact);
    finish();
}

void JsonEvents::logged(std::u16string_view line) {
    begin("log");
    key("line");
    text(line);
    finish();
}

void JsonEvents::cleared() {
    begin("cleared");
    finish();
}

void JsonEvents::mood(std::int16_t level, const std::optional<MoodPicture>& picture) {
    begin("mood");
    key("level");
    number(level);
    key("redrawn");
    line_ += picture ? "true" : "false";
    if (picture) {
        key("word");
        appendString(line_, DescEmot(level));
        key("caption");
        text(picture->caption);
        // The fill top is the bar's top plus a whole offset, so it is whole itself.
        key("fillTop");
        number(std::lround(picture->fillTop));
        key("color");
        line_.push_back('[');
        number(picture->colour.red);
        line_.push_back(',');
        number(picture->colour.green);
        line_.push_back(',');
        number(picture->colour.blue);
        line_.push_back(']');
    }
    finish();
}

void JsonEvents::error(std::string_view message) {
    begin("error");
    key("message");
    appendString(line_, message);
    finish();
}

}  // namespace quib::console
