// libstrophe reading a stanza with Quib's memory: a long text is read at a
// cost linear in the stanza's size, counted in the bytes its growths move and
// its appends read, and a text past the bounds is given up and said by the
// count of refusals, while one within them is kept whole.
#include "messenger/xmpp/StropheMemory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "messenger/xmpp/StropheStanza.h"

namespace quib::xmpp {
namespace {

struct Read {
    std::size_t bodySize = 0;
    std::uint64_t refusals = 0;
    std::uint64_t moved = 0;
    std::uint64_t appendsRead = 0;
};

// A message whose body is `lines` lines of `line` bytes each, the last byte a line break.
std::string message(std::size_t lines, std::size_t line) {
    std::string wire = "<message from='ann@example.org/x' type='chat'><body>";
    std::string one(line - 1, 'a');
    one += '\n';
    wire.reserve(wire.size() + lines * line + 32);
    for (std::size_t i = 0; i < lines; ++i) wire += one;
    return wire + "</body></message>";
}

class Reader {
public:
    Reader() {
        xmpp_initialize();
        context_ = xmpp_ctx_new(memory_.table(), nullptr);
    }
    ~Reader() { xmpp_ctx_free(context_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads one stanza as the connection does, and tells the memory it is through.
    Read read(const std::string& wire) {
        const Read before{0, memory_.refusals(), memory_.moved(), memory_.appendsRead()};
        Read read;
        if (xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context_, wire.c_str())) {
            const std::optional<XmlElement> element = fromStanza(stanza);
            if (const XmlElement* body = element ? element->child("body") : nullptr) read.bodySize = body->text.size();
            xmpp_stanza_release(stanza);
        }
        memory_.done();
        read.refusals = memory_.refusals() - before.refusals;
        read.moved = memory_.moved() - before.moved;
        read.appendsRead = memory_.appendsRead() - before.appendsRead;
        return read;
    }

private:
    StropheMemory memory_;
    xmpp_ctx_t* context_ = nullptr;
};

TEST(StropheMemory, ALongTextCostsWorkLinearInItsSizeAndPastTheBoundsIsGivenUp) {
    constexpr std::size_t kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        std::size_t lines;
        std::size_t line;
        bool whole;
    };
    const Case cases[] = {
        {"1 MiB in lines of 4 KiB", kMiB / 4096, 4096, true},
        {"8 MiB in lines of 4 KiB", 8 * kMiB / 4096, 4096, false},
        {"32 MiB in lines of 4 KiB", 32 * kMiB / 4096, 4096, false},
        {"64 KiB of line breaks alone", 64 * 1024, 1, true},
        {"1 MiB of line breaks alone", kMiB, 1, false},
        {"8 MiB of line breaks alone", 8 * kMiB, 1, false},
    };
    Reader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = reader.read(message(c.lines, c.line));
        if (c.whole) {
            EXPECT_EQ(read.bodySize, c.lines * c.line);
            EXPECT_EQ(read.refusals, 0U);
        } else {
            EXPECT_GT(read.refusals, 0U) << "the text is given up";
            EXPECT_LT(read.bodySize, c.lines * c.line);
        }
        // The work on the text stays within the bounds, however long it is.
        EXPECT_LE(read.bodySize, kLargestGrowth);
        EXPECT_LE(read.moved, 2 * kLargestGrowth);
        EXPECT_LE(read.appendsRead, kAppendBudget + 2 * kLargestGrowth);
    }
    // Once a stanza given up is through, the next is read whole.
    const Read after = reader.read(message(16, 4096));
    EXPECT_EQ(after.bodySize, 16U * 4096U);
    EXPECT_EQ(after.refusals, 0U);
}

TEST(StropheMemory, AGrowthRefusedLeavesTheBlockAsItWasAndABlockMadeAtOnceIsNotBounded) {
    StropheMemory memory(100, 1000);
    char* block = static_cast<char*>(memory.grow(nullptr, 10));
    ASSERT_NE(block, nullptr);
    std::copy_n("123456789", 10, block);
    EXPECT_EQ(memory.grow(block, 101), nullptr);
    EXPECT_EQ(memory.refusals(), 1U);
    EXPECT_STREQ(block, "123456789");
    block = static_cast<char*>(memory.grow(block, 100));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "123456789");
    void* big = memory.allocate(1000);
    EXPECT_NE(big, nullptr);
    memory.release(big);
    // Quib's own work grows past the bound.
    {
        StropheMemory::OwnWork own(memory);
        block = static_cast<char*>(memory.grow(block, 200));
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block, "123456789");
    }
    memory.release(block);
    EXPECT_EQ(memory.refusals(), 1U);
}

TEST(StropheMemory, SinceARefusalNoBlockMadeMeanwhileGrowsUntilTheStanzaIsThrough) {
    StropheMemory memory(100, 1000);
    void* before = memory.allocate(10);
    void* large = memory.allocate(10);
    EXPECT_EQ(memory.grow(large, 101), nullptr) << "past the bound";
    memory.release(large);
    void* meanwhile = memory.allocate(10);
    EXPECT_EQ(memory.grow(meanwhile, 11), nullptr) << "made since the refusal";
    before = memory.grow(before, 11);
    EXPECT_NE(before, nullptr) << "made before it";
    memory.done();
    meanwhile = memory.grow(meanwhile, 12);
    EXPECT_NE(meanwhile, nullptr) << "the stanza is through";
    EXPECT_EQ(memory.refusals(), 2U);
    memory.release(before);
    memory.release(meanwhile);
}

}  // namespace
}  // namespace quib::xmpp
