#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "messenger/CodePage.h"

namespace quib {
namespace {

TEST(CodePage, RoundTripsWhatWindows1252HoldsAndReplacesTheRest) {
    struct Case {
        std::u16string text;
        std::u16string roundTrip;
    };
    const Case cases[] = {
        {u"Hello I Am Quib", u"Hello I Am Quib"},
        {u"caf\u00e9 \u20ac5 \u2019quoted\u2019", u"caf\u00e9 \u20ac5 \u2019quoted\u2019"},  // Latin-1 and the 0x80 row
        {u"\u0141\u00f3d\u017e", u"?\u00f3d\u017e"},                                // the L with stroke is not in it
        {u"smile \U0001F600!", u"smile ?!"},                                        // one character, one "?"
        {u"lone \xD800 high", u"lone ? high"},
        {u"\u0081\u008d", u"\u0081\u008d"},                                         // undefined bytes map to themselves
    };
    for (const auto& c : cases) EXPECT_EQ(fromAnsi(toAnsi(c.text)), c.roundTrip);
}

TEST(CodePage, EncodesTheEuroSignAsItsByte) {
    EXPECT_EQ(toAnsi(u"\u20ac"), std::string("\x80"));
    EXPECT_EQ(fromAnsi("\x9f"), u"\u0178");
}

// Bytes 0x80 to 0x9F, the row where Windows-1252 differs from Latin-1, as the
// code page's published mapping gives them.
struct HighByte {
    std::uint8_t byte;
    char16_t character;
};
// clang-format off
constexpr HighByte kPublishedRow[] = {
    {0x80, u'\u20AC'},  // euro sign
    {0x82, u'\u201A'},  // single low-9 quotation mark
    {0x83, u'\u0192'},  // f with hook
    {0x84, u'\u201E'},  // double low-9 quotation mark
    {0x85, u'\u2026'},  // horizontal ellipsis
    {0x86, u'\u2020'},  // dagger
    {0x87, u'\u2021'},  // double dagger
    {0x88, u'\u02C6'},  // modifier circumflex
    {0x89, u'\u2030'},  // per mille sign
    {0x8A, u'\u0160'},  // S with caron
    {0x8B, u'\u2039'},  // single left-pointing angle quotation mark
    {0x8C, u'\u0152'},  // ligature OE
    {0x8E, u'\u017D'},  // Z with caron
    {0x91, u'\u2018'},  // left single quotation mark
    {0x92, u'\u2019'},  // right single quotation mark
    {0x93, u'\u201C'},  // left double quotation mark
    {0x94, u'\u201D'},  // right double quotation mark
    {0x95, u'\u2022'},  // bullet
    {0x96, u'\u2013'},  // en dash
    {0x97, u'\u2014'},  // em dash
    {0x98, u'\u02DC'},  // small tilde
    {0x99, u'\u2122'},  // trade mark sign
    {0x9A, u'\u0161'},  // s with caron
    {0x9B, u'\u203A'},  // single right-pointing angle quotation mark
    {0x9C, u'\u0153'},  // ligature oe
    {0x9E, u'\u017E'},  // z with caron
    {0x9F, u'\u0178'},  // Y with diaeresis
};
// clang-format on
// The five bytes the code page leaves undefined.
constexpr std::uint8_t kUndefinedBytes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

std::string byteText(std::uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

TEST(CodePage, TheHighRowIsThePublishedMappingBothWays) {
    for (const HighByte& row : kPublishedRow) {
        EXPECT_EQ(fromAnsi(byteText(row.byte)), std::u16string(1, row.character)) << std::hex << int{row.byte};
        EXPECT_EQ(toAnsi(std::u16string(1, row.character)), byteText(row.byte)) << std::hex << int{row.byte};
    }
    // Together the two lists name every byte of the row once.
    std::set<int> named;
    for (const HighByte& row : kPublishedRow) named.insert(row.byte);
    for (const std::uint8_t byte : kUndefinedBytes) named.insert(byte);
    EXPECT_EQ(named.size(), std::size(kPublishedRow) + std::size(kUndefinedBytes));
    EXPECT_EQ(named.size(), 32u);
    EXPECT_EQ(*named.begin(), 0x80);
    EXPECT_EQ(*named.rbegin(), 0x9F);
}

TEST(CodePage, TheUndefinedBytesAreTheirOwnC1ControlsAndTheOtherControlsAreMissing) {
    for (const std::uint8_t byte : kUndefinedBytes) {
        EXPECT_EQ(fromAnsi(byteText(byte)), std::u16string(1, char16_t{byte})) << std::hex << int{byte};
        EXPECT_EQ(toAnsi(std::u16string(1, char16_t{byte})), byteText(byte)) << std::hex << int{byte};
    }
    // The other C1 controls share their numbers with bytes that mean something else.
    for (char16_t control = 0x80; control <= 0x9F; ++control) {
        if (std::find(std::begin(kUndefinedBytes), std::end(kUndefinedBytes), control) != std::end(kUndefinedBytes))
            continue;
        EXPECT_EQ(toAnsi(std::u16string(1, control)), "?") << std::hex << int{control};
    }
}

}  // namespace
}  // namespace quib
