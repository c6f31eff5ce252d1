/*
 * Turns what happens to a Restore and to Quib's marks into the next phase and one action for the
 * caller. The written rows are spread at compile time into a grid indexed by phase and event, and
 * the build stops unless each cell has exactly one row. At run time on() reads one cell, stores
 * its phase and hands back its action. It carries nothing out itself: the caller does the action
 * and reports how it went as a further event (Done, Refused or Unreachable). The two questions at
 * the end read the phase alone.
 */
#include "messenger/purple/PurpleMarks.h"

#include <array>
#include <cstddef>

namespace quib {

namespace {

using Phase = PurpleMarks::Phase;
using Event = PurpleMarks::Event;
using Action = PurpleMarks::Action;

// Counts the phases by the last enumerator, so Settled must stay last: one put after it would not
// be counted, and its index would lie past the end of the table. One put before it widens the
// table, and the build then fails until its rows are written.
constexpr std::size_t kPhases = static_cast<std::size_t>(Phase::Settled) + 1;
// The same rule holds for AnsweringAgain among the events. With ten phases and nine events the
// table has 90 cells, hence 90 rows.
constexpr std::size_t kEvents = static_cast<std::size_t>(Event::AnsweringAgain) + 1;

// One cell in its written form. The rows name their members, and C++ wants such names in the order
// of declaration, so moving a member here breaks every row. The order of the rows among themselves
// is free, since each is placed by its phase and event: those of Unchecked stand near the end
// although its value is 2.
struct Row {
    // The phase the event finds, which is the one the previous event left, even while that event's
    // action is still being carried out.
    Phase phase;
    // Outcomes are events too. A Restore asked for in Marked goes to Asked with CarryOut; Done
    // then leads to Restored, while Unreachable leads to Kept with SayKept. A further Unreachable
    // in Kept has no action, which is why the user is told only once.
    Event event;
    // Often the same as phase, where the event changes nothing or only calls for an action.
    // ClientBack in Kept stays in Kept, for instance: the Restore counts as done only when Done
    // arrives, so a client lost again halfway leaves it kept.
    Phase next;
    // The same event may ask for different things by phase. AnsweringAgain does nothing in Marked,
    // where the client ran on with its marks, but asks for ReapplyMarks in Unchecked, where a
    // client came back and the look at its marks failed.
    Action action;
};

// Every event in every phase, once.
constexpr Row kRows[] = {
    // Quib's marks: the first makes the client marked; later ones change no phase.
    {.phase = Phase::Unmarked, .event = Event::MarkSet, .next = Phase::Marked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::MarkSet, .next = Phase::Marked, .action = Action::None},
    {.phase = Phase::Asked, .event = Event::MarkSet, .next = Phase::Asked, .action = Action::None},
    {.phase = Phase::Due, .event = Event::MarkSet, .next = Phase::Due, .action = Action::None},
    {.phase = Phase::Kept, .event = Event::MarkSet, .next = Phase::Kept, .action = Action::None},
    {.phase = Phase::KeptDue, .event = Event::MarkSet, .next = Phase::KeptDue, .action = Action::None},
    {.phase = Phase::Restored, .event = Event::MarkSet, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Settled, .event = Event::MarkSet, .next = Phase::Settled, .action = Action::None},
    // A Restore while no call waits is carried out at once; with nothing of Quib's set there is none.
    {.phase = Phase::Unmarked, .event = Event::AskedNow, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::AskedNow, .next = Phase::Asked, .action = Action::CarryOut},
    {.phase = Phase::Asked, .event = Event::AskedNow, .next = Phase::Asked, .action = Action::CarryOut},
    {.phase = Phase::Due, .event = Event::AskedNow, .next = Phase::Due, .action = Action::CarryOut},
    {.phase = Phase::Kept, .event = Event::AskedNow, .next = Phase::Kept, .action = Action::CarryOut},
    {.phase = Phase::KeptDue, .event = Event::AskedNow, .next = Phase::KeptDue, .action = Action::CarryOut},
    {.phase = Phase::Restored, .event = Event::AskedNow, .next = Phase::Asked, .action = Action::CarryOut},
    {.phase = Phase::Settled, .event = Event::AskedNow, .next = Phase::Asked, .action = Action::CarryOut},
    // A Restore while a call waits is put off until the wait is over, once.
    {.phase = Phase::Unmarked, .event = Event::AskedInWait, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::AskedInWait, .next = Phase::Due, .action = Action::PlanAfterWait},
    {.phase = Phase::Asked, .event = Event::AskedInWait, .next = Phase::Due, .action = Action::PlanAfterWait},
    {.phase = Phase::Due, .event = Event::AskedInWait, .next = Phase::Due, .action = Action::None},
    {.phase = Phase::Kept, .event = Event::AskedInWait, .next = Phase::KeptDue, .action = Action::PlanAfterWait},
    {.phase = Phase::KeptDue, .event = Event::AskedInWait, .next = Phase::KeptDue, .action = Action::None},
    {.phase = Phase::Restored, .event = Event::AskedInWait, .next = Phase::Due, .action = Action::PlanAfterWait},
    {.phase = Phase::Settled, .event = Event::AskedInWait, .next = Phase::Due, .action = Action::PlanAfterWait},
    // The wait is over: what was put off is carried out; anywhere else it was done meanwhile.
    {.phase = Phase::Unmarked, .event = Event::WaitOver, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::WaitOver, .next = Phase::Marked, .action = Action::None},
    {.phase = Phase::Asked, .event = Event::WaitOver, .next = Phase::Asked, .action = Action::None},
    {.phase = Phase::Due, .event = Event::WaitOver, .next = Phase::Asked, .action = Action::CarryOut},
    {.phase = Phase::Kept, .event = Event::WaitOver, .next = Phase::Kept, .action = Action::None},
    {.phase = Phase::KeptDue, .event = Event::WaitOver, .next = Phase::Kept, .action = Action::CarryOut},
    {.phase = Phase::Restored, .event = Event::WaitOver, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Settled, .event = Event::WaitOver, .next = Phase::Settled, .action = Action::None},
    // Carried out: done again once if the client comes back marked.
    {.phase = Phase::Unmarked, .event = Event::Done, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::Done, .next = Phase::Marked, .action = Action::None},
    {.phase = Phase::Asked, .event = Event::Done, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Due, .event = Event::Done, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Kept, .event = Event::Done, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::KeptDue, .event = Event::Done, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Restored, .event = Event::Done, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Settled, .event = Event::Done, .next = Phase::Settled, .action = Action::None},
    // Refused: given up, with what it did so far done again on a return.
    {.phase = Phase::Unmarked, .event = Event::Refused, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::Refused, .next = Phase::Marked, .action = Action::None},
    {.phase = Phase::Asked, .event = Event::Refused, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Due, .event = Event::Refused, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Kept, .event = Event::Refused, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::KeptDue, .event = Event::Refused, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Restored, .event = Event::Refused, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Settled, .event = Event::Refused, .next = Phase::Settled, .action = Action::None},
    // The client could not be reached: a Restore kept for its return, and said once; a look at what a
    // client back kept, looked at again.
    {.phase = Phase::Unmarked, .event = Event::Unreachable, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::Unreachable, .next = Phase::Unchecked, .action = Action::None},
    {.phase = Phase::Asked, .event = Event::Unreachable, .next = Phase::Kept, .action = Action::SayKept},
    {.phase = Phase::Due, .event = Event::Unreachable, .next = Phase::KeptDue, .action = Action::SayKept},
    {.phase = Phase::Kept, .event = Event::Unreachable, .next = Phase::Kept, .action = Action::None},
    {.phase = Phase::KeptDue, .event = Event::Unreachable, .next = Phase::KeptDue, .action = Action::None},
    {.phase = Phase::Restored, .event = Event::Unreachable, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Settled, .event = Event::Unreachable, .next = Phase::RestoredUnchecked,
     .action = Action::None},
    // A client back: the marks hold until a Restore; a kept Restore is carried out; a done one again, once.
    {.phase = Phase::Unmarked, .event = Event::ClientBack, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::ClientBack, .next = Phase::Marked, .action = Action::ReapplyMarks},
    {.phase = Phase::Asked, .event = Event::ClientBack, .next = Phase::Asked, .action = Action::CarryOutBack},
    {.phase = Phase::Due, .event = Event::ClientBack, .next = Phase::Due, .action = Action::CarryOutBack},
    {.phase = Phase::Kept, .event = Event::ClientBack, .next = Phase::Kept, .action = Action::CarryOutBack},
    {.phase = Phase::KeptDue, .event = Event::ClientBack, .next = Phase::KeptDue, .action = Action::CarryOutBack},
    {.phase = Phase::Restored, .event = Event::ClientBack, .next = Phase::Settled, .action = Action::RestoreAgain},
    {.phase = Phase::Settled, .event = Event::ClientBack, .next = Phase::Settled, .action = Action::None},
    // The same client answering again: only a Restore still to do is carried out.
    {.phase = Phase::Unmarked, .event = Event::AnsweringAgain, .next = Phase::Unmarked, .action = Action::None},
    {.phase = Phase::Marked, .event = Event::AnsweringAgain, .next = Phase::Marked, .action = Action::None},
    {.phase = Phase::Asked, .event = Event::AnsweringAgain, .next = Phase::Asked, .action = Action::CarryOutBack},
    {.phase = Phase::Due, .event = Event::AnsweringAgain, .next = Phase::Due, .action = Action::CarryOutBack},
    {.phase = Phase::Kept, .event = Event::AnsweringAgain, .next = Phase::Kept, .action = Action::CarryOutBack},
    {.phase = Phase::KeptDue, .event = Event::AnsweringAgain, .next = Phase::KeptDue,
     .action = Action::CarryOutBack},
    {.phase = Phase::Restored, .event = Event::AnsweringAgain, .next = Phase::Restored, .action = Action::None},
    {.phase = Phase::Settled, .event = Event::AnsweringAgain, .next = Phase::Settled, .action = Action::None},
    // A client back that did not answer whether it kept Quib's marks, or the Restore: asked again once it
    // answers, or once the next client is back; a Restore asked for meanwhile goes as anywhere.
    {.phase = Phase::Unchecked, .event = Event::MarkSet, .next = Phase::Unchecked, .action = Action::None},
    {.phase = Phase::Unchecked, .event = Event::AskedNow, .next = Phase::Asked, .action = Action::CarryOut},
    {.phase = Phase::Unchecked, .event = Event::AskedInWait, .next = Phase::Due, .action = Action::PlanAfterWait},
    {.phase = Phase::Unchecked, .event = Event::WaitOver, .next = Phase::Unchecked, .action = Action::None},
    {.phase = Phase::Unchecked, .event = Event::Done, .next = Phase::Unchecked, .action = Action::None},
    {.phase = Phase::Unchecked, .event = Event::Refused, .next = Phase::Unchecked, .action = Action::None},
    {.phase = Phase::Unchecked, .event = Event::Unreachable, .next = Phase::Unchecked, .action = Action::None},
    {.phase = Phase::Unchecked, .event = Event::ClientBack, .next = Phase::Marked, .action = Action::ReapplyMarks},
    {.phase = Phase::Unchecked, .event = Event::AnsweringAgain, .next = Phase::Marked,
     .action = Action::ReapplyMarks},
    {.phase = Phase::RestoredUnchecked, .event = Event::MarkSet, .next = Phase::RestoredUnchecked,
     .action = Action::None},
    {.phase = Phase::RestoredUnchecked, .event = Event::AskedNow, .next = Phase::Asked, .action = Action::CarryOut},
    {.phase = Phase::RestoredUnchecked, .event = Event::AskedInWait, .next = Phase::Due,
     .action = Action::PlanAfterWait},
    {.phase = Phase::RestoredUnchecked, .event = Event::WaitOver, .next = Phase::RestoredUnchecked,
     .action = Action::None},
    {.phase = Phase::RestoredUnchecked, .event = Event::Done, .next = Phase::RestoredUnchecked,
     .action = Action::None},
    {.phase = Phase::RestoredUnchecked, .event = Event::Refused, .next = Phase::RestoredUnchecked,
     .action = Action::None},
    {.phase = Phase::RestoredUnchecked, .event = Event::Unreachable, .next = Phase::RestoredUnchecked,
     .action = Action::None},
    {.phase = Phase::RestoredUnchecked, .event = Event::ClientBack, .next = Phase::Settled,
     .action = Action::RestoreAgain},
    {.phase = Phase::RestoredUnchecked, .event = Event::AnsweringAgain, .next = Phase::Settled,
     .action = Action::RestoreAgain},
};

using Table = std::array<std::array<PurpleMarks::Transition, kEvents>, kPhases>;

// Spreads the rows into the grid. A cell without a row would keep the zero value, which reads as
// Unmarked with None and would silently forget a Restore; of two rows for one cell the later would
// win. Neither shows here, so the check below has to rule out both.
constexpr Table byPhaseAndEvent() {
    Table table{};
    for (const Row& row : kRows)
        table[static_cast<std::size_t>(row.phase)][static_cast<std::size_t>(row.event)] = {row.next, row.action};
    return table;
}

// Counts how often each cell is named, and accepts exactly one: zero is a missing row, two or more
// a duplicate. It reads kRows rather than the finished grid, where a missing row looks like a real
// one and a duplicate has already been overwritten.
constexpr bool everyEventInEveryPhaseOnce() {
    // The braces set the counts to zero; without them they would have no value to start from.
    std::array<std::array<int, kEvents>, kPhases> named{};
    for (const Row& row : kRows) ++named[static_cast<std::size_t>(row.phase)][static_cast<std::size_t>(row.event)];
    for (const auto& events : named)
        for (const int times : events)
            if (times != 1) return false;
    return true;
}
// Whoever adds a phase or an event meets this first: a new phase needs nine rows, a new event ten.
static_assert(everyEventInEveryPhaseOnce(), "the table needs exactly one row for every event in every phase");

// Built by the compiler, so a lookup is two index steps with no search, and nothing has to be set
// up before the first event.
constexpr Table kTable = byPhaseAndEvent();

}  // namespace

// Looks up without moving anything, so it can be asked about a phase no object is in. The indices
// are not checked: both values must be named enumerators.
PurpleMarks::Transition PurpleMarks::transition(Phase phase, Event event) {
    return kTable[static_cast<std::size_t>(phase)][static_cast<std::size_t>(event)];
}

// The one place where the phase changes. The returned action must not be dropped, since the table
// will not offer it again by itself: Due with WaitOver gives Asked and CarryOut, but a second
// WaitOver finds Asked and gives None.
PurpleMarks::Action PurpleMarks::on(Event event) {
    const Transition row = transition(phase_, event);
    // Stored before the caller acts, so that an event raised during the action is judged from the
    // new phase. After ClientBack in Restored the phase is already Settled; if the client then
    // cannot be reached, Unreachable leads on to RestoredUnchecked, and the repeat is tried when
    // it answers.
    phase_ = row.next;
    return row.action;
}

// Once true it stays true, as no row leads from the other phases back to these three; a mark set
// after a Restore does not undo it. The test names the exceptions, so a new phase counts as asked
// unless it is added here.
bool PurpleMarks::restoreAsked() const {
    return phase_ != Phase::Unmarked && phase_ != Phase::Marked && phase_ != Phase::Unchecked;
}

// True in just those phases where ClientBack and AnsweringAgain both ask for CarryOutBack, and the
// two should be kept in step. A refused Restore is no longer pending, because Refused moves these
// phases to Restored.
bool PurpleMarks::restorePending() const {
    // Without a default case, so that compilers which check switches over enums can point out a
    // phase not sorted here.
    switch (phase_) {
        case Phase::Asked:
        case Phase::Due:
        case Phase::Kept:
        case Phase::KeptDue: return true;
        case Phase::Unmarked:
        case Phase::Marked:
        case Phase::Unchecked:
        case Phase::Restored:
        case Phase::RestoredUnchecked:
        case Phase::Settled: return false;
    }
    // Reached only by a value that is no named phase.
    return false;
}

}  // namespace quib
