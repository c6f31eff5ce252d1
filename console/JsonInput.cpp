#include "console/JsonInput.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Utf.h"
#include "console/ContactName.h"
#include "console/Excerpt.h"
#include "console/Joined.h"

namespace quib::console {

namespace {

using nlohmann::json;

// Above the library's longest message of its own words, some 200 bytes, with
// an excerpt of the line in it.
constexpr std::size_t kLongestLibraryMessage = 300;

std::string inQuotes(std::string_view name) { return joined({"\"", excerpt(name), "\""}); }

// Judges the top-level fields of a line as they come, in their order: the
// fields it may hold, and the first fault among them (an unknown or repeated
// name, a value that is not a string). No list of them is kept. "contact"
// belongs to the mute and unmute commands alone, which may come after it: on
// any other line it is an unknown field, and the first fault if nothing was
// wrong before it. Both readers of a line (simdjson's and the JSON library's)
// hand their fields to it, so both judge alike.
class Fields {
public:
    void key(std::string_view name) {
        slot_ = nullptr;
        if (fault_) return;
        if (name == "contact" && !contactFault_) contactFault_ = joined({"unknown field ", inQuotes(name)});
        // The slot's name is one of these literals, so it outlives the reader's key.
        std::string_view known;
        std::optional<std::string>* const slot = name == "from"      ? (known = "from", &from_)
                                                 : name == "text"    ? (known = "text", &text_)
                                                 : name == "command" ? (known = "command", &command_)
                                                 : name == "contact" ? (known = "contact", &contact_)
                                                                     : nullptr;
        if (slot == nullptr) {
            fault_ = joined({"unknown field ", inQuotes(name)});
        } else if (*slot) {
            fault_ = joined({"field ", inQuotes(name), " given twice"});
        } else {
            slot_ = slot;
            slotName_ = known;
        }
    }
    // The value of the field named last: its text, or nothing when it is no string.
    void value(std::optional<std::string> text) {
        if (slot_ == nullptr) return;
        if (text)
            *slot_ = std::move(text);
        else
            fault_ = joined({"field ", inQuotes(slotName_), " must be a string"});
        slot_ = nullptr;
    }
    Command command();

private:
    std::optional<std::string> from_;
    std::optional<std::string> text_;
    std::optional<std::string> command_;
    std::optional<std::string> contact_;
    std::optional<std::string>* slot_ = nullptr;  // the field whose value comes next
    std::string_view slotName_;
    std::optional<std::string> fault_;
    // The fault "contact" is on a line that is no mute or unmute command.
    std::optional<std::string> contactFault_;
};

// The JSON library's reading of a line, which gives the messages for a line
// that is not JSON: whether it is an object, and its top level for Fields.
// Nested values are only skipped.
class TopLevel final : public nlohmann::json_sax<json> {
public:
    explicit TopLevel(Fields& fields) : fields_(fields) {}

    bool null() override { return value(std::nullopt); }
    bool boolean(bool) override { return value(std::nullopt); }
    bool number_integer(number_integer_t) override { return value(std::nullopt); }
    bool number_unsigned(number_unsigned_t) override { return value(std::nullopt); }
    bool number_float(number_float_t, const string_t&) override { return value(std::nullopt); }
    bool binary(binary_t&) override { return value(std::nullopt); }
    bool string(string_t& text) override { return value(std::move(text)); }
    bool key(string_t& name) override {
        if (depth_ == 1) fields_.key(name);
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
        shortenLastRead();
        return false;
    }

    bool isObject() const { return isObject_; }
    const std::string& parseError() const { return error_; }

private:
    // The library quotes the whole token it was reading ("last read: '...'",
    // "number overflow parsing '...'"), which may be most of the line. Should
    // it ever say more of the line another way, the message is cut short all
    // the same: it is far longer than any the library makes of its own words.
    void shortenLastRead() {
        constexpr std::string_view kLeads[] = {"last read: '", "number overflow parsing '"};
        for (const std::string_view lead : kLeads) {
            const std::size_t from = error_.find(lead);
            if (from == std::string::npos) continue;
            const std::size_t start = from + lead.size();
            std::size_t end = error_.rfind("'; expected ");
            if (end == std::string::npos || end < start) end = error_.size() - 1;
            if (end < start) break;
            error_.replace(start, end - start, excerpt(std::string_view(error_).substr(start, end - start)));
            break;
        }
        if (error_.size() > kLongestLibraryMessage)
            error_ = std::string(utf8Prefix(error_, kLongestLibraryMessage)) + "...";
    }

    // A value at the top level belongs to the field named just before it.
    bool value(std::optional<std::string> text) {
        if (depth_ == 1) fields_.value(std::move(text));
        return true;
    }
    bool open(bool object) {
        if (depth_ == 0) isObject_ = object;
        value(std::nullopt);
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    Fields& fields_;
    int depth_ = 0;
    bool isObject_ = false;
    std::string error_;
};

// simdjson's reading of a well-formed line, the fast way: the whole line
// parsed at once, its top-level fields handed to Fields. Nothing when
// simdjson refuses the line, which the JSON library then reads again for its
// message. Both refuse and accept the same lines: strict JSON, well-formed
// UTF-8, one value; where simdjson sets a bound of its own (depth, the size of
// a number) the JSON library has the last word.
class FastReader {
public:
    // Whether simdjson read the line; isObject and fields tell what it held.
    bool read(std::string_view line, bool& isObject, Fields& fields) {
        padded_.assign(line);
        padded_.append(simdjson::SIMDJSON_PADDING, '\0');
        simdjson::dom::element document;
        if (parser_.parse(padded_.data(), line.size(), false).get(document) != simdjson::SUCCESS) return false;
        simdjson::dom::object object;
        isObject = document.get_object().get(object) == simdjson::SUCCESS;
        if (!isObject) return true;
        for (const simdjson::dom::key_value_pair field : object) {
            fields.key(field.key);
            std::string_view text;
            if (field.value.get_string().get(text) == simdjson::SUCCESS)
                fields.value(std::string(text));
            else
                fields.value(std::nullopt);
        }
        return true;
    }

private:
    simdjson::dom::parser parser_;
    std::string padded_;  // the line and the padding simdjson reads past its end
};

// A field's text in UTF-16, as fromUtf8 makes it: its ASCII, the most of any
// text, widened sixteen bytes at a time. An ASCII byte is never part of a
// longer sequence, so the rest, from the first byte that is not, reads alike
// on its own.
std::u16string widened(std::string_view text) {
    std::size_t ascii = 0;
#if defined(__SSE2__)
    for (; ascii + 16 <= text.size(); ascii += 16) {
        __m128i bytes;
        std::memcpy(&bytes, text.data() + ascii, sizeof bytes);
        if (_mm_movemask_epi8(bytes) != 0) break;
    }
#endif
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    std::u16string out(ascii, u'\0');
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= ascii; i += 16) {
        __m128i bytes;
        std::memcpy(&bytes, text.data() + i, sizeof bytes);
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        std::memcpy(out.data() + i, &low, sizeof low);
        std::memcpy(out.data() + i + 8, &high, sizeof high);
    }
#endif
    for (; i < ascii; ++i) out[i] = static_cast<char16_t>(text[i]);
    if (ascii < text.size()) out += fromUtf8(text.substr(ascii));
    return out;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

Command Fields::command() {
    const bool muting = command_ && (*command_ == "mute" || *command_ == "unmute");
    if (contactFault_ && !muting) return NotUnderstood{std::move(*contactFault_)};
    if (fault_) return NotUnderstood{std::move(*fault_)};
    if (muting) {
        if (from_ || text_) return NotUnderstood{joined({"\"", *command_, "\" takes no other field than \"contact\""})};
        if (!contact_) return NotUnderstood{"missing field \"contact\""};
        if (contact_->empty()) return NotUnderstood{"\"contact\" must name a contact"};
        if (*command_ == "mute") return Mute{widened(*contact_)};
        return Unmute{widened(*contact_)};
    }
    if (command_) {
        if (from_ || text_) return NotUnderstood{"\"command\" takes no other field"};
        if (*command_ == "restore") return RestoreNickname{};
        if (*command_ == "clear") return ClearLog{};
        return NotUnderstood{joined({"unknown command ", inQuotes(*command_)})};
    }
    if (!from_ && !text_) return NotUnderstood{"expected \"from\" and \"text\", or \"command\""};
    if (!from_) return NotUnderstood{"missing field \"from\""};
    if (!text_) return NotUnderstood{"missing field \"text\""};
    if (const auto fault = contactNameFault(*from_)) {
        switch (*fault) {
            case ContactNameFault::Empty: return NotUnderstood{"\"from\" must name a contact"};
            case ContactNameFault::HoldsNul: return NotUnderstood{"\"from\" must not hold a NUL character"};
        }
    }
    return ContactSends{widened(*from_), widened(*text_)};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a \uXXXX escape at line[at], if one is there.
std::optional<char16_t> escapedUnit(std::string_view line, std::size_t at) {
    if (at + 6 > line.size() || line[at] != '\\' || line[at + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const int digit = hexValue(line[k]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<char16_t>(value);
}

// The JSON library refuses a lone surrogate escape (\ud800), which the console
// reads as U+FFFD: this is the line with each one replaced by \ufffd (the same
// length, so the library's error columns still fit the line), or nothing when
// it holds none. Escapes are found by their backslashes alone: outside a
// string a backslash is an error wherever it stands.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view line) {
    std::optional<std::string> changed;
    std::size_t i = line.find('\\');
    while (i != std::string_view::npos && i + 1 < line.size()) {
        const std::optional<char16_t> unit = escapedUnit(line, i);
        if (!unit || !isSurrogate(*unit)) {
            i = line.find('\\', i + 2);
            continue;
        }
        if (isHighSurrogate(*unit)) {
            if (const auto low = escapedUnit(line, i + 6); low && isLowSurrogate(*low)) {
                i = line.find('\\', i + 12);
                continue;
            }
        }
        if (!changed) changed.emplace(line);
        changed->replace(i, 6, "\\uFFFD");
        i = line.find('\\', i + 6);
    }
    return changed;
}

// An error for a line holding a raw NUL byte, else NoCommand. Asked only once
// the library is done with the line: searching every line first costs more.
Command refusedForNul(std::string_view line) {
    const auto nul = line.find('\0');
    if (nul == std::string_view::npos) return NoCommand{};
    return NotUnderstood{joined({"not JSON: parse error at line 1, column ", std::to_string(nul + 1),
                                 ": NUL byte (in a string it is written \\u0000)"})};
}

std::string_view withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

namespace {

// The line as both readings take it: without its CR, lone surrogates replaced; nothing for a blank line.
std::optional<std::string_view> prepared(std::string_view line, std::optional<std::string>& changed) {
    line = withoutCr(line);
    if (blank(line)) return std::nullopt;
    changed = withLoneSurrogatesReplaced(line);
    return changed ? std::string_view(*changed) : line;
}

Command readByLibrary(std::string_view line, std::string_view read) {
    Fields fields;
    TopLevel top(fields);
    try {
        if (!json::sax_parse(read, &top, json::input_format_t::json, true)) {
            // A line refused for a NUL byte says so, wherever the byte stands.
            if (Command refused = refusedForNul(line); !std::holds_alternative<NoCommand>(refused)) return refused;
            return NotUnderstood{joined({"not JSON: ", top.parseError()})};
        }
    } catch (const std::exception& ex) {
        return NotUnderstood{joined({"not JSON: ", utf8Prefix(ex.what(), kLongestLibraryMessage)})};
    }
    // The library takes a NUL byte outside a string for the end of the input,
    // so that what follows it would go unread: a line it took whole holds none.
    if (const Command refused = refusedForNul(line); !std::holds_alternative<NoCommand>(refused)) return refused;
    if (!top.isObject()) return NotUnderstood{"not a JSON object"};
    return fields.command();
}

}  // namespace

Command parseJsonLine(std::string_view line) {
    std::optional<std::string> changed;
    const std::optional<std::string_view> read = prepared(line, changed);
    if (!read) return NoCommand{};
    static FastReader fast;
    Fields fields;
    bool isObject = false;
    // simdjson refuses a raw NUL byte wherever it stands, so such a line gets the library's word too.
    if (fast.read(*read, isObject, fields)) {
        if (!isObject) return NotUnderstood{"not a JSON object"};
        return fields.command();
    }
    return readByLibrary(withoutCr(line), *read);
}

Command parseJsonLineByLibrary(std::string_view line) {
    std::optional<std::string> changed;
    const std::optional<std::string_view> read = prepared(line, changed);
    if (!read) return NoCommand{};
    return readByLibrary(withoutCr(line), *read);
}

}  // namespace quib::console
