// The memory libstrophe works in, for one connection's context: every block
// is overwritten when it is freed (libstrophe keeps copies of the password,
// and of what it sent and received, which are not left behind in freed
// memory), and the blocks taken while the connection runs are counted, since
// those hold what the server sent: the stanza being read grows there, element
// by element, before any handler sees it.
#pragma once

#include <strophe.h>

#include <cstddef>

namespace quib::xmpp {

class StropheMemory {
public:
    StropheMemory();
    StropheMemory(const StropheMemory&) = delete;
    StropheMemory& operator=(const StropheMemory&) = delete;

    // For xmpp_ctx_new(); lives as long as this.
    xmpp_mem_t* suite() { return &suite_; }

    // Around each run of the connection: what is taken in between counts as the server's.
    void running(bool on) { running_ = on; }
    // The bytes held now in blocks taken while running.
    std::size_t heldFromRuns() const { return heldFromRuns_; }
    // How many blocks runs have taken so far: a run that read anything took some.
    std::size_t takenInRuns() const { return takenInRuns_; }

private:
    static void* allocate(std::size_t size, void* self);
    static void release(void* block, void* self);
    static void* resize(void* block, std::size_t size, void* self);

    xmpp_mem_t suite_{};
    bool running_ = false;
    std::size_t heldFromRuns_ = 0;
    std::size_t takenInRuns_ = 0;
};

}  // namespace quib::xmpp
