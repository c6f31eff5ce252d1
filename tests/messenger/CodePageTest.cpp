#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quib
