#include "messenger/journal/SqliteJournal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quib::journal {

namespace {

// Another Quib writing the same journal holds it this long at most.
constexpr int kBusyMilliseconds = 2000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries (id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL, "
    "address TEXT NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// A statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() { return statement_; }
    bool bind(int index, const std::string& text) {
        return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    bool bind(int index, std::int64_t value) { return sqlite3_bind_int64(statement_, index, value) == SQLITE_OK; }
    std::string text(int column) {
        const auto* bytes = sqlite3_column_text(statement_, column);
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes),
                                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                                : std::string();
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = false;
};

// Makes the folder (and those above it) where missing; the one Quib makes is the user's alone.
Outcome makeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return Outcome::success();
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Outcome::failure("the folder " + folder.string() + " cannot be made: " + std::strerror(errno));
    return Outcome::success();
}

}  // namespace

Result<std::unique_ptr<SqliteJournal>> SqliteJournal::open(const std::filesystem::path& file, std::size_t maxEntries) {
    using Opened = Result<std::unique_ptr<SqliteJournal>>;
    const std::string named = "the journal of unanswered messages " + file.string();
    if (Outcome made = makeFolder(file.parent_path()); !made) return Opened::failure(named + ": " + made.error());
    // Made first with the mode it must have: the messages are the user's alone.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Opened::failure(named + " cannot be opened: " + std::strerror(errno));
    ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return Opened::failure(named + " cannot be opened: " + why);
    }
    std::unique_ptr<SqliteJournal> journal(new SqliteJournal(db, file, maxEntries));
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
        if (Outcome done = journal->run(sql); !done) return Opened::failure(done);
    }
    return Opened::of(std::move(journal));
}

SqliteJournal::~SqliteJournal() { sqlite3_close(db_); }

Outcome SqliteJournal::failed(const std::string& doing) {
    return Outcome::failure("the journal of unanswered messages " + file_.string() + ": " + doing + ": " +
                            sqlite3_errmsg(db_));
}

Outcome SqliteJournal::run(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return Outcome::success();
    const std::string why = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    return Outcome::failure("the journal of unanswered messages " + file_.string() + ": " + why);
}

Outcome SqliteJournal::keep(const JournalEntry& entry) {
    if (Outcome begun = run("BEGIN IMMEDIATE"); !begun) return begun;
    Statement insert(db_, "INSERT INTO entries (time, address, name, text) VALUES (?, ?, ?, ?)");
    const bool inserted = insert.ok() && insert.bind(1, entry.time) && insert.bind(2, entry.address) &&
                          insert.bind(3, entry.name) && insert.bind(4, entry.text) &&
                          sqlite3_step(insert.get()) == SQLITE_DONE;
    if (!inserted) {
        Outcome why = failed("a message could not be kept");
        (void)run("ROLLBACK");
        return why;
    }
    const std::string drop = "DELETE FROM entries WHERE id NOT IN (SELECT id FROM entries ORDER BY id DESC LIMIT " +
                             std::to_string(maxEntries_) + ")";
    if (Outcome dropped = run(drop.c_str()); !dropped) {
        (void)run("ROLLBACK");
        return dropped;
    }
    return run("COMMIT");
}

Result<std::vector<JournalEntry>> SqliteJournal::entries() {
    using Read = Result<std::vector<JournalEntry>>;
    Statement select(db_, "SELECT id, time, address, name, text FROM entries ORDER BY id");
    if (!select.ok()) return Read::failure(failed("it cannot be read"));
    std::vector<JournalEntry> all;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        JournalEntry entry;
        entry.id = sqlite3_column_int64(select.get(), 0);
        entry.time = sqlite3_column_int64(select.get(), 1);
        entry.address = select.text(2);
        entry.name = select.text(3);
        entry.text = select.text(4);
        all.push_back(std::move(entry));
    }
    if (step != SQLITE_DONE) return Read::failure(failed("it cannot be read"));
    return Read::of(std::move(all));
}

Result<std::size_t> SqliteJournal::waiting() {
    Statement count(db_,
                    "SELECT COUNT(*) FROM entries WHERE id > COALESCE((SELECT value FROM state WHERE key = 'read'), 0)");
    if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW)
        return Result<std::size_t>::failure(failed("it cannot be read"));
    return Result<std::size_t>::of(static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0)));
}

Outcome SqliteJournal::readUpTo(std::int64_t id) {
    Statement mark(db_,
                   "INSERT INTO state (key, value) VALUES ('read', ?1) "
                   "ON CONFLICT(key) DO UPDATE SET value = MAX(value, ?1)");
    if (!mark.ok() || !mark.bind(1, id) || sqlite3_step(mark.get()) != SQLITE_DONE)
        return failed("what was read could not be noted");
    return Outcome::success();
}

}  // namespace quib::journal
