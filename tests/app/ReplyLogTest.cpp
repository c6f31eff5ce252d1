#include <gtest/gtest.h>

// GCC 12 at -O3 warns that `"+" + std::to_string(index)` makes memcpy copy
// overlapping ranges of some 2^63 bytes: a known false positive of its
// -Wrestrict on std::string's operator+, not a fault of this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <string>
#include <vector>

#include "app/ReplyLog.h"

namespace quib {
namespace {

class Recorder final : public ReplyLog::Observer {
public:
    void lineAppended(std::size_t index) override { events.push_back("+" + std::to_string(index)); }
    void cleared() override { events.push_back("clear"); }
    std::vector<std::string> events;
};

TEST(ReplyLog, KeepsLinesInOrderIncludingEmptyOnesAndClearsAtOnce) {
    ReplyLog log;
    Recorder recorder;
    log.setObserver(&recorder);
    log.append(u"Ann: Hello");
    log.append(u"");
    log.append(u"Bob: ");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.line(0), u"Ann: Hello");
    EXPECT_EQ(log.line(1), u"");
    EXPECT_EQ(log.line(2), u"Bob: ");
    log.clear();
    EXPECT_TRUE(log.empty());
    log.append(u"again");
    EXPECT_EQ(log.line(0), u"again");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"+0", "+1", "+2", "clear", "+0"}));
}

TEST(ReplyLog, LinesReadBackWhereverTheStorageRunsOut) {
    const std::size_t chunk = ReplyLog::kChunkUnits;
    // Lengths that end a chunk exactly, overflow one, start a fresh one empty, or need one of their own.
    const std::vector<std::size_t> lengths = {chunk - 3, 3, 0, 1, chunk, 0, chunk + 5, 2, chunk - 1, 7, 0};
    ReplyLog log;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        log.append(std::u16string(lengths[i], static_cast<char16_t>(u'a' + i)));
    ASSERT_EQ(log.size(), lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(log.line(i), std::u16string(lengths[i], static_cast<char16_t>(u'a' + i))) << "line " << i;
}

}  // namespace
}  // namespace quib
