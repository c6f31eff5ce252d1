/*
 * Turns lists of command-line words into console options and checks what comes back: the chosen
 * settings, or an error that names the offending word. The tests for accepted input assert ok()
 * before reading value(), and the test for refused input asserts the opposite before reading
 * error(). The tests share no state, so their order does not matter.
 */
#include "console/Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace quib::console {
namespace {

// The views point into the caller's text, here string literals that outlive the parsing; the list
// itself lives only until this returns.
Result<ConsoleOptions> parse(std::vector<std::string_view> arguments) { return parseArguments(arguments); }

TEST(ConsoleOptionsTest, DefaultsAreMeAnnAndAnOpenConversation) {
    const auto options = parse({});
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options.value().mode, InputMode::Plain);
    EXPECT_EQ(options.value().builtin.nickname, u"Me");
    EXPECT_EQ(options.value().builtin.contact, u"Ann");
    EXPECT_TRUE(options.value().builtin.conversationOpen);
    EXPECT_TRUE(options.value().builtin.failing.empty());
}

TEST(ConsoleOptionsTest, EveryOptionIsTaken) {
    // The bytes C3 AB are UTF-8 for one letter, so the nickname must come out as the single UTF-16
    // unit 00EB. A repeated --fail adds to the list in the order given instead of replacing it.
    const auto options = parse({"--json", "--nickname", "Zo\xC3\xAB", "--contact", "Bob", "--no-conversation", "--fail",
                                "sendText", "--fail", "userName"});
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(options.value().mode, InputMode::Json);
    EXPECT_EQ(options.value().builtin.nickname, u"Zo\u00eb");
    EXPECT_EQ(options.value().builtin.contact, u"Bob");
    EXPECT_FALSE(options.value().builtin.conversationOpen);
    EXPECT_EQ(options.value().builtin.failing,
              (std::vector<local::Operation>{local::Operation::SendText, local::Operation::UserName}));
}

TEST(ConsoleOptionsTest, AValueMayFollowAnEqualsSign) {
    // The later --nickname replaces the earlier one, so the value with a second equals sign only
    // has to be accepted. An empty nickname is allowed, unlike an empty contact.
    const auto options = parse({"--messenger=builtin", "--nickname=Zo=e", "--contact", "Bob", "--fail=sendText",
                                "--nickname="});
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(options.value().messenger, MessengerChoice::Builtin);
    EXPECT_EQ(options.value().builtin.nickname, u"");
    EXPECT_EQ(options.value().builtin.contact, u"Bob");
    EXPECT_EQ(options.value().builtin.failing, (std::vector<local::Operation>{local::Operation::SendText}));
    for (const auto& [spaced, joined] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"purple", "--messenger=purple"}, {"auto", "--messenger=auto"}, {"builtin", "--messenger=builtin"}}) {
        const auto apart = parse({"--messenger", spaced});
        const auto together = parse({joined});
        ASSERT_TRUE(apart.ok() && together.ok()) << joined;
        EXPECT_EQ(apart.value().messenger, together.value().messenger) << joined;
    }
}

TEST(ConsoleOptionsTest, WrongArgumentsAreRefusedByName) {
    // Each case pairs the arguments with text the error must contain, from a bare name to nearly
    // the whole message. The view with a NUL needs its explicit length, 3 + 1 + 3 = 7, because a
    // literal alone would end at "Ann".
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
        {{"--jsno"}, "--jsno"},
        {{"json"}, "json"},
        {{"--fail"}, "--fail"},
        {{"--fail", "create"}, "create"},
        {{"--fail", "SendText"}, "SendText"},
        {{"--nickname"}, "--nickname"},
        {{"--contact", ""}, "--contact"},
        {{"--json", "--contact"}, "--contact"},
        {{"--contact="}, "--contact needs a name"},
        // No command line carries a NUL byte, but the name's rule is the console's one rule.
        {{"--contact", std::string_view("Ann\0Bob", 7)}, "--contact needs a name without a NUL character"},
        {{"--json=1"}, "--json takes no value"},
        {{"--messenger=nope"}, "--messenger needs builtin, purple, xmpp or auto"},
        {{"--messenger"}, "--messenger needs builtin, purple, xmpp or auto"},
        {{"--messenger", "--json"}, "--messenger needs"},
        {{"-json"}, "-json"},
    };
    for (const auto& [arguments, named] : cases) {
        const auto options = parse(arguments);
        ASSERT_FALSE(options.ok()) << named;
        EXPECT_NE(options.error().find(named), std::string::npos) << options.error();
    }
}

}  // namespace
}  // namespace quib::console
