/*
 * Checks caseFolded both for whole texts and for single UTF-16 code units. A table fixes which
 * characters change, and a sweep over all 65536 units shows that a second folding has no effect.
 */
#include "settings/CaseFold.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Utf.h"

namespace quib {
namespace {

struct FoldCase {
    std::u16string text;
    std::u16string folded;
};

// Final ς folds to σ and the micro sign to Greek μ, though neither is a capital, while İ and ı
// stay as they are.
TEST(CaseFold, CapitalsMeetTheirSmallLettersAndNothingElseChanges) {
    const FoldCase cases[] = {
        {u"ANN@Example.ORG", u"ann@example.org"},
        {u"[Dave]_^{|}~", u"[dave]_^{|}~"},
        {u"ÀÉÎÕÜÞ ×÷ ß ÿ", u"àéîõüþ ×÷ ß ÿ"},
        {u"ŁĄĆĘŃŚŹŻ Ÿ", u"łąćęńśźż ÿ"},
        {u"ĹĽŇ ĸ ŉ", u"ĺľň ĸ ŉ"},
        {u"İı", u"İı"},
        {u"ΑΘΩ ΆΈΏ Ϊ ς", u"αθω άέώ ϊ σ"},
        {u"ОЛЯ ЁЖ ЄЇ Ӂ Ӑ", u"оля ёж єї ӂ ӑ"},
        {u"µ", u"μ"},
        {u"日本 😀", u"日本 😀"},
    };
    for (const FoldCase& c : cases) EXPECT_EQ(toUtf8(caseFolded(c.text)), toUtf8(c.folded)) << toUtf8(c.text);
}

TEST(CaseFold, FoldingIsStable) {
    // Every code unit folds to one that folds no further, so folding twice changes nothing.
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        const auto once = caseFolded(static_cast<char16_t>(unit));
        ASSERT_EQ(caseFolded(once), once) << std::hex << static_cast<unsigned>(unit);
    }
}

}  // namespace
}  // namespace quib
