#include "console/JournalCommand.h"

#include <iostream>

#include "app/JournalReport.h"
#include "app/ProgramExit.h"
#include "messenger/journal/SqliteJournal.h"

namespace quib::console {

int printJournalCommand() {
    const auto place = journalPath();
    if (!place) {
        std::cerr << "quib-console: no journal: neither HOME nor XDG_STATE_HOME is set\n";
        return kExitFailure;
    }
    auto journal = journal::SqliteJournal::open(*place);
    if (!journal) {
        std::cerr << "quib-console: " << journal.error() << '\n';
        return kExitFailure;
    }
    if (Outcome printed = printJournal(*journal.value(), std::cout); !printed) {
        std::cerr << "quib-console: " << printed.error() << '\n';
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace quib::console
