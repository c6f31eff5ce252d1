// Mute and unmute in the console: how each input mode reads them, and what
// the session does with them and with the settings file.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "common/Utf.h"
#include "console/JsonInput.h"
#include "console/PlainText.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/fakes/TempFolder.h"

namespace quib::console {
namespace {

using testing::Event;
using testing::Events;

// What a line was read as: "mute NAME", "unmute NAME", "error MESSAGE" or "other".
std::string readAs(const Command& command) {
    // Flattens the variant to a string so that a table can hold any outcome. Everything but a
    // mute, an unmute or an error ends as "other", so such a case shows only that the line was
    // none of these.
    if (const auto* mute = std::get_if<Mute>(&command)) return "mute " + toUtf8(mute->contact);
    if (const auto* unmute = std::get_if<Unmute>(&command)) return "unmute " + toUtf8(unmute->contact);
    if (const auto* error = std::get_if<NotUnderstood>(&command)) return "error " + error->message;
    return "other";
}

struct LineCase {
    std::string line;
    std::string readAs;
};

TEST(MuteCommands, JsonLinesNameTheContact) {
    // "contact" may come before "command", so whether it is allowed is known only once the whole
    // object is seen, yet its fault still counts at its own place: {"contact":"x","from":1}
    // complains of "contact", and with the two swapped the type of "from" comes first. Command
    // names are case-sensitive, so beside "Mute" the contact is an unknown field.
    const std::vector<LineCase> cases = {
        {R"({"command":"mute","contact":"Ann"})", "mute Ann"},
        {R"({"contact":"ann@example.org","command":"unmute"})", "unmute ann@example.org"},
        {R"({"command":"mute","contact":"Zo\u00eb Smith"})", "mute Zoë Smith"},
        {R"({"command":"mute"})", "error missing field \"contact\""},
        {R"({"command":"unmute","contact":""})", "error \"contact\" must name a contact"},
        {R"({"command":"mute","contact":7})", "error field \"contact\" must be a string"},
        {R"({"command":"mute","contact":"a","contact":"b"})", "error field \"contact\" given twice"},
        {R"({"command":"mute","contact":"Ann","from":"Bob"})",
         "error \"mute\" takes no other field than \"contact\""},
        {R"({"command":"Mute","contact":"Ann"})", "error unknown field \"contact\""},
        // Beside anything but mute and unmute "contact" is as unknown as ever, and the first fault wins.
        {R"({"command":"restore","contact":"Ann"})", "error unknown field \"contact\""},
        {R"({"from":"Ann","text":"hi","contact":"Bob"})", "error unknown field \"contact\""},
        {R"({"contact":"x","from":1})", "error unknown field \"contact\""},
        {R"({"from":1,"contact":"x"})", "error field \"from\" must be a string"},
        {R"({"command":"mute","x":1,"contact":"Ann"})", "error unknown field \"x\""},
    };
    for (const LineCase& c : cases) EXPECT_EQ(readAs(parseJsonLine(c.line)), c.readAs) << c.line;
}

TEST(MuteCommands, PlainLinesNameTheContactAfterTheCommand) {
    // The command word runs to the first blank, which makes /muteAnn an unknown command. Blanks
    // around the name are dropped and those inside it kept, and a name of blanks alone counts as
    // none.
    const std::vector<LineCase> cases = {
        {"/mute Ann", "mute Ann"},
        {"/unmute   Ann Smith  ", "unmute Ann Smith"},
        {"/mute", "error /mute needs a contact's name"},
        {"/unmute   ", "error /unmute needs a contact's name"},
        {"//mute Ann", "other"},
        {"/muteAnn", "error unknown command /muteAnn (/help lists them)"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(readAs(parsePlainLine(c.line, u"Ann")), c.readAs) << c.line;
}

// These builders give whole events, so a comparison also fails on a field that is missing or one
// too many.
Event skipped(const std::u16string& from, const char* reason) {
    return {{"event", "skipped"}, {"from", toUtf8(from)}, {"reason", reason}};
}
Event muted(const char* contact, bool on) { return {{"event", on ? "muted" : "unmuted"}, {"contact", contact}}; }
Event error(const std::string& message) { return {{"event", "error"}, {"message", message}}; }

// The session starts without a settings file; a test that wants one writes it, or points file
// elsewhere, before it calls useSettings.
class MuteSession : public ::testing::Test {
protected:
    // Declared before file, whose initialiser needs the folder's path.
    fakes::TempFolder folder;
    std::filesystem::path file = folder.path() / "quib.conf";
    std::vector<std::string> problems;
    // Declared last and so destroyed first, while problems, which the session's callback writes
    // to, still exists.
    std::unique_ptr<testing::Console> console = testing::Console::started();

    void useSettings() {
        // Reports are appended, so problems gathers them all over the whole test.
        console->session().useSettings({file, true}, [this](const std::vector<std::string>& lines) {
            problems.insert(problems.end(), lines.begin(), lines.end());
        });
    }
};

TEST_F(MuteSession, AMutedContactIsHeldBackUntilUnmutedAndTheFileKeepsTheRest) {
    fakes::writeFile(file, "# mine\nonce-per = 0\n");
    useSettings();
    (void)console->line(R"({"command":"mute","contact":"bob"})");
    // take gives the events since the last take, so each comparison covers just the step before
    // it.
    EXPECT_EQ(console->take(), (Events{muted("bob", true)}));
    // The mute is added as a line of its own, and the comment and the other setting stay as they
    // were.
    EXPECT_EQ(fakes::readFile(file), "# mine\nonce-per = 0\nmute = bob\n");
    (void)console->send(u"Bob", u"hi");
    // Muted as "bob" and held back as "Bob": names match whatever their case.
    EXPECT_EQ(console->take(), (Events{skipped(u"Bob", "muted")}));
    (void)console->send(u"Ann", u"hi");
    EXPECT_EQ(testing::kinds(console->take()), (std::vector<std::string>{"sent", "log", "mood"}));

    (void)console->line(R"({"command":"unmute","contact":"BOB"})");
    // The event repeats the name as this command spelt it, not as the file had it.
    EXPECT_EQ(console->take(), (Events{muted("BOB", false)}));
    // With its last name gone the whole mute line goes, which leaves the file as it was at the
    // start.
    EXPECT_EQ(fakes::readFile(file), "# mine\nonce-per = 0\n");
    (void)console->send(u"Bob", u"hi");
    EXPECT_EQ(testing::kinds(console->take()), (std::vector<std::string>{"sent", "log", "mood"}));
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(MuteSession, WithoutASettingsFileAMuteIsAnErrorAndChangesNothing) {
    (void)console->line(R"({"command":"mute","contact":"Ann"})");
    // Only the kind of event is checked, so the error's wording is free to change. The message
    // from Ann then shows that the refused mute was not kept in memory either.
    const Events events = console->take();
    ASSERT_EQ(testing::kinds(events), (std::vector<std::string>{"error"}));
    (void)console->send(u"Ann", u"hi");
    EXPECT_EQ(testing::kinds(console->take()), (std::vector<std::string>{"sent", "log", "mood"}));
}

TEST_F(MuteSession, AMuteThatCannotBeSavedSaysSoAndStillApplies) {
    // "blocked" is an ordinary file, so no path below it can be created, whatever rights the test
    // runs with.
    fakes::writeFile(folder.path() / "blocked", "");
    file = folder.path() / "blocked" / "quib.conf";
    useSettings();
    problems.clear();
    (void)console->line(R"({"command":"mute","contact":"Ann"})");
    const Events events = console->take();
    // The failure is reported before the mute is confirmed.
    ASSERT_EQ(testing::kinds(events), (std::vector<std::string>{"error", "muted"}));
    // Only the start is compared, up to the path and its colon; the reason after it is left open.
    EXPECT_TRUE(events[0].at("message").get<std::string>().starts_with("could not save the settings: " +
                                                                         file.string() + ": "))
        << events[0];
    (void)console->send(u"Ann", u"hi");
    EXPECT_EQ(console->take(), (Events{skipped(u"Ann", "muted")}));
}

TEST_F(MuteSession, ANameTheFileCannotHoldIsRefused) {
    useSettings();
    (void)console->line(R"({"command":"mute","contact":"Smith, Ann"})");
    // Commas separate the names in a settings list, so "Smith, Ann" would be read back as two
    // contacts. The lone error event shows that the mute was not applied for the session either.
    EXPECT_EQ(console->take(), (Events{error("a name with a comma cannot be kept in the settings file")}));
    (void)console->line(R"({"command":"mute","contact":"A\u0000"})");
    EXPECT_EQ(console->take(), (Events{error("a name with a control character cannot be kept in the settings file")}));
    // Neither refused name, nor useSettings before them, may have created the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MuteSession, EachReasonIsSkippedUnderItsName) {
    // The reasons have an order. Muted is on both lists and is skipped as muted; Stranger fails
    // the list even though quiet hours apply as well; Ann passes both and is stopped by the quiet
    // hours. These span the whole day, so the result does not depend on when the test runs.
    fakes::writeFile(file,
                     "mute = Muted\nanswer-only = Muted, Ann, Late\nonce-per = 1h\nquiet-hours = 00:00-24:00\n");
    useSettings();
    (void)console->send(u"Muted", u"hi");
    (void)console->send(u"Stranger", u"hi");
    (void)console->send(u"Ann", u"hi");
    EXPECT_EQ(console->take(), (Events{skipped(u"Muted", "muted"), skipped(u"Stranger", "not-listed"),
                                       skipped(u"Ann", "quiet-hours")}));
    fakes::writeFile(file, "answer-only = Ann\nonce-per = 1h\n");
    // The new file lifts the quiet hours, and this call is what makes the session take it up.
    console->session().settingsMayHaveChanged();
    (void)console->send(u"Ann", u"hi");
    (void)console->send(u"Ann", u"hi");
    const Events events = console->take();
    // The first message is answered and the second falls within the hour. Ann's earlier message,
    // skipped for quiet hours, did not use up her one answer, or the first would be skipped as
    // well.
    EXPECT_EQ(testing::kinds(events), (std::vector<std::string>{"sent", "log", "mood", "skipped"}));
    EXPECT_EQ(events.back(), skipped(u"Ann", "once-per"));
    // Texts no rule answers stay silent whatever the settings.
    (void)console->send(u"Ann", u"no rule answers this");
    // Ann is still within her hour, so a "skipped" event would appear here if the limit were
    // reported before a rule was looked for.
    EXPECT_EQ(console->take(), Events{});
}

}  // namespace
}  // namespace quib::console
