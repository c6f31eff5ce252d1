// The memory libstrophe's context allocates with, for one connection.
//
// Every block is overwritten when it is freed: libstrophe keeps copies of the
// password, and of what it sent and received, which are not left behind in
// freed memory. The blocks taken while the connection runs are counted, since
// those hold what the server sent: the stanza being read grows there, element
// by element, before any handler sees it.
//
// libstrophe grows an element's text as it arrives by exactly the piece that
// came, and appends each piece by reading the text from its start (strncat),
// so a long text costs time in the square of its length (a body of 60 MB took
// nearly four times as long as one of 30 MB, seconds each). Here a block that
// grows is given room in doubling steps, and a growth is refused once the
// block would pass a size, or once the appends to it would have read more than
// a budget (a text in very many pieces: the XML parser hands on each run of
// line breaks and each character reference as a piece of its own). libstrophe
// then gives up the text so far and begins it again with the next piece; from
// the first refusal until the stanza is through (done() from the connection),
// no block made meanwhile may grow, so each piece after costs only itself and
// reading stays linear in the stanza's size. The connection sees the refusals
// in their count and drops the stanza. What Quib itself has libstrophe do
// meanwhile (a stanza sent, inside an OwnWork) is never refused.
#pragma once

#include <strophe.h>

#include <cstddef>
#include <cstdint>

#include "messenger/xmpp/XmppConnection.h"

namespace quib::xmpp {

// An element's text, or a stanza as libstrophe writes it out for its log, may grow to this.
inline constexpr std::size_t kLargestGrowth = kLongestStanzaText;
// Bytes the appends to one block may read, a few tens of milliseconds: a text
// of 1 MiB in the 4 KiB pieces libstrophe reads reads 128 MiB; one of lines of
// 100 bytes is given up at about 330 KiB.
inline constexpr std::uint64_t kAppendBudget = std::uint64_t{1} << 30;

class StropheMemory {
public:
    explicit StropheMemory(std::size_t largestGrowth = kLargestGrowth, std::uint64_t appendBudget = kAppendBudget);
    StropheMemory(const StropheMemory&) = delete;
    StropheMemory& operator=(const StropheMemory&) = delete;

    // For xmpp_ctx_new; valid while this lives.
    const xmpp_mem_t* table() const { return &table_; }
    // Around each run of the connection: what is taken in between counts as the server's.
    void running(bool on) { running_ = on; }
    // The bytes held now in blocks taken while running.
    std::size_t heldFromRuns() const { return heldFromRuns_; }
    // How often runs have asked for memory, a block or more room in one: a run that read anything asked.
    std::size_t takenInRuns() const { return takenInRuns_; }
    // Growths refused for going past the bound.
    std::uint64_t refusals() const { return refusals_; }
    // Bytes that growing blocks may have had to move: the work of growing.
    std::uint64_t moved() const { return moved_; }
    // Bytes the appends after each growth read (the block's text so far): the work of appending.
    std::uint64_t appendsRead() const { return appendsRead_; }
    // The stanza that met a refusal is through: blocks may grow again.
    void done() { ++generation_, refusing_ = false; }

    // While one lives, Quib's own work (a stanza sent) is never refused.
    class OwnWork {
    public:
        explicit OwnWork(StropheMemory& memory) : memory_(memory) { ++memory_.ownWork_; }
        ~OwnWork() { --memory_.ownWork_; }
        OwnWork(const OwnWork&) = delete;
        OwnWork& operator=(const OwnWork&) = delete;

    private:
        StropheMemory& memory_;
    };

    void* allocate(std::size_t size);
    void release(void* block);
    // As realloc(); null, with the block left as it was, past the bound.
    void* grow(void* block, std::size_t size);

private:
    std::size_t largest_;
    std::uint64_t budget_;
    std::uint64_t refusals_ = 0;
    std::uint64_t moved_ = 0;
    std::uint64_t appendsRead_ = 0;
    bool refusing_ = false;           // since a refusal, in the stanza that met it
    std::uint32_t generation_ = 0;    // counts the stanzas that met one
    int ownWork_ = 0;
    bool running_ = false;
    std::size_t heldFromRuns_ = 0;
    std::size_t takenInRuns_ = 0;
    xmpp_mem_t table_;
};

}  // namespace quib::xmpp
