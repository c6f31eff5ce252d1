#include "messenger/xmpp/StropheMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace quib::xmpp {

namespace {

// Before each block: its size and whether a run took it, aligned as malloc aligns.
struct alignas(alignof(std::max_align_t)) Header {
    std::size_t size;
    bool fromRun;
};

Header* headerOf(void* block) { return static_cast<Header*>(block) - 1; }

void wipe(void* bytes, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

StropheMemory::StropheMemory() {
    suite_.alloc = allocate;
    suite_.free = release;
    suite_.realloc = resize;
    suite_.userdata = this;
}

void* StropheMemory::allocate(std::size_t size, void* self) {
    auto* memory = static_cast<StropheMemory*>(self);
    if (size > static_cast<std::size_t>(-1) - sizeof(Header)) return nullptr;
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) return nullptr;
    header->size = size;
    header->fromRun = memory->running_;
    if (header->fromRun) {
        memory->heldFromRuns_ += size;
        ++memory->takenInRuns_;
    }
    return header + 1;
}

void StropheMemory::release(void* block, void* self) {
    if (block == nullptr) return;
    auto* memory = static_cast<StropheMemory*>(self);
    Header* header = headerOf(block);
    if (header->fromRun) memory->heldFromRuns_ -= header->size;
    wipe(block, header->size);
    std::free(header);
}

void* StropheMemory::resize(void* block, std::size_t size, void* self) {
    if (block == nullptr) return allocate(size, self);
    // A new block and the old one wiped, rather than realloc, which may leave the old bytes behind.
    void* grown = allocate(size, self);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, std::min(size, headerOf(block)->size));
    release(block, self);
    return grown;
}

}  // namespace quib::xmpp
