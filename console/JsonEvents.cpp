#include "console/JsonEvents.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// How many leading units of the text are ASCII that needs no escape (a blank
// to DEL, no quote or backslash): the most of any text.
std::size_t plainRun(const char16_t* text, std::size_t size) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i del = _mm_set1_epi16(0x7F);
    const __m128i blank = _mm_set1_epi16(0x20);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    for (; i + 8 <= size; i += 8) {
        __m128i units;
        std::memcpy(&units, text + i, sizeof units);
        const __m128i beyond = _mm_or_si128(_mm_subs_epu16(units, del), _mm_subs_epu16(blank, units));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(beyond, special), zero)) != 0xFFFF) break;
    }
#endif
    while (i < size && text[i] < 0x80 && !escaped(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// The units, all ASCII, as bytes.
void narrow(const char16_t* text, std::size_t size, char* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= size; i += 8) {
        __m128i units;
        std::memcpy(&units, text + i, sizeof units);
        const __m128i bytes = _mm_packus_epi16(units, units);
        std::memcpy(out + i, &bytes, 8);
    }
#endif
    for (; i < size; ++i) out[i] = static_cast<char>(text[i]);
}

// A JSON string of a core text, in one pass. Whatever comes from UTF-16 is
// well-formed (a lone surrogate leaves as U+FFFD), so unlike bytes from
// outside it needs no second look once encoded.
void appendString(std::string& out, std::u16string_view text) {
    out.push_back('"');
    while (!text.empty()) {
        // Counted first, so that the room made is the run's alone: a text of
        // short runs between other units costs as many bytes as it writes.
        const std::size_t run = plainRun(text.data(), text.size());
        const std::size_t at = out.size();
        out.resize(at + run);
        narrow(text.data(), run, out.data() + at);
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

// {"event":"NAME" ; the event's opening is written out whole at each call.
void JsonEvents::begin(std::string_view opening) { line_.assign(opening); }

// ,"KEY": ; written out whole at each call: plain ASCII names.
void JsonEvents::key(std::string_view separatorAndName) { line_.append(separatorAndName); }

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
    begin(R"({"event":"nickname")");
    key(R"(,"text":)");
    this->text(text);
    finish();
}

void JsonEvents::status(StatusCode code) {
    begin(R"({"event":"status")");
    key(R"(,"code":)");
    number(static_cast<std::int32_t>(code));
    finish();
}

void JsonEvents::typed(const std::u16string&, const std::u16string& text) {
    begin(R"({"event":"typed")");
    key(R"(,"text":)");
    this->text(text);
    finish();
}

void JsonEvents::said(const std::u16string& to, const std::u16string& text) {
    begin(R"({"event":"said")");
    key(R"(,"to":)");
    this->text(to);
    key(R"(,"text":)");
    this->text(text);
    finish();
}

void JsonEvents::sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) {
    begin(R"({"event":"sent")");
    key(R"(,"to":)");
    this->text(to);
    key(R"(,"header":)");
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
    key(R"(,"text":)");
    this->text(text);
    finish();
}

void JsonEvents::skipped(const std::u16string& from, HoldReason reason) {
    begin(R"({"event":"skipped")");
    key(R"(,"from":)");
    text(from);
    key(R"(,"reason":)");
    appendString(line_, holdReasonName(reason));
    finish();
}

void JsonEvents::muted(const std::u16string& contact, bool muted) {
    begin(muted ? R"({"event":"muted")" : R"({"event":"unmuted")");
    key(R"(,"contact":)");
    text(contact);
    finish();
}

void JsonEvents::logged(std::u16string_view line) {
    begin(R"({"event":"log")");
    key(R"(,"line":)");
    text(line);
    finish();
}

void JsonEvents::cleared() {
    begin(R"({"event":"cleared")");
    finish();
}

void JsonEvents::mood(std::int16_t level, const std::optional<MoodPicture>& picture) {
    // The mood walks over a few thousand levels, each shown the same way every
    // time: the line is kept by level and written again when all it shows is the same.
    MoodLine& kept = moods_[static_cast<std::uint16_t>(level) % moods_.size()];
    const long fillTop = picture ? std::lround(picture->fillTop) : 0;
    if (kept.known && kept.level == level && kept.redrawn == picture.has_value() &&
        (!picture || (kept.fillTop == fillTop && kept.colour == picture->colour &&
                      std::equal(kept.caption.begin(), kept.caption.end(), picture->caption.begin(),
                                 picture->caption.end())))) {
        out_.write(kept.bytes.data(), static_cast<std::streamsize>(kept.bytes.size()));
        return;
    }
    begin(R"({"event":"mood")");
    key(R"(,"level":)");
    number(level);
    key(R"(,"redrawn":)");
    line_ += picture ? "true" : "false";
    if (picture) {
        key(R"(,"word":)");
        appendString(line_, DescEmot(level));
        key(R"(,"caption":)");
        text(picture->caption);
        // The fill top is the bar's top plus a whole offset, so it is whole itself.
        key(R"(,"fillTop":)");
        number(fillTop);
        key(R"(,"color":)");
        line_.push_back('[');
        number(picture->colour.red);
        line_.push_back(',');
        number(picture->colour.green);
        line_.push_back(',');
        number(picture->colour.blue);
        line_.push_back(']');
    }
    finish();
    kept.known = true;
    kept.level = level;
    kept.redrawn = picture.has_value();
    kept.fillTop = fillTop;
    kept.colour = picture ? picture->colour : Rgb{};
    kept.caption = picture ? picture->caption : std::u16string();
    kept.bytes = line_;
}

void JsonEvents::error(std::string_view message) {
    begin(R"({"event":"error")");
    key(R"(,"message":)");
    appendString(line_, message);
    finish();
}

}  // namespace quib::console
