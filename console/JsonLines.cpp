#include "console/JsonLines.h"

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
// (keys included) decoded exactly, in the order they appear.
struct Scanned {
    std::string checked;
    std::vector<std::u16string> literals;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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

// Malformed escapes and bytes are copied unchanged: the JSON library then
// refuses the line, so what was decoded of it does not matter.
Scanned scan(std::string_view line) {
    Scanned out;
    out.checked.reserve(line.size());
    bool inString = false;
    std::u16string literal;
    std::string bytes;  // raw UTF-8 not yet decoded into the literal
    const auto flush = [&] {
        literal += fromUtf8(bytes);
        bytes.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!inString) {
            out.checked.push_back(c);
            if (c == '"') inString = true;
            continue;
        }
        if (c == '"') {
            flush();
            out.literals.push_back(std::exchange(literal, {}));
            out.checked.push_back(c);
            inString = false;
            continue;
        }
        if (c != '\\' || i + 1 >= line.size()) {
            bytes.push_back(c);
            out.checked.push_back(c);
            continue;
        }
        const char escaped = line[i + 1];
        if (escaped == 'u') {
            if (const auto unit = unitAt(line.substr(i + 2))) {
                flush();
                literal.push_back(*unit);
                const bool surrogate = *unit >= 0xD800 && *unit <= 0xDFFF;
                out.checked += surrogate ? std::string_view("\\uFFFD") : line.substr(i, 6);
                i += 5;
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
        out.checked.append(line.substr(i, 2));
        ++i;
        if (simple) {
            flush();
            literal.push_back(*simple);
        }
    }
    return out;
}

enum class ValueKind : std::uint8_t { String, Other };

struct Field {
    std::size_t key;  // literal indices
    ValueKind kind = ValueKind::Other;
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
        value(ValueKind::String, literal_);
        ++literal_;
        return true;
    }
    bool key(string_t&) override {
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
    void value(ValueKind kind, std::size_t literal) {
        if (depth_ == 1) fields_.push_back({key_, kind, literal});
    }
    bool open(bool object) {
        if (depth_ == 0) isObject_ = object;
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
    if (from->empty()) return NotUnderstood{"\"from\" must name a contact"};
    return ContactSends{*from, *text};
}

void write(std::ostream& out, const nlohmann::ordered_json& event) {
    // Texts were made valid UTF-8 on the way in; replacing is only a safety net.
    out << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

nlohmann::ordered_json event(std::string_view name) { return nlohmann::ordered_json{{"event", name}}; }

}  // namespace

Command parseJsonLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (blank(line)) return NoCommand{};
    const Scanned scanned = scan(line);
    TopLevel top;
    try {
        if (!json::sax_parse(scanned.checked, &top, json::input_format_t::json, true))
            return NotUnderstood{joined({"not JSON: ", top.parseError()})};
    } catch (const std::exception& ex) {
        return NotUnderstood{std::string("not JSON: ") + ex.what()};
    }
    if (!top.isObject()) return NotUnderstood{"not a JSON object"};
    if (top.literals() != scanned.literals.size()) return NotUnderstood{"not JSON: strings could not be read"};
    return fromFields(top.fields(), scanned.literals);
}

void JsonEvents::nickname(const std::u16string& text) {
    auto e = event("nickname");
    e["text"] = toUtf8(text);
    write(out_, e);
}

void JsonEvents::status(StatusCode code) {
    auto e = event("status");
    e["code"] = static_cast<std::int32_t>(code);
    write(out_, e);
}

void JsonEvents::typed(const std::u16string&, const std::u16string& text) {
    auto e = event("typed");
    e["text"] = toUtf8(text);
    write(out_, e);
}

void JsonEvents::said(const std::u16string& to, const std::u16string& text) {
    auto e = event("said");
    e["to"] = toUtf8(to);
    e["text"] = toUtf8(text);
    write(out_, e);
}

void JsonEvents::sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) {
    auto e = event("sent");
    e["to"] = toUtf8(to);
    e["header"] = toUtf8(header);
    e["text"] = toUtf8(text);
    write(out_, e);
}

void JsonEvents::logged(std::u16string_view line) {
    auto e = event("log");
    e["line"] = toUtf8(line);
    write(out_, e);
}

void JsonEvents::cleared() { write(out_, event("cleared")); }

void JsonEvents::mood(std::int16_t level, const std::optional<MoodPicture>& picture) {
    auto e = event("mood");
    e["level"] = level;
    e["redrawn"] = picture.has_value();
    if (picture) {
        e["word"] = std::string(DescEmot(level));
        e["caption"] = toUtf8(picture->caption);
        // The fill top is the bar's top plus a whole offset, so it is whole itself.
        e["fillTop"] = std::lround(picture->fillTop);
        e["color"] = {picture->colour.red, picture->colour.green, picture->colour.blue};
    }
    write(out_, e);
}

void JsonEvents::error(std::string_view message) {
    auto e = event("error");
    e["message"] = std::string(message);
    write(out_, e);
}

}  // namespace quib::console
