#include "console/JsonLines.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "common/Utf.h"

namespace quib::console {
namespace {

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

TEST(JsonLineStrings, EscapesBecomeExactlyTheirCodeUnits) {
    struct Case {
        const char* json;  // the inside of the "text" string
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {R"(\ud800)", units({0xD800})},
        {R"(\udfff)", units({0xDFFF})},
        {R"(a\ud83dz)", units({u'a', 0xD83D, u'z'})},
        {R"(\ude00\ud83d)", units({0xDE00, 0xD83D})},
        {R"(\ud83d\ude00)", units({0xD83D, 0xDE00})},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {R"(\ud83d\ud83d)", units({0xD83D, 0xD83D})},
        {R"(\u00E9\u00e9)", u"\u00e9\u00e9"},
        {"\xC3\xA9", u"\u00e9"},
        {R"(\u0000)", units({0})},
        {R"(\\ud800)", u"\\ud800"},
        {R"(\"\/\b\f\n\r\t)", u"\"/\b\f\n\r\t"},
        {R"(caf\u00e9 \ud800 ok)", units({u'c', u'a', u'f', 0xE9, u' ', 0xD800, u' ', u'o', u'k'})},
        {"", u""},
    };
    for (const Case& c : cases) {
        const std::string line = std::string(R"({"from":"Ann","text":")") + c.json + "\"}";
        const Command command = parseJsonLine(line);
        const auto* sends = std::get_if<ContactSends>(&command);
        ASSERT_NE(sends, nullptr) << line << ": " << std::get<NotUnderstood>(command).message;
        EXPECT_EQ(sends->text, c.text) << line;
        EXPECT_EQ(sends->from, u"Ann") << line;
    }
}

TEST(JsonLineStrings, FieldsMayComeInAnyOrderAndBeNestedAway) {
    // The literal in a nested value must not shift which literal is the text.
    const Command command = parseJsonLine(R"({ "text" : "\ud800x" , "from" : "B\u00f6b" })");
    const auto* sends = std::get_if<ContactSends>(&command);
    ASSERT_NE(sends, nullptr);
    EXPECT_EQ(sends->from, u"B\u00f6b");
    EXPECT_EQ(sends->text, units({0xD800, u'x'}));
    const Command nested = parseJsonLine(R"({"x":{"from":"no"},"from":"Ann","text":"hi"})");
    ASSERT_TRUE(std::holds_alternative<NotUnderstood>(nested));
    EXPECT_EQ(std::get<NotUnderstood>(nested).message, "unknown field \"x\"");
}

std::string described(const Command& command) {
    if (const auto* sends = std::get_if<ContactSends>(&command))
        return "sends " + testing::PrintToString(sends->from) + " " + testing::PrintToString(sends->text);
    if (const auto* failed = std::get_if<NotUnderstood>(&command)) return "not understood: " + failed->message;
    return "command " + std::to_string(command.index());
}

TEST(JsonLineStrings, TheQuickCheckOfFlatLinesAgreesWithTheJsonLibrary) {
    std::vector<std::string> lines = {
        R"({"from":"Ann","text":"hi"})", R"( { "from" : "Ann" , "text" : "hi" } )", "{}", "{ }", R"({"from":"Ann",})",
        R"({"from":"Ann" "text":"x"})", R"({"from":"Ann","text":"x"} x)", R"({"from":"Ann","text":"x"}})",
        R"({"from":"Ann","text":"\q"})", R"({"from":"Ann","text":"\u12"})", R"({"from":"Ann","text":"\ud800"})",
        "{\"from\":\"Ann\",\"text\":\"a\tb\"}", "{\"from\":\"Ann\",\"text\":\"\xC3\"}",
        "{\"from\":\"Ann\",\"text\":\"\xED\xA0\x80\"}", "{\"from\":\"Ann\",\"text\":\"\xF0\x9F\x98\x80\"}",
        "{\"from\":\"Ann\",\"text\":\"\xE0\x80\x80\"}", "{\"from\":\"Ann\",\"text\":\"\xF4\x90\x80\x80\"}",
        "{\"from\":\"Ann\",\"text\":\"\xC0\xAF\"}", "{\"from\":\"Ann\",\"text\":\"\xEF\xBF\xBF\"}",
        "\t{\"command\":\"clear\"}\n", R"({"from":"Ann","text":"x")", R"({"from":"Ann","text":)", R"({"from")",
        R"({"from":1,"text":"x"})", R"(["from","text"])", R"("from")", R"({"from":"","text":"x"})",
    };
    // Lines put together from a fixed seed out of pieces of flat objects.
    const std::vector<std::string> pieces = {
        "{", "}", "\"from\"", "\"text\"", "\"command\"", "\"clear\"", ":", ",", " ", "\t", "\"x\\u00e9\"",
        "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\xC3\xA9\"", "\"\xC3\"", "\"\\\"\"", "\"", "\\", "1", "[", "]", "\x01",
    };
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string line = "{\"from\":\"Ann\"";
        const int count = static_cast<int>(random() % 8);
        for (int k = 0; k < count; ++k) line += pieces[random() % pieces.size()];
        if (random() % 2 == 0) line += "}";
        lines.push_back(line);
    }
    for (const std::string& line : lines)
        ASSERT_EQ(described(parseJsonLine(line)), described(parseJsonLineThoroughly(line))) << line;
}

TEST(JsonLineCommands, OnlyTheTwoCommandsAreKnown) {
    EXPECT_TRUE(std::holds_alternative<RestoreNickname>(parseJsonLine(R"({"command":"restore"})")));
    EXPECT_TRUE(std::holds_alternative<ClearLog>(parseJsonLine(R"({"command":"clear"})")));
    EXPECT_TRUE(std::holds_alternative<ClearLog>(parseJsonLine(R"({"command":"cl\u0065ar"})")));
    EXPECT_TRUE(std::holds_alternative<NotUnderstood>(parseJsonLine(R"({"command":"quit"})")));
    EXPECT_TRUE(std::holds_alternative<NoCommand>(parseJsonLine(" \t")));
}

TEST(JsonEventsOutput, LoneSurrogatesLeaveAsReplacementCharacters) {
    std::ostringstream out;
    JsonEvents events(out);
    events.sent(units({0xD800}), u"H", units({u'a', 0xDC00, 0xD83D, 0xDE00}));
    events.error("broken \xff byte");
    EXPECT_EQ(out.str(),
              "{\"event\":\"sent\",\"to\":\"\xEF\xBF\xBD\",\"header\":\"H\","
              "\"text\":\"a\xEF\xBF\xBD\xF0\x9F\x98\x80\"}\n"
              "{\"event\":\"error\",\"message\":\"broken \xEF\xBF\xBD byte\"}\n");
}

// What the JSON library's compact dump makes of a string, replacing ill-formed UTF-8.
std::string dumped(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string errorLine(const std::string& message) {
    std::ostringstream out;
    JsonEvents(out).error(message);
    return out.str();
}

TEST(JsonEventsOutput, StringsAreEscapedAsTheJsonLibraryDumpsThem) {
    std::vector<std::string> texts = {
        "", "plain", "\"quoted\" \\ back/slash", "\x7f del",
        "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
        "\xff", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\x9F\xBF",
        "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80\xBF",
        "a\xC3", "a\xE2\x82", "a\xF0\x9F\x98", "\xE2\x82z", "\xF0\x9F\x98\xC3\xA9", "\xC3\xC3\xA9",
    };
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    texts.push_back(controls);
    // Byte strings from a fixed seed, mostly near the edges of UTF-8's ranges.
    std::mt19937 random(20240607);
    const unsigned char edges[] = {0x00, 0x1F, 0x20, 0x22, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF3,
                                   0xF4, 0xF5, 0xFF, 'a'};
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) {
            const unsigned pick = random() % (sizeof edges + 4);
            text.push_back(static_cast<char>(pick < sizeof edges ? edges[pick] : random() % 256));
        }
        texts.push_back(text);
    }
    texts.push_back(std::string(5000, 'x') + "\xE2\x82" + std::string(3000, '\n') + "\xF0\x9F\x98\x80");
    for (const std::string& text : texts)
        ASSERT_EQ(errorLine(text), "{\"event\":\"error\",\"message\":" + dumped(text) + "}\n") << testing::PrintToString(text);
}

TEST(JsonEventsOutput, TextsFromUtf16AreEscapedAsTheirUtf8IsDumped) {
    std::u16string all;
    for (char16_t c = 0; c < 0x100; ++c) all.push_back(c);
    const std::vector<std::u16string> texts = {
        all,
        units({0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF}),
        units({0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0xDC00, 0xD800}),
        units({u'x', 0xD83D}),
        u"Menu\f\f!Food\f!Drink\r\n\t\"\\",
    };
    for (const std::u16string& text : texts) {
        std::ostringstream out;
        JsonEvents(out).said(text, text);
        const std::string utf8 = dumped(toUtf8(text));
        EXPECT_EQ(out.str(), "{\"event\":\"said\",\"to\":" + utf8 + ",\"text\":" + utf8 + "}\n");
    }
}

}  // namespace
}  // namespace quib::console
