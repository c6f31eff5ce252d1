// Properties of the reply table as a whole, and exact lookups in it.
#include "reply/ReplyTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/BuildSettings.h"
#include "common/Utf.h"

namespace quib {
namespace {

using namespace std::string_view_literals;

constexpr std::u16string_view kSite = u"SITE.example";

// The table with a site address that is easy to find in its texts.
const ReplyTable& table() {
    // Built at the first call and kept to the end of the run. The views and row pointers that the
    // tests collect point into this one object, and comparing addresses of rows relies on it.
    static const ReplyTable built{kSite};
    return built;
}

std::string narrow(std::u16string_view text) { return toUtf8(text); }

// The range takes in the blank but not the form feed, which is why the menus get a check of their
// own.
bool isPrintableAscii(char16_t c) { return c >= 0x20 && c <= 0x7E; }

bool allPrintableAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), isPrintableAscii);
}

const ReplyRule& rowOf(std::u16string_view trigger) {
    const ReplyRule* rule = table().find(trigger);
    // A missing row ends the test with its trigger in the message, where a null pointer would be
    // followed. Tests that expect no row call find themselves.
    if (rule == nullptr) throw std::logic_error("no row " + narrow(trigger));
    return *rule;
}

// The racial slur's trigger is a word nobody should have to read in a test;
// its row is recognised by its reply, and stands as "" in the lists below.
constexpr std::u16string_view kRacialSlurRow = u"";
// This text picks out the row, closing blank included, so it has to match the table exactly and
// occur there once; a later test checks that.
constexpr std::u16string_view kRacialSlurReply = u"Don't Be Racist ";

// Comparisons with the lists of rows use this key where that one row may turn up, because its
// trigger is not written in them. The view points into the rule or at a constant, so it stays
// valid as long as the table.
std::u16string_view keyOf(const ReplyRule& rule) {
    return rule.reply == kRacialSlurReply ? kRacialSlurRow : std::u16string_view(rule.trigger);
}

// The rows whose every field is laid down, in table order.
constexpr std::u16string_view kGivenInFull[] = {
    u"hi", u"bye", u"hey", u"yo", u"goodbye", u"lol", u"quib", u"back", u"yes", u"no", u"maybe",
    u"ok", u"love", u":(", u":)", u"sup", u"cya", u"c~ya", u"brb", u"k", u"sheesh", u":|",
    u"you are gay", u"do you like rim jobs", u"rim job", u"whats up", u"hello quib", u"what", u"?",
    u"??", u"???", u"hu", u"hu?", u":O", u":@", u"(b)", u"Yep", u"Nope", u":>", u"Sex", u"Bitch",
    u"Bastard", u"slag", u"cum", u"dick", u"willy", u"cunt", u"lame", u"ty", u"sorry", u"sure",
    u"#", u"@", u"~", u")", u"who are you", u"(n)", u"shut up", u"o.O", u"O.O", u"O.o", u"hi:)",
    u"tell me a joke", u"biotch", u"ho", u"haha", u"link", u"link?", u"rofl", u"you", u"u",
    u"yes you", u"yes u", u"jk", u"j/k", u"coolz", u"i (l) quib", u"piss", u"im bored",
    u"what else does he say", u"what else", kRacialSlurRow, u"i want quib", u"wtf", u"quibs gay",
    u"drugs", u"smoke", u"huh", u"Sure", u"true", u"tru", u"who", u"tickle me", u"hiya:P",
    u"I (l) quib!", u"nope", u"oh nevermind", u"nevermind", u"Cute!", u"Cute", u"cute!", u"msn",
    u"msn sucks", u"lol~", u"how are you quib", u"hee hee hee", u"i want to make one", u"wb",
    u"pass", u"whassup", u"condom", u"yep", u"quib is a twat", u"options", u"!food", u"!pie",
    u"!pizza", u"!Oranges", u"!drink", u"!beer", u"!milk", u"!water", u"!play", u"!ball",
    u"!bannana", u"!bomb",
};

// The rows whose log text is not ": " and the reply without its outer blanks.
constexpr std::u16string_view kLogOfItsOwn[] = {
    u"bye", u"quib", u"brb", u"hello quib", u"hu", u"hu?", u":O", u":@", u"(b)", u"Bastard",
    u"slag", u"cum", u"dick", u"willy", u"cunt", u"lame", u"sorry", u"who are you", u"(n)",
    u"shut up", u"hi:)", u"tell me a joke", u"biotch", u"ho", u"haha", u"link", u"link?", u"rofl",
    u"jk", u"j/k", u"im bored", u"what else does he say", u"what else", u"wtf", u"quibs gay",
    u"huh", u"who", u"tickle me", u"hiya:P", u"I (l) quib!", u"lol~", u"how are you quib",
    u"hee hee hee", u"i want to make one", u"wb", u"pass", u"whassup", u"condom", u"options",
    u"!food", u"!pie", u"!drink", u"!milk", u"!play", u"!ball", u"!bannana",
};

// The replies that contain form feeds, which the check for printable text treats apart.
constexpr std::u16string_view kMenus[] = {u"options", u"!food", u"!drink", u"!play"};

template <typename Range>
std::set<std::u16string_view> setOf(const Range& range) {
    // The set holds views and no copies, so the range's texts must outlive it. Duplicates fall
    // together, which lets a test find a word listed twice by comparing sizes.
    return {std::begin(range), std::end(range)};
}

// Takes a plain function pointer, so the conditions have to be lambdas without captures; they can
// still reach the rows through table(). The result is sorted by text and says nothing about table
// order.
std::set<std::u16string_view> triggersWhere(bool (*keep)(const ReplyRule&)) {
    std::set<std::u16string_view> out;
    for (const auto& rule : table().rules())
        if (keep(rule)) out.insert(rule.trigger);
    return out;
}

// --- Triggers -------------------------------------------------------------------

TEST(ReplyTableTriggers, AreTwoHundredNinetyOneDistinctTexts) {
    const auto& rules = table().rules();
    EXPECT_EQ(rules.size(), 291u);
    std::set<std::u16string_view> seen;
    // With two rows of one trigger, find could return just one of them and the other would never
    // answer.
    for (const auto& rule : rules) EXPECT_TRUE(seen.insert(rule.trigger).second) << narrow(rule.trigger);
}

TEST(ReplyTableTriggers, AreShortPrintableAndUntrimmable) {
    for (const auto& rule : table().rules()) {
        SCOPED_TRACE(narrow(rule.trigger));
        // Asserted, because front and back below may not be called on an empty string.
        ASSERT_FALSE(rule.trigger.empty());
        EXPECT_LE(rule.trigger.size(), 28u);
        EXPECT_TRUE(allPrintableAscii(rule.trigger));
        // Received text is matched without trimming, so a trigger with an outer blank would miss
        // the word as people normally type it.
        EXPECT_NE(rule.trigger.front(), u' ');
        EXPECT_NE(rule.trigger.back(), u' ');
    }
}

TEST(ReplyTableTriggers, EveryRowIsFoundByItsOwnTrigger) {
    // Compares addresses, so find must return the row inside rules() itself and not an equal copy.
    for (const auto& rule : table().rules()) EXPECT_EQ(table().find(rule.trigger), &rule) << narrow(rule.trigger);
}

TEST(ReplyTableTriggers, RowsGivenInFullKeepTheirOrder) {
    const auto given = setOf(kGivenInFull);
    // A word listed twice would make the set smaller than the list, and the order check below
    // would then fail for a misleading reason.
    ASSERT_EQ(given.size(), std::size(kGivenInFull));
    std::vector<std::u16string_view> inTable;
    for (const auto& rule : table().rules())
        if (given.contains(keyOf(rule))) inTable.push_back(keyOf(rule));
    // inTable follows the table and the list follows its own order, so this fails for a row that
    // is missing as well as for one that has moved.
    EXPECT_EQ(inTable, std::vector<std::u16string_view>(std::begin(kGivenInFull), std::end(kGivenInFull)));
}

// --- Forms ---------------------------------------------------------------------

TEST(ReplyTableForms, OnlyFourRowsPutTheNameIn) {
    EXPECT_EQ(triggersWhere([](const ReplyRule& r) { return r.form == ReplyForm::NameBefore; }),
              (std::set{u"??"sv, u"???"sv, u"ty"sv}));
    EXPECT_EQ(triggersWhere([](const ReplyRule& r) { return r.form == ReplyForm::NameAfter; }),
              std::set{u"goodbye"sv});
    // The forms add up to the whole table: 287 fixed, 3 with the name before and 1 with the name
    // after make 291.
    EXPECT_EQ(triggersWhere([](const ReplyRule& r) { return r.form == ReplyForm::Fixed; }).size(), 287u);
}

// --- Mood changes --------------------------------------------------------------

TEST(ReplyTableMood, EachChangeHasItsNumberOfRows) {
    // The counts add up to the 291 rows, so adding a row or changing its mood change means
    // adjusting them here. A missing value is a key of its own and stands for the 12 rows without
    // a change.
    const std::map<std::optional<std::int16_t>, std::size_t> expected{
        {10, 1},  {8, 1},   {5, 13},  {4, 4},  {3, 19},  {2, 57},  {1, 36},  {-1, 26},
        {-2, 62}, {-3, 25}, {-4, 1},  {-5, 29}, {-6, 2}, {-10, 2}, {-15, 1}, {std::nullopt, 12},
    };
    std::map<std::optional<std::int16_t>, std::size_t> counted;
    for (const auto& rule : table().rules()) ++counted[rule.moodDelta];
    // Comparing whole maps also catches a change that is not listed above, which a look at the
    // expected keys alone would pass over.
    EXPECT_EQ(counted, expected);
}

TEST(ReplyTableMood, ChangesLieBetweenMinusFifteenAndTenAndAreNeverZero) {
    for (const auto& rule : table().rules()) {
        // Rows without a change hold no value. Zero is ruled out below so that there is a single
        // way of saying this.
        if (!rule.moodDelta) continue;
        SCOPED_TRACE(narrow(rule.trigger));
        EXPECT_GE(*rule.moodDelta, -15);
        EXPECT_LE(*rule.moodDelta, 10);
        EXPECT_NE(*rule.moodDelta, 0);
    }
}

TEST(ReplyTableMood, SmallGroupsHoldExactlyTheirTriggersInTableOrder) {
    struct Group {
        std::optional<std::int16_t> change;
        std::vector<std::u16string_view> triggers;
    };
    // Lists the members of the smaller groups, in the order of the table. Larger ones, such as the
    // 62 rows with -2, are covered by their number alone in the test before.
    const Group groups[] = {
        {std::nullopt,
         {u"link", u"link?", u"you", u"u", u"yes you", u"yes u", u"piss", u"true", u"tru", u"oh nevermind",
          u"nevermind", u"!play"}},
        {10, {u"i (l) quib"}},
        {8, {u":>"}},
        {4, {u":p", u"fine", u"lmfao", u"roflmao"}},
        {-4, {u"huh"}},
        {-6, {u"drugs", u"smoke"}},
        {-10, {u"tell me a joke", kRacialSlurRow}},
        {-15, {u"!bomb"}},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.change ? std::to_string(*group.change) : "no change");
        std::vector<std::u16string_view> found;
        for (const auto& rule : table().rules())
            if (rule.moodDelta == group.change) found.push_back(keyOf(rule));
        // Two missing values compare equal, so the first group collects its rows by the same
        // condition as the numbered ones.
        EXPECT_EQ(found, group.triggers);
    }
}

// --- Log texts -----------------------------------------------------------------

TEST(ReplyTableLog, OnlyWhatWritesNoLine) {
    // A missing log text means that no line is written at all. That differs from the text ": ",
    // which still gives a line with the sender's name.
    EXPECT_EQ(triggersWhere([](const ReplyRule& r) { return !r.logText.has_value(); }), std::set{u"what"sv});
    for (const auto& rule : table().rules())
        if (rule.logText) {
            // The name is put straight in front of this text, so Ann and ": Hello" become "Ann:
            // Hello". Without the colon and blank the two would run together.
            EXPECT_TRUE(rule.logText->starts_with(u": ")) << narrow(rule.trigger);
        }
}

TEST(ReplyTableLog, FollowsTheReplyExceptInTheRowsWithATextOfTheirOwn) {
    const auto own = setOf(kLogOfItsOwn);
    // Guards the list against a word entered twice or dropped. With 56 rows here and one that
    // writes no line, 234 of the 291 follow the rule.
    ASSERT_EQ(own.size(), 56u);
    for (const auto& rule : table().rules()) {
        if (!rule.logText) continue;
        SCOPED_TRACE(narrow(rule.trigger));
        if (own.contains(rule.trigger)) {
            // Keeps the list honest in the other direction: a row whose text has come to agree
            // with the rule must be taken off it.
            EXPECT_NE(*rule.logText, logTextByRule(rule.reply)) << "written out though the rule gives the same";
        } else {
            EXPECT_EQ(*rule.logText, logTextByRule(rule.reply));
        }
    }
}

TEST(ReplyTableLog, RuleDropsOnlyTheOuterBlanks) {
    struct Case {
        std::u16string_view reply;
        std::u16string_view log;
    };
    // The blanks between words stay, so "  A  B  " gives ": A  B" with two blanks inside. A reply
    // of nothing but blanks, or an empty one, leaves the bare ": ".
    const Case cases[] = {
        {u"Hello ", u": Hello"},
        {u" Um, No But I Think You Are", u": Um, No But I Think You Are"},
        {u":)  ", u": :)"},
        {u"  A  B  ", u": A  B"},
        {u"No", u": No"},
        {u"   ", u": "},
        {u"", u": "},
    };
    for (const auto& c : cases) EXPECT_EQ(logTextByRule(c.reply), c.log) << narrow(c.reply);
}

// --- Replies -------------------------------------------------------------------

TEST(ReplyTableReplies, ArePrintableAsciiOutsideTheMenus) {
    const auto menus = setOf(kMenus);
    for (const auto& rule : table().rules()) {
        SCOPED_TRACE(narrow(rule.trigger));
        EXPECT_FALSE(rule.reply.empty());
        if (menus.contains(rule.trigger)) {
            // Two form feeds part the heading from the choices and one stands between neighbouring
            // choices, so a menu of three has 2 + 2 = 4.
            EXPECT_EQ(std::count(rule.reply.begin(), rule.reply.end(), u'\f'), 4);
            EXPECT_TRUE(std::all_of(rule.reply.begin(), rule.reply.end(),
                                    [](char16_t c) { return c == u'\f' || isPrintableAscii(c); }));
        } else {
            EXPECT_TRUE(allPrintableAscii(rule.reply));
        }
    }
}

TEST(ReplyTableReplies, OptionsMenuSeparatesItsWordsWithFormFeeds) {
    EXPECT_EQ(rowOf(u"options").reply, u"Please Select An Option\f\f!Food\f!Drink\f!Play");
    EXPECT_EQ(rowOf(u"!food").reply, u"Choose What To Feed Quib\f\f!Pie\f!Pizza\fOranges");
}

TEST(ReplyTableReplies, SiteAddressIsPutIntoExactlyItsFourRepliesAndTwoLogs) {
    std::set<std::u16string_view> inReply, inLog;
    for (const auto& rule : table().rules()) {
        SCOPED_TRACE(narrow(rule.trigger));
        if (rule.reply.find(kSite) != std::u16string::npos) inReply.insert(rule.trigger);
        if (rule.logText && rule.logText->find(kSite) != std::u16string::npos) inLog.insert(rule.trigger);
        // A placeholder still present would mean that a row was left out when the address was put
        // in.
        EXPECT_EQ(rule.reply.find(u"{SiteAddress}"), std::u16string::npos);
        if (rule.logText) {
            EXPECT_EQ(rule.logText->find(u"{SiteAddress}"), std::u16string::npos);
        }
    }
    EXPECT_EQ(inReply, (std::set{u"hello quib"sv, u"link"sv, u"link?"sv, u"i want quib"sv}));
    // The rows link and link? send the address but have log texts of their own that leave it out,
    // so they appear among the replies and not here.
    EXPECT_EQ(inLog, (std::set{u"hello quib"sv, u"i want quib"sv}));
    EXPECT_EQ(rowOf(u"i want quib").reply, u"Then Download Me From, SITE.example ");
    EXPECT_EQ(rowOf(u"i want quib").logText, u": Then Download Me From, SITE.example");
    EXPECT_EQ(rowOf(u"link").reply, u"I Am Not The Weakest Link, SITE.example ");
}

TEST(ReplyTableReplies, BuiltTableCarriesTheConfiguredSiteAddress) {
    // Asks the table that replyTable() gives and not the one built above for the tests, because
    // the address from the build settings is what matters here.
    const ReplyRule* link = replyTable().find(u"link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->reply, u"I Am Not The Weakest Link, " + fromUtf8(build::kSiteAddress) + u" ");
}

// Two copies of Quib in one chat answer each other's replies: a reply that is a
// trigger must lead to a row whose reply is not, or they never stop.
TEST(ReplyTableReplies, NoExchangeBetweenTwoCopiesOfQuibGoesOnForever) {
    for (const auto& rule : table().rules()) {
        SCOPED_TRACE(narrow(rule.trigger));
        // Follows an exchange by two steps. If the row's reply is no trigger, the other copy stays
        // silent; if it is one, the reply to it must match nothing, so the talk ends with the
        // second reply.
        const ReplyRule* answer = table().find(rule.reply);
        if (answer == nullptr) continue;
        EXPECT_EQ(table().find(answer->reply), nullptr) << narrow(rule.reply) << " is answered by a trigger";
    }
}

TEST(ReplyTableReplies, OnlyTheStaringFacesAndCuteAnswerWithATrigger) {
    // For these five rows the second lookup in the test above is reached; the rest end after one
    // reply. A new row of this kind has to be added here.
    EXPECT_EQ(triggersWhere([](const ReplyRule& r) { return table().find(r.reply) != nullptr; }),
              (std::set{u"o.O"sv, u"O.O"sv, u"O.o"sv, u"Cute!"sv, u"Cute"sv}));
}

TEST(ReplyTableReplies, FreelyWordedRowsFollowTheUsualShape) {
    const auto given = setOf(kGivenInFull);
    std::size_t rows = 0, trailing = 0, leading = 0;
    for (const auto& rule : table().rules()) {
        // Leaves out the 126 rows listed in full, which may break this shape; coolz, for example,
        // ends with two blanks.
        if (given.contains(keyOf(rule))) continue;
        SCOPED_TRACE(narrow(rule.trigger));
        ++rows;
        EXPECT_EQ(rule.form, ReplyForm::Fixed);
        // A missing log text is unequal to any string, so this also requires these rows to write a
        // line.
        EXPECT_EQ(rule.logText, logTextByRule(rule.reply));
        const std::u16string_view reply = rule.reply;
        // At most one blank is allowed at either end, which makes the two counts below counts of
        // single blanks.
        EXPECT_FALSE(reply.starts_with(u"  ") || reply.ends_with(u"  "));
        if (reply.ends_with(u' ')) ++trailing;
        if (reply.starts_with(u' ')) ++leading;
    }
    // The bounds below scale with this number. For 165 rows they allow 50 to 82 replies with a
    // closing blank and 9 to 33 with a leading one. Both sides are multiplied so that no division
    // rounds.
    ASSERT_EQ(rows, 165u);
    // About two in five end with one blank, about one in ten begins with one.
    EXPECT_GE(trailing * 10, rows * 3);
    EXPECT_LE(trailing * 10, rows * 5);
    EXPECT_GE(leading * 20, rows * 1);
    EXPECT_LE(leading * 5, rows * 1);
}

TEST(ReplyTableReplies, RowsWithAChosenWordingKeepTheirFixedParts) {
    std::vector<const ReplyRule*> racist;
    for (const auto& rule : table().rules())
        if (rule.reply == kRacialSlurReply) racist.push_back(&rule);
    // Exactly one row may carry the reply, or keyOf would give two rows the same key. The checks
    // below also need the first element to exist.
    ASSERT_EQ(racist.size(), 1u);
    // Requires a single word of lower-case letters without writing it out.
    EXPECT_TRUE(std::all_of(racist[0]->trigger.begin(), racist[0]->trigger.end(),
                            [](char16_t c) { return c >= u'a' && c <= u'z'; }));
    EXPECT_EQ(racist[0]->logText, u": Don't Be Racist");
    EXPECT_EQ(racist[0]->moodDelta, -10);

    const ReplyRule& twat = rowOf(u"quib is a twat");
    EXPECT_TRUE(twat.reply.ends_with(u" Sucks"));
    // The reply must have words of its own before the fixed ending, so the ending alone is not
    // enough.
    EXPECT_GT(twat.reply.size(), u" Sucks"sv.size());
    EXPECT_NE(twat.reply.front(), u' ');
    EXPECT_EQ(twat.logText, logTextByRule(twat.reply));
    EXPECT_EQ(twat.moodDelta, -5);
}

// --- Lookup --------------------------------------------------------------------

TEST(ReplyTableLookup, MatchesOnlyTheWholeTextExactly) {
    // The sv ending keeps the null character, giving three characters. Without it the view would
    // stop at the null and be hi, which does have a row.
    const std::u16string_view noRow[] = {
        u"Hi", u"HI", u"hi ", u" hi", u"", u"hi there", u"hi\0"sv, u"!Food", u"Oranges", u"!oranges",
        u"!Pie", u"o.o", u"LOL", u"How Rude", u"a text far longer than any trigger in the table",
    };
    for (const auto text : noRow) EXPECT_EQ(table().find(text), nullptr) << narrow(text);
}

TEST(ReplyTableLookup, EdgeRowsAnswerAsLaidDown) {
    struct Case {
        std::u16string_view text;
        ReplyForm form;
        std::u16string_view reply;
        std::optional<std::u16string_view> log;
        std::optional<std::int16_t> change;
    };
    // Holds one row for each odd corner. The row for what has no log text while lame has ": ", and
    // coolz drops both closing blanks in its log. The reply of !pie keeps a comma that its log
    // leaves out, and !play is a menu without a mood change.
    const Case cases[] = {
        {u"hi", ReplyForm::Fixed, u"Hello ", u": Hello", 5},
        {u"what", ReplyForm::Fixed, u"hu ", std::nullopt, 5},
        {u"??", ReplyForm::NameBefore, u":S? ", u": :S?", -2},
        {u"goodbye", ReplyForm::NameAfter, u"Goodbye ", u": Goodbye", -3},
        {u"ty", ReplyForm::NameBefore, u":) No Problem ", u": :) No Problem", 5},
        {u"lame", ReplyForm::Fixed, u"Your The Only Lame One ", u": ", 1},
        {u"coolz", ReplyForm::Fixed, u":)  ", u": :)", 2},
        {u"who", ReplyForm::Fixed, u"You Got Me Stumped :S ", u": You Got Me Stumped\"", -2},
        {u"!Oranges", ReplyForm::Fixed, u"Quib Loves Oranges :)", u": Quib Loves Oranges :)", 2},
        {u"!pie", ReplyForm::Fixed, u"Yummy Pie, Thank You", u": Yummy Pie Thank You", 1},
        {u"!bomb", ReplyForm::Fixed, u"*The Bomb Blows Up In Quibs Face, Quib Is Angry*",
         u": *The Bomb Blows Up In Quibs Face, Quib Is Angry*", -15},
        {u"!play", ReplyForm::Fixed, u"What Object You Want To Throw For Quib To Catch?\f\f!Ball\f!Bannana\f!Bomb",
         u": ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const ReplyRule* rule = table().find(c.text);
        // Asserted before the row is read, so a missing row stops the test with its trigger in the
        // trace.
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->form, c.form);
        EXPECT_EQ(rule->reply, c.reply);
        // Both sides may be missing: two missing values are equal, and a missing one never equals
        // a text, not even an empty one.
        EXPECT_EQ(rule->logText, c.log);
        EXPECT_EQ(rule->moodDelta, c.change);
    }
}

}  // namespace
}  // namespace quib
