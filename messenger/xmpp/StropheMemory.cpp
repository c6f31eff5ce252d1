#include "messenger/xmpp/StropheMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quib::xmpp {

namespace {

// Before each block: the room it has, keeping the block aligned as malloc's are.
struct alignas(std::max_align_t) Header {
    std::size_t room;
    std::size_t asked;         // the size last asked for: the text an append reads before its piece
    std::uint64_t read;        // what the appends after its growths read
    std::uint32_t generation;  // the memory's when the block was made
    bool madeRefusing;         // made since a refusal in the stanza under way
    bool fromRun;              // taken while the connection ran: what the server sent
};

Header* headerOf(void* block) { return static_cast<Header*>(block) - 1; }

constexpr std::size_t kMostRoom = std::numeric_limits<std::size_t>::max() - sizeof(Header);

void wipe(void* bytes, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

StropheMemory::StropheMemory(std::size_t largestGrowth, std::uint64_t appendBudget)
    : largest_(largestGrowth),
      budget_(appendBudget),
      table_{[](std::size_t size, void* self) { return static_cast<StropheMemory*>(self)->allocate(size); },
             [](void* block, void* self) { static_cast<StropheMemory*>(self)->release(block); },
             [](void* block, std::size_t size, void* self) { return static_cast<StropheMemory*>(self)->grow(block, size); },
             this} {}

void* StropheMemory::allocate(std::size_t size) {
    if (size > kMostRoom) return nullptr;
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) return nullptr;
    *header = {size, size, 0, generation_, refusing_ && ownWork_ == 0, running_};
    if (running_) {
        heldFromRuns_ += size;
        ++takenInRuns_;
    }
    return header + 1;
}

void StropheMemory::release(void* block) {
    if (block == nullptr) return;
    Header* header = headerOf(block);
    if (header->fromRun) heldFromRuns_ -= header->room;
    wipe(block, header->room);
    std::free(header);
}

void* StropheMemory::grow(void* block, std::size_t size) {
    if (block == nullptr) return allocate(size);
    // Also a growth within the room a block has: it is the text the run read.
    if (running_) ++takenInRuns_;
    Header* header = headerOf(block);
    const std::uint64_t read = header->read + header->asked;
    const bool begunAgain = refusing_ && header->madeRefusing && header->generation == generation_;
    if (ownWork_ == 0 && (size > largest_ || read > budget_ || begunAgain)) {
        ++refusals_;
        refusing_ = true;
        return nullptr;
    }
    appendsRead_ += header->asked;
    header->read = read;
    header->asked = size;
    if (size <= header->room) return block;
    // Doubling keeps the bytes moved by a block grown piece by piece below twice its final size.
    const std::size_t room = std::max(size, std::min(header->room * 2, largest_));
    // A new block and the old one wiped, rather than realloc, which may leave the old bytes behind.
    void* grown = allocate(room);
    if (grown == nullptr) return nullptr;
    Header* moved = headerOf(grown);
    std::memcpy(grown, block, header->room);
    moved->asked = size;
    moved->read = read;
    moved->generation = header->generation;
    moved->madeRefusing = header->madeRefusing;
    moved_ += header->room;
    release(block);
    return grown;
}

}  // namespace quib::xmpp
