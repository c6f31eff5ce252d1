// The one reading of UTF-8 every edge of the program shares: well-formed
// sequences decoded, and one U+FFFD per maximal ill-formed subpart.
#include "common/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quib {
namespace {

// Checks UTF-8 reading from several sides: a table of byte strings with their expected UTF-16,
// single steps of readUtf8, lone surrogates, a round trip of the whole code point range, random
// bytes and cutting to a length. Two routes are compared throughout, fromUtf8 followed by toUtf8
// and the direct repair by appendWellFormedUtf8, and they must agree on what is replaced. This
// helper gives the appending function a fresh string, so its result can be compared as a value.
std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    appendWellFormedUtf8(out, text);
    return out;
}

// A single UTF-16 unit, so it fits into the unit lists of the table and can be searched for in the
// decoded text.
constexpr char16_t R = 0xFFFD;

// The bytes are a std::string because a row may contain NUL; such a row gives its length, as a
// plain literal would end at the NUL.
struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;  // what fromUtf8 reads
};

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"empty", "", u""},
        {"ascii with NUL and DEL", std::string("a\0\x7f", 3), units({u'a', 0, 0x7F})},
        {"smallest two-byte", "\xC2\x80", units({0x80})},
        {"largest two-byte", "\xDF\xBF", units({0x7FF})},
        {"smallest three-byte", "\xE0\xA0\x80", units({0x800})},
        {"last before surrogates", "\xED\x9F\xBF", units({0xD7FF})},
        {"first after surrogates", "\xEE\x80\x80", units({0xE000})},
        {"largest three-byte", "\xEF\xBF\xBF", units({0xFFFF})},
        {"smallest four-byte", "\xF0\x90\x80\x80", units({0xD800, 0xDC00})},
        {"largest code point", "\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
        {"emoji", "\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        // Overlong forms: the lead cannot start any well-formed sequence, or the
        // second byte is outside the lead's range, so each byte is its own subpart.
        {"overlong NUL", "\xC0\x80", units({R, R})},
        {"overlong slash", "\xC0\xAF", units({R, R})},
        {"overlong C1", "\xC1\xBF", units({R, R})},
        {"overlong three-byte", "\xE0\x80\x80", units({R, R, R})},
        {"overlong three-byte edge", "\xE0\x9F\xBF", units({R, R, R})},
        {"overlong four-byte", "\xF0\x80\x80\x80", units({R, R, R, R})},
        {"overlong four-byte edge", "\xF0\x8F\xBF\xBF", units({R, R, R, R})},
        {"surrogate high", "\xED\xA0\x80", units({R, R, R})},
        {"surrogate low", "\xED\xBF\xBF", units({R, R, R})},
        {"above U+10FFFF", "\xF4\x90\x80\x80", units({R, R, R, R})},
        {"lead F5", "\xF5\x80\x80\x80", units({R, R, R, R})},
        {"lead FF", "\xFF", units({R})},
        {"lone continuations", "\x80\xBF", units({R, R})},
        // Truncated sequences: the start that could still have been well formed is one subpart.
        {"truncated two-byte", "a\xC3", units({u'a', R})},
        {"truncated three-byte", "\xE2\x82", units({R})},
        {"truncated three-byte then ASCII", "\xE2\x82z", units({R, u'z'})},
        {"truncated four-byte", "\xF0\x9F\x98", units({R})},
        {"truncated four-byte then a sequence", "\xF0\x9F\x98\xC3\xA9", units({R, 0xE9})},
        {"lead then a lead", "\xC3\xC3\xA9", units({R, 0xE9})},
        {"Unicode's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         units({u'a', R, R, R, u'b', R, u'c', R, R, u'd'})},
    };
    return table;
}

TEST(Utf8, EachMaximalIllFormedSubpartIsOneReplacementCharacter) {
    for (const Case& c : cases()) {
        EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.name;
        // The same reading keeps a text UTF-8: what is well formed stays, the rest is replaced alike.
        const bool wellFormed = c.text.find(R) == std::u16string::npos;
        // A text without R must come back byte for byte. Otherwise the expected bytes are built
        // from the expected text: E2 82 7A reads as U+FFFD and z, so the repaired form is EF BF BD
        // 7A.
        EXPECT_EQ(wellFormedUtf8(c.bytes), wellFormed ? c.bytes : toUtf8(c.text)) << c.name;
    }
}

// The length is how far a caller moves on, also after ill-formed input. E2 82 takes 2 bytes
// because a third could have completed it; E0 80 80 takes 1, since E0 needs A0 to BF next, and the
// two 80 bytes are left for later steps.
TEST(Utf8, ReadingTellsHowManyBytesEachStepTakes) {
    struct Step {
        std::string bytes;
        std::size_t length;
        bool wellFormed;
        char32_t code;
    };
    const std::vector<Step> steps = {
        {"A", 1, true, u'A'},
        {"\xC3\xA9!", 2, true, 0xE9},
        {"\xE2\x82\xAC", 3, true, 0x20AC},
        {"\xF4\x8F\xBF\xBF", 4, true, 0x10FFFF},
        {"\xE2\x82", 2, false, 0xFFFD},
        {"\xE2\x82z", 2, false, 0xFFFD},
        {"\xF0\x9F\x98", 3, false, 0xFFFD},
        {"\xE0\x80\x80", 1, false, 0xFFFD},
        {"\xED\xA0\x80", 1, false, 0xFFFD},
        {"\xC0\xAF", 1, false, 0xFFFD},
        {"\x80", 1, false, 0xFFFD},
    };
    for (const Step& s : steps) {
        // One call reads the first sequence and leaves the rest: C3 A9 followed by "!" gives
        // length 2.
        const Utf8Sequence read = readUtf8(s.bytes);
        EXPECT_EQ(read.length, s.length) << testing::PrintToString(s.bytes);
        EXPECT_EQ(read.wellFormed, s.wellFormed) << testing::PrintToString(s.bytes);
        EXPECT_EQ(read.code, s.code) << testing::PrintToString(s.bytes);
    }
}

TEST(Utf16, LoneSurrogatesLeaveAsReplacementCharacters) {
    EXPECT_EQ(toUtf8(units({0xD800})), kReplacementUtf8);
    // A low surrogate before a high one is no pair, so two replacements are expected, not one
    // character.
    EXPECT_EQ(toUtf8(units({0xDC00, 0xD800})), std::string(kReplacementUtf8) + std::string(kReplacementUtf8));
    EXPECT_EQ(toUtf8(units({u'x', 0xD83D})), std::string("x").append(kReplacementUtf8));
    // A proper pair joins: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600, four bytes in UTF-8.
    EXPECT_EQ(toUtf8(units({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
    // The y between the halves breaks the pair, and must itself survive.
    EXPECT_EQ(toUtf8(units({0xD83D, u'y', 0xDE00})),
              std::string(kReplacementUtf8) + "y" + std::string(kReplacementUtf8));
}

TEST(Utf16, EveryCodePointRoundTrips) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no well-formed UTF-8, so a round trip cannot hold for them.
        if (isSurrogate(c)) continue;
        std::string utf8;
        appendUtf8(utf8, c);
        const Utf8Sequence read = readUtf8(utf8);
        // ASSERT stops at the first bad code point; EXPECT could print over a million failures.
        // The cast is there because C++20 streams do not take a char32_t.
        ASSERT_TRUE(read.wellFormed) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(read.length, utf8.size()) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(read.code, c) << std::hex << static_cast<std::uint32_t>(c);
        // This leg goes through UTF-16 too, where code points above 0xFFFF become surrogate pairs.
        ASSERT_EQ(toUtf8(fromUtf8(utf8)), utf8) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(Utf8, AnyBytesReadBackTheSameOnceMadeWellFormed) {
    // Bytes near the edges of UTF-8's ranges, from a fixed seed.
    const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF, 'a'};
    // The standard fixes the numbers mt19937 gives for a seed, and plain % is used on them, so a
    // failure repeats on another platform.
    std::mt19937 random(9);
    for (int n = 0; n < 20000; ++n) {
        std::string bytes;
        // Gives 0 to 9 bytes, the empty string included. The count is drawn once, before the loop;
        // sizeof equals the number of edges because each is one byte.
        for (int k = static_cast<int>(random() % 10); k > 0; --k)
            bytes.push_back(static_cast<char>(edges[random() % sizeof edges]));
        const std::u16string text = fromUtf8(bytes);
        const std::string fixed = wellFormedUtf8(bytes);
        // Three properties: both repair routes agree, the repaired bytes read as the same text,
        // and a second repair changes nothing, since U+FFFD is itself well formed.
        ASSERT_EQ(toUtf8(text), fixed) << testing::PrintToString(bytes);
        ASSERT_EQ(fromUtf8(fixed), text) << testing::PrintToString(bytes);
        ASSERT_EQ(wellFormedUtf8(fixed), fixed) << testing::PrintToString(bytes);
    }
}

TEST(Utf8, AShortenedTextNeverEndsInsideASequence) {
    // "a" then e-acute (2 bytes), the euro sign (3), a grinning face (4), and a lone continuation byte.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80z";
    // The limit in bytes, and how many bytes must remain once the cut has moved back to a sequence
    // boundary.
    struct Cut {
        std::size_t most;
        std::size_t kept;
    };
    // Sequences end after bytes 1, 3, 6, 10, 11 and 12. A limit of 5 falls inside the euro sign
    // and goes back to 3; 9 falls inside the face and goes back to 6. The lone continuation byte
    // counts as a piece of its own, so 11 keeps it, and 99 is past the end and keeps all 12.
    const Cut cases[] = {{0, 0}, {1, 1},  {2, 1},  {3, 3},  {4, 3},  {5, 3},
                          {6, 6}, {9, 6},  {10, 10}, {11, 11}, {12, 12}, {99, 12}};
    for (const Cut& c : cases) EXPECT_EQ(utf8Prefix(text, c.most), text.substr(0, c.kept)) << c.most;
}

}  // namespace
}  // namespace quib
