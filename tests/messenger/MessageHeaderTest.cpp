/*
 * Pins the message header character for character by cutting it at each CR LF and comparing the
 * pieces with the expected lines.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "messenger/MessageHeader.h"

namespace quib {
namespace {

TEST(MessageHeader, IsTheFourHeaderLinesEachEndedByCrLfThenABlankLine) {
    // The lines hold 17 + 39 + 67 + 38 = 161 characters, and five CR LF pairs add 10.
    EXPECT_EQ(MessageHeader.size(), 171u);
    std::vector<std::u16string_view> lines;
    std::u16string_view rest = MessageHeader;
    for (auto end = rest.find(u"\r\n"); end != std::u16string_view::npos; end = rest.find(u"\r\n")) {
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 2);
    }
    EXPECT_TRUE(rest.empty()) << "nothing follows the last CR LF";
    const std::vector<std::u16string_view> expected = {
        u"MIME-Version: 1.0",
        u"Content-Type: text/plain; charset=UTF-8",
        u"X-MMS-IM-Format: FN=Comic%20Sans%20MS; EF=B; CO=45C2FC; CS=0; PF=42",
        u"TypingUser: Quib - Messenger Assistant",
        u"",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace quib
