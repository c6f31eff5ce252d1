#include "console/JsonLines.h"

#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
}  // namespace quib::console
