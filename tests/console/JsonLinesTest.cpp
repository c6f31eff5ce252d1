/*
 * Tests both directions of the console's JSON lines: input goes through parseJsonLine and comes
 * back as one alternative of the Command variant, and calls on JsonEvents come back as bytes in a
 * string stream. Some expectations are written out in tables. Others come from a second
 * implementation: parseJsonLineByLibrary for reading, the JSON library's dump for escaping,
 * fromUtf8 for widening, and a fresh sink for mood lines. Those tests pin agreement between two
 * sides, so a deliberate change of behaviour has to be made on both.
 */
#include "console/JsonLines.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "common/Utf.h"

namespace quib::console {
namespace {

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

TEST(JsonLineStrings, EscapesAreDecodedAndLoneSurrogatesReadAsReplacementCharacters) {
    struct Case {
        const char* json;  // the inside of the "text" string
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {R"(\ud800)", units({0xFFFD})},
        {R"(\udfff)", units({0xFFFD})},
        {R"(a\ud83dz)", units({u'a', 0xFFFD, u'z'})},
        {R"(\ude00\ud83d)", units({0xFFFD, 0xFFFD})},
        {R"(\ud83d\ude00)", units({0xD83D, 0xDE00})},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {R"(\ud83d\ud83d)", units({0xFFFD, 0xFFFD})},
        {R"(\ud83d\ud83d\ude00)", units({0xFFFD, 0xD83D, 0xDE00})},
        {R"(\ud83d\\ude00)", units({0xFFFD, u'\\', u'u', u'd', u'e', u'0', u'0'})},
        {R"(\u00E9\u00e9)", u"\u00e9\u00e9"},
        {"\xC3\xA9", u"\u00e9"},
        {R"(\u0000)", units({0})},
        {R"(\\ud800)", u"\\ud800"},
        {R"(\"\/\b\f\n\r\t)", u"\"/\b\f\n\r\t"},
        {R"(caf\u00e9 \ud800 ok)", units({u'c', u'a', u'f', 0xE9, u' ', 0xFFFD, u' ', u'o', u'k'})},
        {"", u""},
    };
    for (const Case& c : cases) {
        const std::string line = std::string(R"({"from":"Ann","text":")") + c.json + "\"}";
        const Command command = parseJsonLine(line);
        const auto* sends = std::get_if<ContactSends>(&command);
        // Leaves the test before sends is dereferenced. The message is evaluated only on failure,
        // which it must be: std::get<NotUnderstood> throws when the variant holds another
        // alternative.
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
    EXPECT_EQ(sends->text, units({0xFFFD, u'x'}));
    // The inner "from" belongs to x, so the reason must name x and not say that "from" was given
    // twice.
    const Command nested = parseJsonLine(R"({"x":{"from":"no"},"from":"Ann","text":"hi"})");
    ASSERT_TRUE(std::holds_alternative<NotUnderstood>(nested));
    EXPECT_EQ(std::get<NotUnderstood>(nested).message, "unknown field \"x\"");
}

TEST(JsonLineErrors, EachBadLineGivesItsOneReason) {
    // Reasons are compared whole, the library's wording and columns included. Columns count from 1
    // and an unexpected end lies one past the last character: {"x":1,"from":"Ann" has 19
    // characters, hence column 20. A long quoted token is cut after 40 bytes, which for the
    // unclosed string means its opening quote and 39 of the y's.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nope", "not JSON: parse error at line 1, column 2: syntax error while parsing value - invalid literal; "
                 "last read: 'no'"},
        {R"(["from","text"])", "not a JSON object"},
        {R"("from")", "not a JSON object"},
        {"{}", "expected \"from\" and \"text\", or \"command\""},
        {R"({"from":"Ann"})", "missing field \"text\""},
        {R"({"text":"x"})", "missing field \"from\""},
        {R"({"from":"","text":"x"})", "\"from\" must name a contact"},
        {R"({"from":"\u0000","text":"x"})", "\"from\" must not hold a NUL character"},
        {R"({"from":"Ann\u0000","text":"x"})", "\"from\" must not hold a NUL character"},
        {R"({"from":1,"text":"x"})", "field \"from\" must be a string"},
        {R"({"from":{"text":"x"},"text":"x"})", "field \"from\" must be a string"},
        {R"({"from":"Ann","text":"x","from":"Bob"})", "field \"from\" given twice"},
        {R"({"from":"Ann","x":1,"text":"x","from":"Bob"})", "unknown field \"x\""},
        // Fields are judged in their order, the first fault wins, and a line that is not JSON says only that.
        {R"({"from":1,"x":2})", "field \"from\" must be a string"},
        {R"({"from":[{"from":"a"}],"text":"x"})", "field \"from\" must be a string"},
        {R"({"from":"Ann","text":"x","text":1})", "field \"text\" given twice"},
        {R"({"x":1,"from":"Ann")", "not JSON: parse error at line 1, column 20: syntax error while parsing object - "
                                  "unexpected end of input; expected '}'"},
        {R"({"command":"clear","from":"Ann"})", "\"command\" takes no other field"},
        {R"({"command":"quit"})", "unknown command \"quit\""},
        {R"({"\ud800":"x"})", "unknown field \"\xEF\xBF\xBD\""},
        // The replaced escape keeps the library's columns true to the line.
        {R"({"from":"\ud800)", "not JSON: parse error at line 1, column 16: syntax error while parsing value - "
                               "invalid string: missing closing quote; last read: '\"\\uFFFD'"},
        {"{\"from\":\"Ann\",\"text\":\"\xC3\"}", "not JSON: parse error at line 1, column 24: syntax error while "
                                                "parsing value - invalid string: ill-formed UTF-8 byte; last read: "
                                                "'\"\xC3\"'"},
        // A NUL byte, which the JSON library would take for the end of the line, anywhere.
        {std::string(R"({"from":"Ann","text":"x"})") + '\0' + "junk",
         "not JSON: parse error at line 1, column 26: NUL byte (in a string it is written \\u0000)"},
        {std::string(R"({"from":"Ann","text":"x)") + '\0' + "\"}",
         "not JSON: parse error at line 1, column 24: NUL byte (in a string it is written \\u0000)"},
        // What the library quotes of a long token is cut short.
        {R"({"from":"Ann","text":")" + std::string(1000, 'y'),
         "not JSON: parse error at line 1, column 1023: syntax error while parsing value - invalid string: missing "
         "closing quote; last read: '\"" + std::string(39, 'y') + "...'"},
        {R"({")" + std::string(1000, 'k') + R"(":1})", "unknown field \"" + std::string(40, 'k') + "...\""},
        // A number too large for the library, quoted whole by it however long; a short one stays whole.
        {R"({"from":"Ann","text":1)" + std::string(999999, '0') + "}",
         "not JSON: number overflow parsing '1" + std::string(39, '0') + "...'"},
        {"-9" + std::string(999999, '9'), "not JSON: number overflow parsing '-9" + std::string(38, '9') + "...'"},
        {"1e999999", "not JSON: number overflow parsing '1e999999'"},
    };
    // The pairs hold std::string, so an embedded NUL and what follows it reach the parser, and
    // PrintToString makes such bytes visible when a case fails.
    for (const auto& [line, reason] : cases) {
        const Command command = parseJsonLine(line);
        ASSERT_TRUE(std::holds_alternative<NotUnderstood>(command)) << testing::PrintToString(line);
        EXPECT_EQ(std::get<NotUnderstood>(command).message, reason) << testing::PrintToString(line);
    }
}

TEST(JsonLineCommands, OnlyTheTwoCommandsAreKnown) {
    EXPECT_TRUE(std::holds_alternative<RestoreNickname>(parseJsonLine(R"({"command":"restore"})")));
    EXPECT_TRUE(std::holds_alternative<ClearLog>(parseJsonLine(R"({"command":"clear"})")));
    EXPECT_TRUE(std::holds_alternative<ClearLog>(parseJsonLine(R"({"command":"cl\u0065ar"})")));
    EXPECT_TRUE(std::holds_alternative<NotUnderstood>(parseJsonLine(R"({"command":"quit"})")));
    // A line of blanks has an alternative of its own, so it is not reported as an error.
    EXPECT_TRUE(std::holds_alternative<NoCommand>(parseJsonLine(" \t")));
}

TEST(JsonLineReadings, SimdjsonAndTheJsonLibraryReadEveryLineAlike) {
    // Lines where two strict readers could part: numbers at the edges of their types, depth, a byte order
    // mark, blanks JSON does not know, ill-formed UTF-8 of every kind, escapes, repeated and nested fields.
    const std::string deep = std::string(1500, '[') + std::string(1500, ']');
    // The edges in numbers: 18446744073709551616 is 2^64, one past the largest unsigned 64-bit
    // value, -9223372036854775809 is one below the smallest signed one, and 1e309 is beyond a
    // double where 1e308 is not. Among the byte strings, C0 AF is an overlong slash, ED A0 80
    // encodes the surrogate D800, and F4 90 80 80 would be U+110000, one past the last code point.
    const std::vector<std::string> lines = {
        R"({"from":"Ann","text":"hi"})",
        R"(  {"from":"Ann","text":"hi"}  )",
        "\t{\"from\":\"Ann\",\r\n\"text\":\"hi\"}",
        "\xEF\xBB\xBF{\"from\":\"Ann\",\"text\":\"hi\"}",
        "\v{\"from\":\"Ann\",\"text\":\"hi\"}",
        "\f{\"from\":\"Ann\",\"text\":\"hi\"}",
        R"({"from":"Ann","text":"hi"}x)",
        R"({"from":"Ann","text":"hi"} {})",
        R"({"from":"Ann","text":18446744073709551616})",
        R"({"from":"Ann","text":-9223372036854775809})",
        R"({"from":"Ann","text":1e308,"x":1})",
        R"({"from":"Ann","text":1e309})",
        R"({"from":"Ann","text":-0.0e-400})",
        R"({"from":"Ann","text":01})",
        R"({"from":"Ann","text":1.})",
        R"({"from":"Ann","text":-})",
        R"({"from":"Ann","text":true,"from":null})",
        R"({"from":"Ann","text":"x","x":)" + deep + "}",
        deep,
        "[" + deep,
        "true",
        "null",
        "[]",
        "\"\"",
        R"({"from":"Ann","text":"\x"})",
        R"({"from":"Ann","text":"\u00"})",
        R"({"from":"Ann","text":"\uDBFF\uDFFF\u0041"})",
        "{\"from\":\"Ann\",\"text\":\"\xC0\xAF\"}",
        "{\"from\":\"Ann\",\"text\":\"\xED\xA0\x80\"}",
        "{\"from\":\"Ann\",\"text\":\"\xF4\x90\x80\x80\"}",
        "{\"from\":\"Ann\",\"text\":\"\xEF\xBF\xBF\x7F\"}",
        "{\"from\":\"Ann\",\"text\":\"\x1F\"}",
        "{\"fr\xC3\xB6m\":\"Ann\",\"text\":\"x\"}",
        R"({"command":"mute","contact":"Bob"})",
        R"({"contact":"Bob","command":"unmute"})",
        R"({"contact":"Bob","command":"clear"})",
        R"({"command":"mute","contact":""})",
        R"({"from":"Ann","text":"x",})",
        R"({"from":"Ann" "text":"x"})",
        R"({'from':"Ann","text":"x"})",
        std::string(R"({"from":"Ann","text":"x"})") + '\0',
    };
    // Equality is on the whole Command, so refused lines are compared as well as accepted ones.
    for (const std::string& line : lines)
        EXPECT_EQ(parseJsonLine(line), parseJsonLineByLibrary(line)) << testing::PrintToString(line);
}

TEST(JsonEventsOutput, LoneSurrogatesLeaveAsReplacementCharacters) {
    std::ostringstream out;
    JsonEvents events(out);
    // In the text DC00 has no high surrogate before it and becomes EF BF BD, while D83D DE00 is a
    // pair and leaves as the four bytes F0 9F 98 80.
    events.sent(units({0xD800}), u"H", units({u'a', 0xDC00, 0xD83D, 0xDE00}));
    // error takes bytes where sent takes UTF-16, so here the replacement is for ill-formed UTF-8;
    // FF occurs in no valid sequence.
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

// Uses a new sink and stream for each message, so no text can be affected by the one before it.
std::string errorLine(const std::string& message) {
    std::ostringstream out;
    JsonEvents(out).error(message);
    return out.str();
}

TEST(JsonEventsOutput, StringsAreEscapedAsTheJsonLibraryDumpsThem) {
    // How many replacement characters come out matters as much as where: E2 82 z gives one for the
    // two cut-off bytes and then z, while C3 C3 A9 gives one for the first C3 and then a whole
    // U+00E9.
    std::vector<std::string> texts = {
        "", "plain", "\"quoted\" \\ back/slash", "\x7f del",
        "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
        "\xff", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\x9F\xBF",
        "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80\xBF",
        "a\xC3", "a\xE2\x82", "a\xF0\x9F\x98", "\xE2\x82z", "\xF0\x9F\x98\xC3\xA9", "\xC3\xC3\xA9",
    };
    std::string controls;
    // Built by push_back because the string starts with a NUL, at which a plain literal would be
    // cut to nothing.
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    texts.push_back(controls);
    // Byte strings from a fixed seed, mostly near the edges of UTF-8's ranges.
    std::mt19937 random(20240607);
    const unsigned char edges[] = {0x00, 0x1F, 0x20, 0x22, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF3,
                                   0xF4, 0xF5, 0xFF, 'a'};
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        // The standard fixes the values mt19937 gives for a seed, and a plain remainder keeps them
        // the same everywhere, which the library's distributions do not promise. Lengths run from
        // 0 to 11.
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) {
            // There are 28 edge bytes, so pick runs from 0 to 31: 28 of the 32 values choose an
            // edge and the last four draw any byte at all.
            const unsigned pick = random() % (sizeof edges + 4);
            text.push_back(static_cast<char>(pick < sizeof edges ? edges[pick] : random() % 256));
        }
        texts.push_back(text);
    }
    // A long text whose escaped form is longer still: the 3000 line breaks double to 6000
    // characters and the cut-off E2 82 becomes three bytes, so 8006 bytes turn into 11007 between
    // the quotes.
    texts.push_back(std::string(5000, 'x') + "\xE2\x82" + std::string(3000, '\n') + "\xF0\x9F\x98\x80");
    // Stops at the first mismatch, as one fault could otherwise be reported for thousands of
    // texts.
    for (const std::string& text : texts)
        ASSERT_EQ(errorLine(text), "{\"event\":\"error\",\"message\":" + dumped(text) + "}\n") << testing::PrintToString(text);
}

TEST(JsonEventsOutput, TextsFromUtf16AreEscapedAsTheirUtf8IsDumped) {
    std::u16string all;
    for (char16_t c = 0; c < 0x100; ++c) all.push_back(c);
    // 7FF and 800 lie on either side of the step from two UTF-8 bytes to three, and D7FF and E000
    // on either side of the surrogates. In the third text D800 DC00 and DBFF DFFF are the first
    // and last pairs, U+10000 and U+10FFFF, and the closing DC00 D800 is the wrong way round, so
    // both are lone.
    const std::vector<std::u16string> texts = {
        all,
        units({0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF}),
        units({0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0xDC00, 0xD800}),
        units({u'x', 0xD83D}),
        u"Menu\f\f!Food\f!Drink\r\n\t\"\\",
        // What the plain output shows as escapes leaves JSON exact.
        u"A\u202eB\u2028C\u2029D\u2066E\u200fF\u061c",
    };
    for (const std::u16string& text : texts) {
        std::ostringstream out;
        // Passing one text as both arguments checks the contact and the text field against the
        // same expectation.
        JsonEvents(out).said(text, text);
        const std::string utf8 = dumped(toUtf8(text));
        EXPECT_EQ(out.str(), "{\"event\":\"said\",\"to\":" + utf8 + ",\"text\":" + utf8 + "}\n");
    }
}

TEST(JsonEventsOutput, EveryKindOfUnitIsEscapedWhereverItStandsInARun) {
    // Plain ASCII is copied by blocks: each unit that ends a block's run, at each place in and across blocks.
    const std::u16string odd[] = {u"\"",          u"\\",          units({0x01}),          u"\n",
                                  units({0x1F}),  units({0x7F}),  units({0x80}),          u"\u00e9",
                                  units({0x20AC}), units({0xD83D, 0xDE00}), units({0xD800}), units({0xDC00})};
    for (const std::u16string& unit : odd) {
        for (std::size_t before = 0; before < 20; ++before) {
            // The filler adds up to 19 units whatever before is, so the odd unit visits places 0
            // to 19 of a text of nearly constant length. With before at 7 it follows 7 a's and
            // precedes 12 b's.
            const std::u16string text = std::u16string(before, u'a') + unit + std::u16string(19 - before, u'b');
            std::ostringstream out;
            JsonEvents(out).logged(text);
            ASSERT_EQ(out.str(), "{\"event\":\"log\",\"line\":" + dumped(toUtf8(text)) + "}\n")
                << testing::PrintToString(toUtf8(text));
        }
    }
}

TEST(JsonEventsOutput, AMoodLineIsWhatItsOwnPictureShowsWhateverCameBefore) {
    // One level shown in turn with pictures that differ in one part each, then again: every line is the one a
    // fresh sink writes for the same call.
    const MoodPicture picture{u"Quib's is Happy", 720, 4874, 2000, {10, 10, 200}};
    // Returning to the first picture after every change shows whether a line made for the changed
    // one is wrongly given again. The list ends up with nine entries: these three and two for each
    // of the three changes.
    std::vector<std::optional<MoodPicture>> shown = {picture, std::nullopt, picture};
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and the braced list could not be deduced.
    for (auto change : {+[](MoodPicture& p) { p.caption = u"Quib's is Glad"; },
                        +[](MoodPicture& p) { p.fillTop = 2001; }, +[](MoodPicture& p) { p.colour.blue = 201; }}) {
        MoodPicture changed = picture;
        change(changed);
        shown.push_back(changed);
        shown.push_back(picture);
    }
    for (const std::int16_t level : {std::int16_t{5}, std::int16_t{-32768}, std::int16_t{8197}}) {
        std::ostringstream all;
        JsonEvents events(all);
        std::string expected;
        // The level alone, then by turns with another that may share its place among the lines kept.
        for (const bool byTurns : {false, true}) {
            for (const auto& p : shown) {
                std::ostringstream alone;
                // events lives through the whole level and may remember earlier lines, while the
                // sink on the next line is new and has none to remember.
                events.mood(level, p);
                JsonEvents(alone).mood(level, p);
                if (byTurns) {
                    // Flipping this one bit turns 5 into 8197 and 8197 into 5, so both orders of
                    // that pair are tried; -32768 becomes -24576. The cast brings the int result
                    // back to the level's type.
                    const auto other = static_cast<std::int16_t>(level ^ 8192);
                    events.mood(other, p);
                    JsonEvents(alone).mood(other, p);
                }
                // alone holds what one call wrote, or two calls when going by turns, in the order
                // in which events received them.
                expected += alone.str();
            }
        }
        EXPECT_EQ(all.str(), expected) << level;
    }
}

TEST(JsonLineStrings, FieldsAreReadAsFromUtf8ReadsThemWhereverTheirAsciiEnds) {
    // ASCII is widened by blocks: a text whose ASCII ends at each place in and across blocks, then something else.
    const std::string odd[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xC3", "\xED\xA0\x80", "\x7F"};
    for (const std::string& tail : odd) {
        for (std::size_t ascii = 0; ascii < 40; ++ascii) {
            const std::string text = std::string(ascii, 'a') + tail + "z";
            // The same text goes into both fields, so the second one starts at a different offset
            // in the line for every length.
            const Command command = parseJsonLine(R"({"from":")" + text + R"(","text":")" + text + R"("})");
            const auto* sends = std::get_if<ContactSends>(&command);
            // Three of the tails are ill-formed: FF, ED A0 80, and C3, which the z after it does
            // not complete. For these the outcome itself is compared, as there are no fields to
            // read.
            if (sends == nullptr) {
                // Ill-formed UTF-8 is refused, alike by both readings.
                EXPECT_EQ(command, parseJsonLineByLibrary(R"({"from":")" + text + R"(","text":")" + text + R"("})"));
                continue;
            }
            EXPECT_EQ(sends->from, fromUtf8(text)) << ascii;
            EXPECT_EQ(sends->text, fromUtf8(text)) << ascii;
        }
    }
}

}  // namespace
}  // namespace quib::console
