/*
 * Runs the text helpers for the purple client over tables of cases: plain text to HTML, account
 * name without its resource, text without empty lines, and folded names. A row holds an input, the
 * expected output and a description, which is printed when the row fails while the later rows
 * still run. The last test compares folded names directly instead.
 */
#include "messenger/purple/PurpleText.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

struct TextCase {
    const char* behaviour;
    std::u16string in;
    std::u16string out;
};

// Input is not taken for ready HTML: a typed &amp; goes out as &amp;amp; so that the contact reads
// the five characters that were typed.
TEST(PurpleHtmlFromPlain, KeepsWhatTheContactShouldSeeAsTyped) {
    const TextCase cases[] = {
        {"plain text passes", u"Hello I Am Quib", u"Hello I Am Quib"},
        {"blanks at both ends stay", u"  coolz  ", u"  coolz  "},
        {"markup characters are escaped", u"I Love You Too :> <3 & \"you\"",
         u"I Love You Too :&gt; &lt;3 &amp; &quot;you&quot;"},
        {"an entity typed stays an entity typed", u"&amp;", u"&amp;amp;"},
        {"an apostrophe needs nothing", u"Quib's", u"Quib's"},
        {"line breaks and form feeds break the line", u"Option\f\f!Food\n!Drink", u"Option<br><br>!Food<br>!Drink"},
        {"other characters pass", u"caf\u00e9 \u263a", u"caf\u00e9 \u263a"},
        {"empty stays empty", u"", u""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(purpleHtmlFromPlain(c.in), c.out) << c.behaviour;
}

TEST(BareAccountName, DropsTheResourceOnly) {
    const TextCase cases[] = {
        {"a full JID loses its resource", u"ann@localhost/script", u"ann@localhost"},
        {"a bare JID stays", u"ann@localhost", u"ann@localhost"},
        {"a resource with a slash goes whole", u"ann@example.org/home/laptop", u"ann@example.org"},
        {"a name of another protocol stays", u"ann", u"ann"},
        {"empty stays empty", u"", u""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(bareAccountName(c.in), c.out) << c.behaviour;
}

TEST(WithoutEmptyLines, KeepsEveryLineThatSaysSomething) {
    const TextCase cases[] = {
        {"the menu loses its empty line", u"Please Select An Option\f\f!Food\f!Drink", u"Please Select An Option\n!Food\n!Drink"},
        {"a line of blanks is empty", u"a\n \t\nb", u"a\nb"},
        {"empty lines at either end go", u"\n\fa\n\n", u"a"},
        {"blanks inside a line stay", u"  a b  ", u"  a b  "},
        {"one line stays", u"Hello ", u"Hello "},
        {"nothing but breaks is nothing", u"\f\n\f", u""},
        {"empty stays empty", u"", u""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(withoutEmptyLines(c.in), c.out) << c.behaviour;
}

TEST(FoldedNick, ComparesAsIrcServersDo) {
    // IRC counts []\~ as the other case of {}|^, so these folds must agree beyond the letters.
    EXPECT_EQ(foldedNick(u"Me[x]\\~"), foldedNick(u"me{X}|^"));
    EXPECT_NE(foldedNick(u"me"), foldedNick(u"me_"));
    EXPECT_EQ(foldedName(u"Ann@LocalHost"), u"ann@localhost");
    EXPECT_EQ(foldedName(u"\u00c4nn"), u"\u00c4nn") << "only ASCII letters";
}

}  // namespace
}  // namespace quib
