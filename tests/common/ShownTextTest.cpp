// What acts on the screen instead of showing is shown as an escape; the rest,
// letters of every script and the tab, is left as it came.
#include "common/ShownText.h"

#include <gtest/gtest.h>

#include "common/Utf.h"

namespace quib {
namespace {

TEST(ShownText, WhatWouldActOnTheScreenIsShownAsAnEscape) {
    struct Case {
        const char* name;
        std::u16string text;
        LineBreaks lineBreaks;
        std::u16string shown;
    };
    const Case cases[] = {
        {"plain text and a tab", u"Ann:\tHello \u00e9\u4e16 \U0001F600", LineBreaks::Escaped,
         u"Ann:\tHello \u00e9\u4e16 \U0001F600"},
        {"a right-to-left override", u"A\u202eB", LineBreaks::Escaped, u"A\\u202eB"},
        {"every bidirectional control",
         u"\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069", LineBreaks::Escaped,
         u"\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069"},
        {"C1 controls and DEL", u"D\u0085E\u009bF\u007fG\u0080", LineBreaks::Escaped, u"D\\x85E\\x9bF\\x7fG\\x80"},
        {"C0 controls: escape, bell, NUL", std::u16string(u"\x1b[2J\a\0x", 7), LineBreaks::Escaped,
         u"\\x1b[2J\\x07\\x00x"},
        {"line and paragraph separators", u"E\u2028F\u2029G", LineBreaks::Escaped, u"E\\u2028F\\u2029G"},
        {"line breaks escaped", u"a\nb\rc\fd", LineBreaks::Escaped, u"a\\x0ab\\x0dc\\x0cd"},
        {"line breaks kept, the rest escaped", u"a\nb\rc\fd\u2028e", LineBreaks::Kept, u"a\nb\rc\fd\\u2028e"},
        {"a name turned around before a smiley", u"A\u202eB...\u0085E\u2028F:) No Problem", LineBreaks::Escaped,
         u"A\\u202eB...\\x85E\\u2028F:) No Problem"},
    };
    for (const Case& c : cases) {
        // Puts the row's name into a failure, since all rows share one assertion.
        SCOPED_TRACE(c.name);
        // Both sides are converted to UTF-8, so a mismatch prints as narrow strings.
        EXPECT_EQ(toUtf8(shownText(c.text, c.lineBreaks)), toUtf8(c.shown));
    }
}

}  // namespace
}  // namespace quib
