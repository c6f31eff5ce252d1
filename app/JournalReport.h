// Where the journal of unanswered messages lives, and how it is shown to the
// user: as lines by `quib-console --journal`, and as a count of the waiting
// ones with the way to read them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "common/Outcome.h"
#include "messenger/UnansweredJournal.h"

namespace quib {

// $XDG_STATE_HOME/quib/unanswered.db, where XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/quib/unanswered.db; nothing without either. getenv by default.
std::optional<std::filesystem::path> journalPath(
    const std::function<const char*(const char*)>& environment = nullptr);

// "2027-01-03 00:15:08 UTC Ann Example <ann@example.org>: hi", controls and direction marks shown escaped.
std::string journalLine(const JournalEntry& entry);

// Prints every entry, oldest first, and marks them read once written; a failure says why.
Outcome printJournal(UnansweredJournal& journal, std::ostream& out);

}  // namespace quib
