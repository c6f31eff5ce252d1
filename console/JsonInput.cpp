#include "console/JsonInput.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Utf.h"
#include "console/Excerpt.h"
#include "console/Joined.h"

namespace quib::console {

namespace {

using nlohmann::json;

struct Field {
    std::string key;
    std::optional<std::string> text;  // nothing when the value is not a string
};

// Collects the top level of the line from the JSON library: whether it is an
// object and its fields in order, duplicates kept, nested values only skipped.
class TopLevel final : public nlohmann::json_sax<json> {
public:
    bool null() override { return value(std::nullopt); }
    bool boolean(bool) override { return value(std::nullopt); }
    bool number_integer(number_integer_t) override { return value(std::nullopt); }
    bool number_unsigned(number_unsigned_t) override { return value(std::nullopt); }
    bool number_float(number_float_t, const string_t&) override { return value(std::nullopt); }
    bool binary(binary_t&) override { return value(std::nullopt); }
    bool string(string_t& text) override { return value(std::move(text)); }
    bool key(string_t& name) override {
        if (depth_ == 1) fields_.push_back({std::move(name), std::nullopt});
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
    const std::vector<Field>& fields() const { return fields_; }
    const std::string& parseError() const { return error_; }

private:
    // The library quotes the whole token it was reading ("last read: '...'"),
    // which may be most of the line.
    void shortenLastRead() {
        constexpr std::string_view kLead = "last read: '";
        const std::size_t from = error_.find(kLead);
        if (from == std::string::npos) return;
        const std::size_t start = from + kLead.size();
        std::size_t end = error_.rfind("'; expected ");
        if (end == std::string::npos || end < start) end = error_.size() - 1;
        if (end < start) return;
        error_.replace(start, end - start, excerpt(std::string_view(error_).substr(start, end - start)));
    }

    bool value(std::optional<std::string> text) {
        if (depth_ == 1 && !fields_.empty()) fields_.back().text = std::move(text);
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

    int depth_ = 0;
    bool isObject_ = false;
    std::vector<Field> fields_;
    std::string error_;
};

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

std::string inQuotes(std::string_view name) { return joined({"\"", excerpt(name), "\""}); }

Command fromFields(const std::vector<Field>& fields) {
    const std::string* from = nullptr;
    const std::string* text = nullptr;
    const std::string* command = nullptr;
    for (const Field& field : fields) {
        const std::string& key = field.key;
        const std::string** slot = key == "from" ? &from : key == "text" ? &text : key == "command" ? &command
                                                                                                      : nullptr;
        if (slot == nullptr) return NotUnderstood{joined({"unknown field ", inQuotes(key)})};
        if (*slot != nullptr) return NotUnderstood{joined({"field ", inQuotes(key), " given twice"})};
        if (!field.text) return NotUnderstood{joined({"field ", inQuotes(key), " must be a string"})};
        *slot = &*field.text;
    }
    if (command != nullptr) {
        if (from != nullptr || text != nullptr) return NotUnderstood{"\"command\" takes no other field"};
        if (*command == "restore") return RestoreNickname{};
        if (*command == "clear") return ClearLog{};
        return NotUnderstood{joined({"unknown command ", inQuotes(*command)})};
    }
    if (from == nullptr && text == nullptr) return NotUnderstood{"expected \"from\" and \"text\", or \"command\""};
    if (from == nullptr) return NotUnderstood{"missing field \"from\""};
    if (text == nullptr) return NotUnderstood{"missing field \"text\""};
    if (from->empty()) return NotUnderstood{"\"from\" must name a contact"};
    return ContactSends{fromUtf8(*from), fromUtf8(*text)};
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

Command parseJsonLine(std::string_view line) {
    line = withoutCr(line);
    if (blank(line)) return NoCommand{};
    const std::optional<std::string> changed = withLoneSurrogatesReplaced(line);
    TopLevel top;
    try {
        if (!json::sax_parse(changed ? std::string_view(*changed) : line, &top, json::input_format_t::json, true)) {
            // A line refused for a NUL byte says so, wherever the byte stands.
            if (Command refused = refusedForNul(line); !std::holds_alternative<NoCommand>(refused)) return refused;
            return NotUnderstood{joined({"not JSON: ", top.parseError()})};
        }
    } catch (const std::exception& ex) {
        return NotUnderstood{joined({"not JSON: ", ex.what()})};
    }
    // The library takes a NUL byte outside a string for the end of the input,
    // so that what follows it would go unread: a line it took whole holds none.
    if (const Command refused = refusedForNul(line); !std::holds_alternative<NoCommand>(refused)) return refused;
    if (!top.isObject()) return NotUnderstood{"not a JSON object"};
    return fromFields(top.fields());
}

}  // namespace quib::console
