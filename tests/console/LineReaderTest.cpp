// The console's line reader on a pipe, with a small limit so that lines too
// long are easy to write: they take their place among the others, are never
// held, and the lines around them come through whole.
#include "console/LineReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace quib::console {
namespace {

constexpr std::size_t kLimit = 8;
const std::string kTooLong = "<too long>";

// Writes the pieces one read at a time (each a separate write the reader sees
// alone), then ends the input, and gives every line the reader handed on.
std::vector<std::string> linesOf(const std::vector<std::string>& pieces) {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) return {"pipe failed"};
    LineReader reader(ends[0], kLimit);
    std::vector<std::string> lines;
    const auto take = [&] {
        while (const auto line = reader.next()) lines.push_back(line->tooLong ? kTooLong : std::string(line->text));
    };
    for (const std::string& piece : pieces) {
        if (write(ends[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return {"write failed"};
        EXPECT_TRUE(reader.read());
        take();
    }
    close(ends[1]);
    EXPECT_FALSE(reader.read());
    take();
    EXPECT_TRUE(reader.done());
    EXPECT_EQ(reader.failure(), 0);
    close(ends[0]);
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LinesTooLongTakeTheirPlaceAmongTheOthers) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"lines at the limit", {"12345678\n\n1\n"}, {"12345678", "", "1"}},
        {"a last line without a break", {"a\nb"}, {"a", "b"}},
        {"one over the limit in one piece", {"a\n123456789\nb\n"}, {"a", kTooLong, "b"}},
        {"a long line across pieces", {"a\n1234", "5678", "9abc", "def\nb\n"}, {"a", kTooLong, "b"}},
        {"its end in the next piece's start", {"123456789", "\nb\n"}, {kTooLong, "b"}},
        {"two long lines in a row", {"123456789", "x\n123456789", "y\nz\n"}, {kTooLong, kTooLong, "z"}},
        {"a long last line without a break", {"a\n123456789", "0"}, {"a", kTooLong}},
        {"a line break alone after a long one", {"123456789", "\n", "\n"}, {kTooLong, ""}},
        {"CR is part of the line", {"a\r\n"}, {"a\r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.pieces), c.lines) << c.name;
}

TEST(LineReader, ALineFarOverTheLimitGivesNothingUntilItEndsThenOneStandIn) {
    std::array<int, 2> ends{};
    ASSERT_EQ(pipe(ends.data()), 0);
    LineReader reader(ends[0], 1024);
    const std::string block(4096, 'x');
    // Far more than the limit, in blocks the pipe holds: the reader keeps none of it.
    for (int n = 0; n < 100; ++n) {
        ASSERT_EQ(write(ends[1], block.data(), block.size()), static_cast<ssize_t>(block.size()));
        ASSERT_TRUE(reader.read());
        EXPECT_FALSE(reader.next().has_value());
        EXPECT_FALSE(reader.lineWaiting());
    }
    ASSERT_EQ(write(ends[1], "\nok\n", 4), 4);
    ASSERT_TRUE(reader.read());
    const auto skipped = reader.next();
    ASSERT_TRUE(skipped.has_value());
    EXPECT_TRUE(skipped->tooLong);
    const auto ok = reader.next();
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->text, "ok");
    close(ends[0]);
    close(ends[1]);
}

TEST(LineReader, AFailedReadEndsTheInputAndSaysWhy) {
    const int directory = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    LineReader reader(directory);
    EXPECT_FALSE(reader.read());
    EXPECT_TRUE(reader.done());
    EXPECT_EQ(reader.failure(), EISDIR);
    close(directory);
}

}  // namespace
}  // namespace quib::console
