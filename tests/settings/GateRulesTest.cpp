// The user's settings at the gate: who is held back, when, and for which reason first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "reply/ReplyTable.h"
#include "settings/AnswerGate.h"
#include "settings/AnswerTimes.h"
#include "settings/SettingsReader.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

// The built-in row of a trigger the tests use; every one of them has a row.
const ReplyRule& builtIn(std::u16string_view trigger) {
    const ReplyRule* row = replyTable().find(trigger);
    // A function that returns a value cannot use ASSERT_NE, so a missing row ends the whole test
    // program here instead of binding the reference to null.
    if (row == nullptr) std::abort();
    return *row;
}

using std::chrono::seconds;

// Minutes since midnight, the unit of the fake clock's minuteOfDay: kAt(22, 0) is 1320 and kAt(7,
// 0) is 420. Hours and minutes are not checked against their ranges.
constexpr int kAt(int hours, int minutes) { return hours * 60 + minutes; }

Settings settingsOf(const char* text) {
    const ReadSettings read = readSettings(text);
    // The message after << is built only when the expectation fails, so front() is not reached on
    // an empty list of problems. As an EXPECT it lets the case run on with the settings that could
    // be read.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front().message;
    return read.settings;
}

struct Sender {
    std::u16string name;
    std::u16string address;
    bool nameFails = false;
    bool ownName = true;  // false: a name the contact chose, or one made from its address
};

struct RuleCase {
    const char* name;
    const char* settings;
    Sender sender;
    int minuteOfDay = kAt(12, 0);
    bool echo = false;  // the text is Quib's last reply in the conversation, come back
    // Empty means the message may be answered; otherwise the one reason holdBack gives, even where
    // several apply.
    std::optional<HoldReason> expected;
};

class GateRuleCases : public ::testing::TestWithParam<RuleCase> {};

// Each row gets its own clock, gate, session and user, so nothing remembered by one row reaches
// the next. holdBack names the first reason in the order Loop, Muted, NotListed, QuietHours, which
// the rows with two limits at once pin down.
TEST_P(GateRuleCases, HoldsBackForTheFirstReasonThatHolds) {
    const RuleCase& c = GetParam();
    fakes::FakeClock clock;
    clock.minuteOfDay = c.minuteOfDay;
    AnswerGate gate(clock);
    gate.apply(settingsOf(c.settings));
    fakes::FakeSession session;
    // "Yep" is answered "Yep ", which comes back as "Yep" where trailing blanks are dropped.
    if (c.echo) gate.replied(session, u"Yep ");
    fakes::FakeUser user(c.sender.name);
    user.contactAddress = c.sender.address;
    user.failUserName = c.sender.nameFails;
    user.ownName = c.sender.ownName;
    const std::u16string text = u"Yep";
    // The text is both the trigger looked up and the message sent, so it must stay one that has a
    // built-in row; the ASSERT stops the case before a null rule is dereferenced.
    const ReplyRule* rule = replyTable().find(text);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(gate.holdBack(session, &user, *rule, text), c.expected);
}

const Sender kAnn{u"Ann", u"ann@example.org"};
const Sender kBob{u"Bob Smith", u"bob@example.org"};
const Sender kIrcNick{u"dave", u"dave"};

// Entries match whole names or addresses with case folded, so An does not match Ann. Quiet hours
// include their start and exclude their end: 22:00-07:00 is 1320 to 420, and as the end is smaller
// the span wraps, so 1320, 0 and 419 are inside, 1319 and 420 outside. In 23:00-24:00 the end is
// 1440, so 1439 is inside and 0 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, GateRuleCases,
    ::testing::Values(
        RuleCase{"NoSettingsAnswerEveryone", "", kAnn, kAt(3, 0), false, std::nullopt},
        RuleCase{"MutedByName", "mute = Ann", kAnn, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MutedByAddress", "mute = ann@example.org", kAnn, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MutedNameFoldsCase", "mute = aNN", kAnn, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MutedAddressFoldsCase", "mute = Ann@EXAMPLE.org", kAnn, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MutedLatinLettersFold", "mute = ÉLODIE", {u"élodie", u"e@x"}, kAt(12, 0), false,
                 HoldReason::Muted},
        RuleCase{"MutedCyrillicFolds", "mute = ОЛЯ", {u"Оля", u"o@x"}, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MutedIrcNick", "mute = Dave", kIrcNick, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MutedNameWithBlankInside", "mute = bob smith", kBob, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MuteListAmongOthers", "mute = Carol, ann , Eve", kAnn, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"MuteLinesAddUp", "mute = Carol\nmute = Ann", kAnn, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"SomeoneElseMuted", "mute = Carol", kAnn, kAt(12, 0), false, std::nullopt},
        RuleCase{"PartOfANameIsNoMatch", "mute = An", kAnn, kAt(12, 0), false, std::nullopt},
        RuleCase{"TheAddressesLocalPartIsNoMatch", "mute = ann@example", kAnn, kAt(12, 0), false, std::nullopt},
        RuleCase{"NameUnreadableAddressStillMatches", "mute = ann@example.org", {u"Ann", u"ann@example.org", true},
                 kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"NameUnreadableNameCannotMatch", "mute = Ann", {u"Ann", u"ann@example.org", true}, kAt(12, 0),
                 false, std::nullopt},
        RuleCase{"ListedByName", "answer-only = Ann", kAnn, kAt(12, 0), false, std::nullopt},
        RuleCase{"ListedByAddressFolded", "answer-only = Carol, ANN@example.org", kAnn, kAt(12, 0), false,
                 std::nullopt},
        RuleCase{"NotListed", "answer-only = Carol", kAnn, kAt(12, 0), false, HoldReason::NotListed},
        RuleCase{"AnswerOnlyLinesAddUp", "answer-only = Carol\nanswer-only = Ann", kAnn, kAt(12, 0), false,
                 std::nullopt},
        // A name the contact chose matches no list; its address still does.
        RuleCase{"ChosenNameNeverListed", "answer-only = Ann", {u"Ann", u"x@evil.test", false, false}, kAt(12, 0),
                 false, HoldReason::NotListed},
        RuleCase{"ChosenNameNeverMuted", "mute = Ann", {u"Ann", u"x@evil.test", false, false}, kAt(12, 0), false,
                 std::nullopt},
        RuleCase{"LocalPartNeverListed", "answer-only = ann", {u"ANN", u"ann@evil.test", false, false},
                 kAt(12, 0), false, HoldReason::NotListed},
        RuleCase{"ChosenNameListedAddress", "answer-only = X@evil.test", {u"Ann", u"x@evil.test", false, false},
                 kAt(12, 0), false, std::nullopt},
        RuleCase{"ChosenNameMutedAddress", "mute = x@evil.test\nanswer-only = Ann",
                 {u"Ann", u"x@evil.test", false, false}, kAt(12, 0), false, HoldReason::Muted},
        RuleCase{"QuietHoursStartIsInside", "quiet-hours = 22:00-07:00", kAnn, kAt(22, 0), false,
                 HoldReason::QuietHours},
        RuleCase{"QuietHoursMinuteBeforeStart", "quiet-hours = 22:00-07:00", kAnn, kAt(21, 59), false,
                 std::nullopt},
        RuleCase{"QuietHoursPastMidnight", "quiet-hours = 22:00-07:00", kAnn, kAt(0, 0), false,
                 HoldReason::QuietHours},
        RuleCase{"QuietHoursLastMinute", "quiet-hours = 22:00-07:00", kAnn, kAt(6, 59), false,
                 HoldReason::QuietHours},
        RuleCase{"QuietHoursEndIsOutside", "quiet-hours = 22:00-07:00", kAnn, kAt(7, 0), false, std::nullopt},
        RuleCase{"QuietHoursWithinADay", "quiet-hours = 12:30-13:15", kAnn, kAt(13, 0), false,
                 HoldReason::QuietHours},
        RuleCase{"QuietHoursWithinADayAfterEnd", "quiet-hours = 12:30-13:15", kAnn, kAt(13, 15), false,
                 std::nullopt},
        RuleCase{"QuietHoursToMidnight", "quiet-hours = 23:00-24:00", kAnn, kAt(23, 59), false,
                 HoldReason::QuietHours},
        RuleCase{"QuietHoursToMidnightNotAfter", "quiet-hours = 23:00-24:00", kAnn, kAt(0, 0), false,
                 std::nullopt},
        RuleCase{"QuietAllDay", "quiet-hours = 00:00-24:00", kAnn, kAt(12, 0), false, HoldReason::QuietHours},
        RuleCase{"LoopBeforeMute", "mute = Ann", kAnn, kAt(12, 0), true, HoldReason::Loop},
        RuleCase{"MutedBeforeNotListed", "mute = Ann\nanswer-only = Carol", kAnn, kAt(12, 0), false,
                 HoldReason::Muted},
        RuleCase{"MutedAndListedIsMuted", "mute = Ann\nanswer-only = Ann", kAnn, kAt(12, 0), false,
                 HoldReason::Muted},
        RuleCase{"NotListedBeforeQuietHours", "answer-only = Carol\nquiet-hours = 11:00-13:00", kAnn, kAt(12, 0),
                 false, HoldReason::NotListed},
        RuleCase{"ListedStillQuiet", "answer-only = Ann\nquiet-hours = 11:00-13:00", kAnn, kAt(12, 0), false,
                 HoldReason::QuietHours},
        RuleCase{"AllLimitsAndNoneHolds", "mute = Carol\nanswer-only = Ann\nquiet-hours = 22:00-07:00\nonce-per = 1h",
                 kAnn, kAt(12, 0), false, std::nullopt}),
    [](const ::testing::TestParamInfo<RuleCase>& row) { return std::string(row.param.name); });

// Messages from contacts at given times, each answered or held back.
struct Message {
    std::chrono::seconds at;
    std::u16string from;
    std::optional<HoldReason> expected;
    // Moves apart from the elapsed time: a case can go from 23:00 to 07:00 while only 60 seconds
    // of the period pass.
    int minuteOfDay = kAt(12, 0);
};

struct PeriodCase {
    const char* name;
    const char* settings;
    std::vector<Message> messages;
};

class OncePerCases : public ::testing::TestWithParam<PeriodCase> {};

// Sends the messages through one gate, so what an earlier one leaves behind decides the later
// ones. replied is not called: a holdBack that returns empty itself counts as an answer for the
// period, which is why a message one second later is held.
TEST_P(OncePerCases, AnswersAContactAgainOnlyOnceThePeriodHasPassed) {
    const PeriodCase& c = GetParam();
    // Declared before the gate and changed after it: the gate has to see each new time through the
    // clock it was given, so the clock has to outlive it.
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    gate.apply(settingsOf(c.settings));
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        const Message& m = c.messages[i];
        clock.elapsed = m.at;
        clock.minuteOfDay = m.minuteOfDay;
        fakes::FakeSession session;
        // The sender's text is also the conversation's key, so Ann and Bob do not share a
        // conversation. Ann and ann differ in both name and key, yet count as one contact.
        session.key = m.from;
        fakes::FakeUser user(m.from);
        const std::u16string text = u"hi";
        EXPECT_EQ(gate.holdBack(session, &user, builtIn(text), text), m.expected)
            << "message " << i << " from " << toUtf8(m.from) << " at " << m.at.count() << " s";
    }
}

// After an answer at 0 s, 10m holds at 599 s and lets through at 600 s, and that answer starts the
// next period. A held message starts none: with 30s and a hold at 20 s, the message at 30 s
// passes, where counting from the hold would keep it back until 50 s. Periods run per contact:
// with 1h Ann, answered at 0 s, is free at 3600 s, while Bob, answered at 10 s, is held at 3605 s.
INSTANTIATE_TEST_SUITE_P(
    Table, OncePerCases,
    ::testing::Values(
        PeriodCase{"ZeroAnswersEveryMessage", "once-per = 0",
                   {{seconds(0), u"Ann", std::nullopt}, {seconds(0), u"Ann", std::nullopt}}},
        PeriodCase{"HeldUntilThePeriodHasPassed", "once-per = 10m",
                   {{seconds(0), u"Ann", std::nullopt},
                    {seconds(1), u"Ann", HoldReason::OncePer},
                    {seconds(599), u"Ann", HoldReason::OncePer},
                    {seconds(600), u"Ann", std::nullopt},
                    {seconds(601), u"Ann", HoldReason::OncePer}}},
        PeriodCase{"HeldMessagesDoNotRestartThePeriod", "once-per = 30s",
                   {{seconds(0), u"Ann", std::nullopt},
                    {seconds(20), u"Ann", HoldReason::OncePer},
                    {seconds(30), u"Ann", std::nullopt}}},
        PeriodCase{"EachContactHasItsOwnPeriod", "once-per = 1h",
                   {{seconds(0), u"Ann", std::nullopt},
                    {seconds(10), u"Bob", std::nullopt},
                    {seconds(20), u"ann", HoldReason::OncePer},
                    {seconds(3600), u"Ann", std::nullopt},
                    {seconds(3605), u"Bob", HoldReason::OncePer}}},
        PeriodCase{"AMessageHeldForQuietHoursIsNoAnswer", "once-per = 1h\nquiet-hours = 22:00-07:00",
                   {{seconds(0), u"Ann", HoldReason::QuietHours, kAt(23, 0)},
                    {seconds(60), u"Ann", std::nullopt, kAt(7, 0)},
                    {seconds(120), u"Ann", HoldReason::OncePer, kAt(7, 1)}}},
        PeriodCase{"QuietHoursNamedBeforeOncePer", "once-per = 1h\nquiet-hours = 22:00-07:00",
                   {{seconds(0), u"Ann", std::nullopt, kAt(21, 0)},
                    {seconds(60), u"Ann", HoldReason::QuietHours, kAt(22, 0)}}},
        PeriodCase{"MutedContactsDoNotCount", "once-per = 1h\nmute = Bob",
                   {{seconds(0), u"Bob", HoldReason::Muted}, {seconds(1), u"Ann", std::nullopt}}}),
    [](const ::testing::TestParamInfo<PeriodCase>& row) { return std::string(row.param.name); });

// Messages to which the away message, or a built-in row, would answer.
struct AwayMessage {
    std::chrono::seconds at;
    std::u16string from;
    bool away;  // else a built-in row answers
    std::optional<HoldReason> expected;
    int minuteOfDay = kAt(12, 0);
};

struct AwayCase {
    const char* name;
    const char* settings;
    std::vector<AwayMessage> messages;
};

class AwayCases : public ::testing::TestWithParam<AwayCase> {};

TEST_P(AwayCases, TheAwayMessageGoesThroughTheGateAsEveryAnswer) {
    const AwayCase& c = GetParam();
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    gate.apply(settingsOf(c.settings));
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        const AwayMessage& m = c.messages[i];
        clock.elapsed = m.at;
        clock.minuteOfDay = m.minuteOfDay;
        fakes::FakeSession session;
        session.key = m.from;
        fakes::FakeUser user(m.from);
        // An answer that is no built-in row is offered as a GatedAnswer: its fixed text, then true
        // for the away message. As in OncePerCases, an empty result counts as the answer given
        // without a call to replied.
        const auto held = m.away ? gate.holdBack(session, &user, GatedAnswer{u"Away", true}, u"call me")
                                 : gate.holdBack(session, &user, builtIn(u"hi"), u"hi");
        EXPECT_EQ(held, m.expected) << "message " << i << " from " << toUtf8(m.from) << " at " << m.at.count()
                                    << " s";
    }
}

// Without away-once-per the period is an hour: held at 3599 s, sent at 3600 s. In CountsForOncePer
// an away message at 0 s also starts the 10 minutes of once-per, so at 60 s its own minute is over
// but the row and the away message are both still held. With no once-per, a row passes at 1 s
// while the next away message waits for its hour. A hold for quiet hours starts no period, so the
// away message goes out at 1 s and then holds the one at 2 s.
INSTANTIATE_TEST_SUITE_P(
    Table, AwayCases,
    ::testing::Values(
        AwayCase{"OncePerContactPerHourByDefault", "away-message = Away",
                 {{seconds(0), u"Ann", true, std::nullopt},
                  {seconds(1), u"Ann", true, HoldReason::OncePer},
                  {seconds(2), u"Bob", true, std::nullopt},
                  {seconds(3599), u"Ann", true, HoldReason::OncePer},
                  {seconds(3600), u"Ann", true, std::nullopt}}},
        AwayCase{"ItsOwnPeriod", "away-message = Away\naway-once-per = 10m",
                 {{seconds(0), u"Ann", true, std::nullopt},
                  {seconds(599), u"Ann", true, HoldReason::OncePer},
                  {seconds(600), u"Ann", true, std::nullopt}}},
        AwayCase{"RowsAnswerBetweenAwayMessages", "away-message = Away",
                 {{seconds(0), u"Ann", true, std::nullopt},
                  {seconds(1), u"Ann", false, std::nullopt},
                  {seconds(2), u"Ann", true, HoldReason::OncePer}}},
        AwayCase{"CountsForOncePer", "away-message = Away\nonce-per = 10m\naway-once-per = 1m",
                 {{seconds(0), u"Ann", true, std::nullopt},
                  {seconds(60), u"Ann", false, HoldReason::OncePer},
                  {seconds(60), u"Ann", true, HoldReason::OncePer},
                  {seconds(600), u"Ann", false, std::nullopt}}},
        AwayCase{"AnAnswerCountsForOncePerBeforeTheAwayMessage", "away-message = Away\nonce-per = 10m",
                 {{seconds(0), u"Ann", false, std::nullopt}, {seconds(1), u"Ann", true, HoldReason::OncePer}}},
        AwayCase{"HeldForTheMuted", "away-message = Away\nmute = Ann",
                 {{seconds(0), u"Ann", true, HoldReason::Muted}, {seconds(0), u"Bob", true, std::nullopt}}},
        AwayCase{"HeldForTheNotListed", "away-message = Away\nanswer-only = Bob",
                 {{seconds(0), u"Ann", true, HoldReason::NotListed}, {seconds(0), u"Bob", true, std::nullopt}}},
        AwayCase{"HeldInQuietHoursWithoutCounting", "away-message = Away\nquiet-hours = 22:00-07:00",
                 {{seconds(0), u"Ann", true, HoldReason::QuietHours, kAt(23, 0)},
                  {seconds(1), u"Ann", true, std::nullopt, kAt(7, 0)},
                  {seconds(2), u"Ann", true, HoldReason::OncePer, kAt(7, 0)}}}),
    [](const ::testing::TestParamInfo<AwayCase>& row) { return std::string(row.param.name); });

TEST(GateSettings, TheAwayMessageNeverAnswersQuibsOwnReplyComeBack) {
    struct Case {
        const char* replied;
        const char16_t* comesBack;
        std::optional<HoldReason> expected;
    };
    for (const Case c : {Case{"Hello ", u"hello", HoldReason::Loop}, Case{"I am away", u"I AM AWAY ", HoldReason::Loop},
                         Case{"Hello ", u"Hello there", std::nullopt}}) {
        fakes::FakeClock clock;
        AnswerGate gate(clock);
        gate.apply(settingsOf("away-message = I am away"));
        fakes::FakeSession session;
        fakes::FakeUser bob(u"Bob");
        gate.replied(session, fromUtf8(c.replied));
        EXPECT_EQ(gate.holdBack(session, &bob, GatedAnswer{u"I am away", true}, c.comesBack), c.expected)
            << c.replied;
    }
}

// The guard counts the replies that went into one conversation. The incoming ping differs from the
// reply pong, so the third message is held for the count and not as an echo.
TEST(GateSettings, ARowOfTheUsersIsSentAtMostTwiceIntoAConversationWithinTheLoopGuardsWhile) {
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    fakes::FakeSession session;
    fakes::FakeUser ann(u"Ann");
    GatedAnswer own;
    own.fixedReply = u"pong";
    own.own = true;
    // The loop guard learns of a reply through replied, so it is called here, and only when the
    // answer was let through; a held message adds nothing to the count.
    const auto answer = [&] {
        const auto held = gate.holdBack(session, &ann, own, u"ping");
        if (!held) gate.replied(session, u"pong");
        return held;
    };
    EXPECT_EQ(answer(), std::nullopt);
    EXPECT_EQ(answer(), std::nullopt);
    EXPECT_EQ(answer(), HoldReason::Loop);
    session.key = u"another conversation";
    EXPECT_EQ(answer(), std::nullopt);
    // This must be the key a FakeSession starts with. Under another key the last check would pass
    // as a fresh conversation, without showing that time frees the old one.
    session.key = u"conversation";
    // Moves on by exactly the guard's while, so the check also fixes its end: a reply that old no
    // longer counts.
    clock.elapsed += LoopGuard::kRecentFor;
    EXPECT_EQ(answer(), std::nullopt) << "the while has passed";
}

// The clock stands still throughout, so time cannot explain the last answer: it passes because
// taking the away message out of the settings drops the time kept for it.
TEST(GateSettings, AnAwayMessageTakenAwayAndGivenAgainStartsAfresh) {
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    fakes::FakeSession session;
    fakes::FakeUser ann(u"Ann");
    const GatedAnswer away{u"Away", true};
    gate.apply(settingsOf("away-message = Away"));
    EXPECT_EQ(gate.holdBack(session, &ann, away, u"call me"), std::nullopt);
    gate.apply(settingsOf("away-message = Back soon"));
    EXPECT_EQ(gate.holdBack(session, &ann, away, u"call me"), HoldReason::OncePer) << "a new text is no new period";
    // The settings without an away message have to be applied in between; going straight from one
    // text to another keeps the period running.
    gate.apply(settingsOf(""));
    gate.apply(settingsOf("away-message = Away"));
    EXPECT_EQ(gate.holdBack(session, &ann, away, u"call me"), std::nullopt);
}

// What counts is when the answer was given, not an end fixed at that moment, so a new once-per
// applies to answers already given. An answer at 0 min is within 1h at 20 min, but past 10m.
TEST(GateSettings, APeriodChangedWhileRunningCountsFromTheAnswersGiven) {
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    gate.apply(settingsOf("once-per = 1h"));
    fakes::FakeSession session;
    fakes::FakeUser ann(u"Ann");
    const std::u16string text = u"hi";
    const ReplyRule& rule = builtIn(text);
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), std::nullopt);
    clock.elapsed = std::chrono::minutes(20);
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), HoldReason::OncePer);
    gate.apply(settingsOf("once-per = 10m"));
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), std::nullopt) << "20 min ago is more than 10 min";
    // The answer just given at 20 min would hold this message under 10m; with once-per gone from
    // the settings it passes at once.
    gate.apply(settingsOf(""));
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), std::nullopt);
}

// Counts the calls for the name. Quiet hours and once-per need none, so once-per tells contacts
// apart without it; with both lists set the name is asked once and serves both.
TEST(GateSettings, TheSenderIsAskedItsNameOnlyWhenAListCouldNameIt) {
    struct Case {
        const char* settings;
        int nameCalls;
    };
    // The message has to pass in each case, so that no early hold cuts the checks short: Carol is
    // not Ann, Ann is listed, and the quiet hours must lie away from the fake clock's starting
    // time.
    for (const Case c : {Case{"", 0}, Case{"once-per = 1h\nquiet-hours = 01:00-02:00", 0}, Case{"mute = Carol", 1},
                         Case{"answer-only = Ann", 1}, Case{"mute = Carol\nanswer-only = Ann", 1}}) {
        fakes::FakeClock clock;
        AnswerGate gate(clock);
        gate.apply(settingsOf(c.settings));
        fakes::FakeSession session;
        fakes::FakeUser ann(u"Ann");
        const std::u16string text = u"hi";
        EXPECT_EQ(gate.holdBack(session, &ann, builtIn(text), text), std::nullopt) << c.settings;
        EXPECT_EQ(ann.userNameCalls, c.nameCalls) << c.settings;
    }
}

TEST(GateSettings, ForgettingOldAnswersKeepsEveryOneStillWithinItsPeriod) {
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    gate.apply(settingsOf("once-per = 1m"));
    // One conversation serves all the contacts and each is still answered, so once-per goes by the
    // user passed to holdBack and not by the session's key.
    fakes::FakeSession session;
    const std::u16string text = u"hi";
    const ReplyRule& rule = builtIn(text);
    const auto contact = [](int i) { return fakes::FakeUser(u"contact" + fromUtf8(std::to_string(i))); };
    // Each contact answered once, a second apart: older answers pass out of their period and out of memory,
    // while the one of half a minute ago still holds its contact back.
    for (int i = 0; i < 5000; ++i) {
        clock.elapsed = seconds(i);
        fakes::FakeUser user = contact(i);
        ASSERT_EQ(gate.holdBack(session, &user, rule, text), std::nullopt) << i;
        // The first 30 rounds have no contact from 30 seconds before.
        if (i < 30) continue;
        // At 100 s this is contact 70, answered at 70 s: 30 s is within the minute, so the contact
        // is held. If pruning had dropped its time, it would be answered again.
        fakes::FakeUser recent = contact(i - 30);
        ASSERT_EQ(gate.holdBack(session, &recent, rule, text), HoldReason::OncePer) << i - 30;
    }
    // Answered at 4000 s, with the clock now at 4999 s: the minute is long over, whether or not
    // the time is still kept.
    fakes::FakeUser old = contact(4000);
    EXPECT_EQ(gate.holdBack(session, &old, rule, text), std::nullopt);
    // Only about a minute's answers need be kept; the memory is checked each time it has doubled.
    EXPECT_LE(gate.answersKept(), AnswerTimes::kFirstPrune);
}

// Setting once-per to 0 clears the times. If it kept them, the answer at 0 min would still hold
// the message at 2 min under the 1h given again.
TEST(GateSettings, APeriodSwitchedOffAndOnAgainStartsAfresh) {
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    fakes::FakeSession session;
    fakes::FakeUser ann(u"Ann");
    const std::u16string text = u"hi";
    const ReplyRule& rule = builtIn(text);
    gate.apply(settingsOf("once-per = 1h"));
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), std::nullopt);
    clock.elapsed = std::chrono::minutes(1);
    gate.apply(settingsOf("once-per = 0"));
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), std::nullopt);
    clock.elapsed = std::chrono::minutes(2);
    gate.apply(settingsOf("once-per = 1h"));
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), std::nullopt)
        << "while once-per was 0 every message was answered, and none of it was kept";
    // Sent at the same moment as the one before, whose answer started the new hour.
    EXPECT_EQ(gate.holdBack(session, &ann, rule, text), HoldReason::OncePer);
}

// For a minute: the memory is first pruned at 1024 answers and drops to 60, then takes 964 more to
// reach each next pruning, at the 1988th, 2952nd, 3916th and 4880th answer; the last 120 bring it
// to 180. The threshold stays 1024, though twice 60 is just 120. For two hours: nothing is older
// than the period, so the threshold doubles from 1024 to 2048, 4096 and 8192, and all 5000 stay.
TEST(AnswerTimes, ForgetsAnswersPastTheirPeriodAsTheMemoryDoubles) {
    struct Case {
        const char* name;
        std::chrono::seconds period;
        std::size_t kept;     // after 5000 contacts answered a second apart
        std::size_t pruneAt;  // when the next forgetting comes
    };
    // A minute: each forgetting keeps the last minute's 60; the last one came with the 4880th answer.
    for (const Case c : {Case{"AMinute: all but the last minute's forgotten", seconds(60), 60 + 120, 1024},
                         Case{"TwoHours: nothing to forget, so the check comes at twice as many", seconds(7200), 5000,
                              8192}}) {
        AnswerTimes times;
        const AnswerTimes::Clock::time_point start{std::chrono::hours(1000)};
        for (int i = 0; i < 5000; ++i)
            times.answered(u"contact" + fromUtf8(std::to_string(i)), start + seconds(i), c.period);
        EXPECT_EQ(times.size(), c.kept) << c.name;
        EXPECT_EQ(times.pruneAt(), c.pruneAt) << c.name;
        // The latest answer is one second old here, so it has to be remembered under either
        // period.
        EXPECT_TRUE(times.within(u"contact4999", start + seconds(5000), c.period)) << c.name;
    }
}

// Listed in the order in which holdBack names them when several apply. The last two are spelled as
// their keys in the settings.
TEST(GateSettings, ReasonsAreNamedForTheConsole) {
    EXPECT_EQ(holdReasonName(HoldReason::Loop), "loop");
    EXPECT_EQ(holdReasonName(HoldReason::Muted), "muted");
    EXPECT_EQ(holdReasonName(HoldReason::NotListed), "not-listed");
    EXPECT_EQ(holdReasonName(HoldReason::QuietHours), "quiet-hours");
    EXPECT_EQ(holdReasonName(HoldReason::OncePer), "once-per");
}

}  // namespace
}  // namespace quib
