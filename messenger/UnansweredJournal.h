// The journal of messages Quib did not answer that reached it alone: kept on
// disk for the user, who would otherwise never see them (no other client of
// the user's was there to get them). A narrow interface of ours; the store
// behind it (SQLite) is a backend of its own, so the core needs nothing but
// the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Outcome.h"

namespace quib {

struct JournalEntry {
    std::int64_t id = 0;    // given by the store, growing: the order they came in
    std::int64_t time = 0;  // seconds since 1970, UTC
    std::string address;    // the contact's address
    std::string name;       // what Quib called the contact
    std::string text;
};

class UnansweredJournal {
public:
    // At most this many are kept: a new one past it drops the oldest.
    static constexpr std::size_t kMaxEntries = 1000;
    // A text longer than this is kept cut there (at a character's start), marked with " [...]".
    static constexpr std::size_t kLongestText = 64 * 1024;

    virtual ~UnansweredJournal() = default;
    // Keeps the entry (its id is the store's to give) safely on disk before it returns.
    virtual Outcome keep(const JournalEntry& entry) = 0;
    // Every entry kept, oldest first.
    virtual Result<std::vector<JournalEntry>> entries() = 0;
    // How many have come since the user last read the journal.
    virtual Result<std::size_t> waiting() = 0;
    // The user has read the journal up to this entry.
    virtual Outcome readUpTo(std::int64_t id) = 0;
};

// The text as it is kept: cut at UnansweredJournal::kLongestText, at a character's start.
std::string keptText(const std::string& text);

// "2 messages Quib did not answer are waiting for you: quib-console --journal shows them"; "" for none.
std::string waitingNotice(std::size_t waiting);

}  // namespace quib
