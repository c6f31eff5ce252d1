// The journal of unanswered messages in an SQLite file of the user's alone
// (mode 0600, in a folder of mode 0700): write-ahead log with full syncing,
// so that an entry kept has reached the disk before keep() returns and
// survives a kill or a power cut. Several Quibs may share it.
#pragma once

#include <filesystem>
#include <memory>

#include "common/Outcome.h"
#include "messenger/UnansweredJournal.h"

struct sqlite3;

namespace quib::journal {

class SqliteJournal final : public UnansweredJournal {
public:
    // Opens the journal, making the file and its folder where they are missing; a failure names the file.
    // Past maxEntries, each new entry drops the oldest.
    static Result<std::unique_ptr<SqliteJournal>> open(const std::filesystem::path& file,
                                                       std::size_t maxEntries = kMaxEntries);
    ~SqliteJournal() override;
    SqliteJournal(const SqliteJournal&) = delete;
    SqliteJournal& operator=(const SqliteJournal&) = delete;

    Outcome keep(const JournalEntry& entry) override;
    Result<std::vector<JournalEntry>> entries() override;
    Result<std::size_t> waiting() override;
    Outcome readUpTo(std::int64_t id) override;

private:
    SqliteJournal(sqlite3* db, std::filesystem::path file, std::size_t maxEntries)
        : db_(db), file_(std::move(file)), maxEntries_(maxEntries) {}
    Outcome run(const char* sql);
    Outcome failed(const std::string& doing);

    sqlite3* db_;
    std::filesystem::path file_;
    std::size_t maxEntries_;
};

}  // namespace quib::journal
