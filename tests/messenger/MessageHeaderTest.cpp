#include <gtest/gtest.h>

#include "messenger/MessageHeader.h"
#include "messenger/MessengerClient.h"

namespace quib {
namespace {

TEST(MessageHeader, IsTheFourHeaderLinesAndABlankLine) {
    EXPECT_EQ(MessageHeader.size(), 171u);
    EXPECT_TRUE(MessageHeader.starts_with(u"MIME-Version: 1.0\r\n"));
    EXPECT_TRUE(MessageHeader.ends_with(u"TypingUser: Quib - Messenger Assistant\r\n\r\n"));
}

TEST(StatusCode, AwayAndOnlineCarryTheClientsCodes) {
    EXPECT_EQ(static_cast<int>(StatusCode::Away), 34);
    EXPECT_EQ(static_cast<int>(StatusCode::Online), 2);
}

}  // namespace
}  // namespace quib
