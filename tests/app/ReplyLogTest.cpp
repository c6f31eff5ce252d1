#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quib
