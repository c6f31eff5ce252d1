/*
 * Turns input lines into Commands and events into JSON lines. For input, scan decodes the string
 * literals itself, and a separate check decides whether the line is valid JSON: flatStringFields
 * for plain objects of strings, the JSON library through TopLevel for the rest. Both checks yield
 * Fields that hold indices into the decoded literals, so scan and check must count strings alike
 * before fromFields may use them. For output, the event methods build one line in line_ between
 * begin and finish, which writes it to the stream.
 */
#include "console/JsonLines.h"

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Utf.h"
#include "console/Joined.h"
#include "emotion/Emotion.h"

namespace quib::console {

namespace {

using nlohmann::json;

// The line with every surrogate escape made harmless, and each string literal
// (keys included) decoded exactly, in the order they appear. Most lines have no
// surrogate escape, so the line itself is checked unless one had to be changed.
struct Scanned {
    // A view of the caller's bytes, which must outlive this object.
    std::string_view line;
    std::optional<std::string> changed;  // the line with its surrogate escapes replaced
    std::vector<std::u16string> literals;

    // What the library is given to judge. The view may point into changed, so it is good only
    // while this object stays alive and unaltered.
    std::string_view checked() const { return changed ? std::string_view(*changed) : line; }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the first four characters as hex digits and ignores what follows, so "00e9..." gives
// 0x00E9. Fewer than four characters, or one that is no hex digit, gives nothing.
std::optional<char16_t> unitAt(std::string_view hex) {
    if (hex.size() < 4) return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int digit = hexValue(hex[k]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<char16_t>(value);
}

// Malformed escapes and bytes are left as they are: the JSON library then
// refuses the line, so what was decoded of it does not matter. For the same
// reason text between ASCII bytes may be decoded piece by piece: no well-formed
// UTF-8 sequence holds an ASCII byte.
Scanned scan(std::string_view line) {
    Scanned out;
    out.line = line;
    // Outside strings only the next quote is looked for; commas, colons and brackets are left to
    // the later check.
    bool inString = false;
    std::u16string literal;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!inString) {
            const std::size_t quote = line.find('"', i);
            // No further string begins. A string still open at the end of the line is not added
            // either, since a literal is stored at its closing quote.
            if (quote == std::string_view::npos) break;
            inString = true;
            i = quote + 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            std::size_t end = i + 1;
            while (end < line.size() && static_cast<unsigned char>(line[end]) >= 0x80) ++end;
            // The whole run is decoded in one call, so that a sequence of several bytes is not cut
            // in the middle.
            literal += fromUtf8(line.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '"') {
            // Leaves literal empty for the next string. An empty string is stored too, because the
            // indices count it.
            out.literals.push_back(std::exchange(literal, {}));
            inString = false;
            ++i;
            continue;
        }
        // A backslash as the last byte has nothing to escape and is kept as a plain character,
        // which also keeps line[i + 1] below in range.
        if (c != '\\' || i + 1 >= line.size()) {
            literal.push_back(byte);
            ++i;
            continue;
        }
        const char escaped = line[i + 1];
        if (escaped == 'u') {
            // substr cannot throw here: i + 1 is inside the line, so i + 2 is at most its size.
            if (const auto unit = unitAt(line.substr(i + 2))) {
                literal.push_back(*unit);
                if (*unit >= 0xD800 && *unit <= 0xDFFF) {
                    if (!out.changed) out.changed.emplace(line);
                    // Six characters replace six, so i means the same place in line and in the
                    // copy, and error columns still fit the input.
                    out.changed->replace(i, 6, "\\uFFFD");
                }
                i += 6;
                continue;
            }
        }
        std::optional<char16_t> simple;
        switch (escaped) {
            case '"': simple = u'"'; break;
            case '\\': simple = u'\\'; break;
            case '/': simple = u'/'; break;
            case 'b': simple = u'\b'; break;
            case 'f': simple = u'\f'; break;
            case 'n': simple = u'\n'; break;
            case 'r': simple = u'\r'; break;
            case 't': simple = u'\t'; break;
            default: break;
        }
        if (simple) literal.push_back(*simple);
        i += 2;
    }
    return out;
}

enum class ValueKind : std::uint8_t { String, Other };

struct Field {
    std::size_t key;  // literal indices
    ValueKind kind = ValueKind::Other;
    // Means something only when kind is String; otherwise it stays 0 and must not be used as an
    // index.
    std::size_t value = 0;
};

// Sees the top level of the line: whether it is an object, and its fields with
// the literal each key and string value came from. Every key and string at any
// depth is one literal, so counting them keeps the indices in step.
class TopLevel final : public nlohmann::json_sax<json> {
public:
    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t) override { return other(); }
    bool number_unsigned(number_unsigned_t) override { return other(); }
    bool number_float(number_float_t, const string_t&) override { return other(); }
    bool binary(binary_t&) override { return other(); }
    bool string(string_t&) override {
        // The index is taken before the count moves on, so it names this very string.
        value(ValueKind::String, literal_);
        ++literal_;
        return true;
    }
    bool key(string_t&) override {
        // Keys deeper down are counted but not remembered, as only top-level fields are reported.
        if (depth_ == 1) key_ = literal_;
        ++literal_;
        return true;
    }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        // The library's own tag ("[json.exception.parse_error.101] ") says nothing to a reader.
        if (const auto tagEnd = error_.find("] "); tagEnd != std::string::npos) error_.erase(0, tagEnd + 2);
        // Returning false ends the parse, and sax_parse then returns false to checkedByLibrary,
        // which reads the message kept here.
        return false;
    }

    bool isObject() const { return isObject_; }
    const std::vector<Field>& fields() const { return fields_; }
    std::size_t literals() const { return literal_; }
    const std::string& parseError() const { return error_; }

private:
    bool other() {
        value(ValueKind::Other, 0);
        return true;
    }
    // The elements of a top-level array are also at depth 1 and are stored under key 0. They are
    // never looked at, because checkedByLibrary turns away what is not an object first.
    void value(ValueKind kind, std::size_t literal) {
        if (depth_ == 1) fields_.push_back({key_, kind, literal});
    }
    bool open(bool object) {
        if (depth_ == 0) isObject_ = object;
        // Reported before the depth grows, so that a nested object or array counts as one value of
        // its field. In {"from":{"x":1}} the field "from" gets kind Other here, and the 1 at depth
        // 2 adds nothing.
        other();
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::size_t literal_ = 0;
    std::size_t key_ = 0;
    bool isObject_ = false;
    std::vector<Field> fields_;
    std::string error_;
};

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

std::string quoted(const std::u16string& name) { return joined({"\"", toUtf8(name), "\""}); }

// Takes the fields in line order and returns at the first fault, so a line with several faults
// reports the leftmost field's. The pointers lead into literals, and null means that the field was
// absent, which keeps an absent field apart from an empty string.
Command fromFields(const std::vector<Field>& fields, const std::vector<std::u16string>& literals) {
    const std::u16string* from = nullptr;
    const std::u16string* text = nullptr;
    const std::u16string* command = nullptr;
    for (const Field& field : fields) {
        const std::u16string& key = literals[field.key];
        const std::u16string** slot = key == u"from" ? &from : key == u"text" ? &text : key == u"command" ? &command
                                                                                                             : nullptr;
        if (slot == nullptr) return NotUnderstood{joined({"unknown field ", quoted(key)})};
        if (*slot != nullptr) return NotUnderstood{joined({"field ", quoted(key), " given twice"})};
        if (field.kind != ValueKind::String) return NotUnderstood{joined({"field ", quoted(key), " must be a string"})};
        *slot = &literals[field.value];
    }
    if (command != nullptr) {
        if (from != nullptr || text != nullptr) return NotUnderstood{"\"command\" takes no other field"};
        if (*command == u"restore") return RestoreNickname{};
        if (*command == u"clear") return ClearLog{};
        return NotUnderstood{joined({"unknown command ", quoted(*command)})};
    }
    if (from == nullptr && text == nullptr) return NotUnderstood{"expected \"from\" and \"text\", or \"command\""};
    if (from == nullptr) return NotUnderstood{"missing field \"from\""};
    if (text == nullptr) return NotUnderstood{"missing field \"text\""};
    // Only the name has to be non-empty; an empty "text" is accepted.
    if (from->empty()) return NotUnderstood{"\"from\" must name a contact"};
    return ContactSends{*from, *text};
}

// Event lines are written by hand: building a JSON value for each of them cost
// more than everything else the program does. The bytes are what the JSON
// library's compact dump gives: only '"', '\\' and control characters are
// escaped, the usual five by letter and the rest as \u00xx in lower case.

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
    if (c < 0x20) {
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    } else {
        out.push_back(static_cast<char>(c));
    }
}

bool plainAscii(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// How many bytes of a well-formed UTF-8 sequence start at text[i], or 0 when
// none does; then *bad is how many bytes the ill-formed start spans, each such
// maximal start becoming one U+FFFD.
std::size_t sequenceAt(std::string_view text, std::size_t i, std::size_t* bad) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The range allowed for the second byte alone. It is narrowed after E0 and F0 to shut out
    // overlong forms, after ED to shut out surrogates, and after F4 to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they fall through to the last branch, as do
    // stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        *bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // The text ends inside a sequence: E2 82 at the very end sets *bad to 2, and both bytes
        // become a single U+FFFD.
        if (i + k >= text.size()) {
            *bad = k;
            return 0;
        }
        const auto next = static_cast<unsigned char>(text[i + k]);
        // The offending byte is not part of the bad span. In E2 28 only E2 is replaced, and 28 is
        // read again as an ordinary "(".
        if (next < low || next > high) {
            *bad = k;
            return 0;
        }
        // From the third byte on, the full continuation range applies.
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Texts from outside the core may hold any bytes; ill-formed ones leave as U+FFFD.
void appendString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && plainAscii(static_cast<unsigned char>(text[run]))) ++run;
        // Bytes that need no change are copied a run at a time.
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        // An ASCII byte that ended the run is a quote, a backslash or a control character, so it
        // needs an escape.
        if (c < 0x80) {
            appendEscaped(out, c);
            ++i;
            continue;
        }
        std::size_t bad = 0;
        if (const std::size_t length = sequenceAt(text, i, &bad)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacementUtf8;
            i += bad;
        }
    }
    out.push_back('"');
}

// The core's texts straight from UTF-16, as toUtf8 would encode them.
void appendString(std::string& out, std::u16string_view text) {
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t u = text[i];
        if (u < 0x80) {
            appendEscaped(out, static_cast<unsigned char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Ten bits come from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // written as F0 9F 98 80.
            const char32_t c = 0x10000 + ((u - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            // The low half has been used; without this step it would be met again and written as
            // U+FFFD.
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            out += kReplacementUtf8;
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    out.push_back('"');
}

void appendNumber(std::string& out, long long value) {
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so to_chars
    // cannot run out of room and its error code needs no check.
    std::array<char, 24> digits{};
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), written.ptr);
}

// Opens a line: {"event":"NAME"
void begin(std::string& out, std::string_view name) {
    out.clear();
    out += "{\"event\":\"";
    out += name;
    out.push_back('"');
}

// ,"KEY": ; keys are plain ASCII names.
void key(std::string& out, std::string_view name) {
    out += ",\"";
    out += name;
    out += "\":";
}

bool jsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The fields of a line that is a flat object of string values which the JSON
// library certainly accepts (once its surrogate escapes are replaced), keys and
// values being literals 0, 1, 2, ... in turn. Nothing for any other line, well
// formed or not: it is checked by the library, so its errors read the same.
std::optional<std::vector<Field>> flatStringFields(std::string_view line) {
    // The one position in the line, shared by both lambdas and the loop below, each taking up
    // where the last one stopped.
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < line.size() && jsonSpace(line[i])) ++i;
    };
    // Passes over one string and leaves i just behind its closing quote. False means that no
    // string starts here or that the library has to judge it.
    const auto literal = [&] {
        if (i >= line.size() || line[i] != '"') return false;
        ++i;
        while (i < line.size()) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            // JSON allows no raw control character inside a string.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (i + 1 >= line.size()) return false;
                switch (line[i + 1]) {
                    // These continue statements go on with the while loop, past the tests below
                    // the switch.
                    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': i += 2; continue;
                    case 'u':
                        if (!unitAt(line.substr(i + 2))) return false;
                        i += 6;
                        continue;
                    default: return false;
                }
            }
            if (c < 0x80) {
                ++i;
                continue;
            }
            std::size_t bad = 0;
            const std::size_t length = sequenceAt(line, i, &bad);
            if (length == 0) return false;
            i += length;
        }
        return false;
    };
    std::vector<Field> fields;
    skipSpace();
    if (i >= line.size() || line[i] != '{') return std::nullopt;
    ++i;
    skipSpace();
    if (i < line.size() && line[i] == '}') {
        // An empty object is accepted with no fields; fromFields then answers with what it
        // expected.
        ++i;
    } else {
        for (;;) {
            if (!literal()) return std::nullopt;
            skipSpace();
            if (i >= line.size() || line[i] != ':') return std::nullopt;
            ++i;
            skipSpace();
            if (!literal()) return std::nullopt;
            // Literals alternate between key and value, so the third field (index 2) has its key
            // at 4 and its value at 5.
            const std::size_t key = 2 * fields.size();
            fields.push_back({key, ValueKind::String, key + 1});
            skipSpace();
            if (i < line.size() && line[i] == ',') {
                ++i;
                skipSpace();
                // The loop now demands another string, so a comma before the closing brace is not
                // accepted.
                continue;
            }
            if (i < line.size() && line[i] == '}') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    skipSpace();
    // Anything but space after the closing brace sends the line to the library.
    if (i != line.size()) return std::nullopt;
    return fields;
}

Command checkedByLibrary(const Scanned& scanned) {
    TopLevel top;
    try {
        // The last argument makes the parse strict: text after the first JSON value is an error.
        if (!json::sax_parse(scanned.checked(), &top, json::input_format_t::json, true))
            return NotUnderstood{joined({"not JSON: ", top.parseError()})};
    } catch (const std::exception& ex) {
        return NotUnderstood{std::string("not JSON: ") + ex.what()};
    }
    if (!top.isObject()) return NotUnderstood{"not a JSON object"};
    // The field indices were counted by TopLevel but are used on the literals from scan. If the
    // counts differed, an index could name the wrong string or run past the end.
    if (top.literals() != scanned.literals.size()) return NotUnderstood{"not JSON: strings could not be read"};
    return fromFields(top.fields(), scanned.literals);
}

std::string_view withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

Command parseJsonLine(std::string_view line) {
    line = withoutCr(line);
    if (blank(line)) return NoCommand{};
    const Scanned scanned = scan(line);
    // Both passes must agree on two literals for each field before the indices are trusted. The
    // line is passed unaltered, as flatStringFields accepts surrogate escapes as they stand.
    if (const auto fields = flatStringFields(line); fields && scanned.literals.size() == 2 * fields->size())
        return fromFields(*fields, scanned.literals);
    return checkedByLibrary(scanned);
}

// Gives each line that is not blank to the library, without trying flatStringFields first.
Command parseJsonLineThoroughly(std::string_view line) {
    line = withoutCr(line);
    if (blank(line)) return NoCommand{};
    return checkedByLibrary(scan(line));
}

void JsonEvents::finish() {
    // The line goes out in a single write with its newline; the stream is not flushed here.
    line_ += "}\n";
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void JsonEvents::nickname(const std::u16string& text) {
    begin(line_, "nickname");
    key(line_, "text");
    appendString(line_, text);
    finish();
}

void JsonEvents::status(StatusCode code) {
    begin(line_, "status");
    key(line_, "code");
    appendNumber(line_, static_cast<std::int32_t>(code));
    finish();
}

// The contact is left unnamed because the event line carries the text alone.
void JsonEvents::typed(const std::u16string&, const std::u16string& text) {
    begin(line_, "typed");
    key(line_, "text");
    appendString(line_, text);
    finish();
}

void JsonEvents::said(const std::u16string& to, const std::u16string& text) {
    begin(line_, "said");
    key(line_, "to");
    appendString(line_, to);
    key(line_, "text");
    appendString(line_, text);
    finish();
}

void JsonEvents::sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) {
    begin(line_, "sent");
    key(line_, "to");
    appendString(line_, to);
    key(line_, "header");
    // Every reply carries the same header, so its escaped form is kept.
    if (header != headerText_ || headerJson_.empty()) {
        // An escaped string holds at least its two quotes, so an empty headerJson_ means that none
        // is kept yet. Without that test a first header that is empty would equal the initial
        // headerText_, and "header": would be left with no value.
        headerText_ = header;
        headerJson_.clear();
        appendString(headerJson_, std::u16string_view(header));
    }
    line_ += headerJson_;
    key(line_, "text");
    appendString(line_, text);
    finish();
}

void JsonEvents::logged(std::u16string_view line) {
    begin(line_, "log");
    key(line_, "line");
    appendString(line_, line);
    finish();
}

void JsonEvents::cleared() {
    begin(line_, "cleared");
    finish();
}

// Without a picture the line ends after "redrawn":false; the word, caption, fill top and colour
// are written only along with one.
void JsonEvents::mood(std::int16_t level, const std::optional<MoodPicture>& picture) {
    begin(line_, "mood");
    key(line_, "level");
    appendNumber(line_, level);
    key(line_, "redrawn");
    line_ += picture ? "true" : "false";
    if (picture) {
        key(line_, "word");
        appendString(line_, DescEmot(level));
        key(line_, "caption");
        appendString(line_, std::u16string_view(picture->caption));
        // The fill top is the bar's top plus a whole offset, so it is whole itself.
        key(line_, "fillTop");
        appendNumber(line_, std::lround(picture->fillTop));
        key(line_, "color");
        line_.push_back('[');
        appendNumber(line_, picture->colour.red);
        line_.push_back(',');
        appendNumber(line_, picture->colour.green);
        line_.push_back(',');
        appendNumber(line_, picture->colour.blue);
        line_.push_back(']');
    }
    finish();
}

void JsonEvents::error(std::string_view message) {
    begin(line_, "error");
    key(line_, "message");
    // Takes the overload for bytes, so a message with ill-formed UTF-8 still gives a valid line.
    appendString(line_, message);
    finish();
}

}  // namespace quib::console
