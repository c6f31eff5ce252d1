#include "console/Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace quib::console {
namespace {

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

TEST(ConsoleOptionsTest, WrongArgumentsAreRefusedByName) {
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
        {{"--jsno"}, "--jsno"},
        {{"json"}, "json"},
        {{"--fail"}, "--fail"},
        {{"--fail", "create"}, "create"},
        {{"--fail", "SendText"}, "SendText"},
        {{"--nickname"}, "--nickname"},
        {{"--contact", ""}, "--contact"},
        {{"--json", "--contact"}, "--contact"},
    };
    for (const auto& [arguments, named] : cases) {
        const auto options = parse(arguments);
        ASSERT_FALSE(options.ok()) << named;
        EXPECT_NE(options.error().find(named), std::string::npos) << options.error();
    }
}

}  // namespace
}  // namespace quib::console
