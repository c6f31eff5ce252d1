// quib-console --journal: the journal of the messages Quib did not answer
// that reached it alone, printed one a line, oldest first; they count as read
// once printed.
#pragma once

namespace quib::console {

// The exit code: 0 once printed (nothing for an empty journal), 1 when it cannot be read or written.
int printJournalCommand();

}  // namespace quib::console
