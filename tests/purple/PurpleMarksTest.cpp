// Where Quib's marks and a Restore stand on Pidgin/Finch: every event in
// every phase, each phase reached the way the client reaches it, by the
// events before it.
#include "messenger/purple/PurpleMarks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quib {
namespace {

using Phase = PurpleMarks::Phase;
using Event = PurpleMarks::Event;
using Action = PurpleMarks::Action;

constexpr std::array kEvents = {Event::MarkSet, Event::AskedNow,   Event::AskedInWait,
                                Event::WaitOver, Event::Done,      Event::Refused,
                                Event::Unreachable, Event::ClientBack, Event::AnsweringAgain};

struct Then {
    Phase next;
    Action action;
};

struct PhaseCase {
    const char* name;
    std::vector<Event> reachedBy;  // from a client Quib has set nothing on
    Phase phase;
    bool restoreAsked;
    bool restorePending;
    // What each event of kEvents does there, in that order.
    std::array<Then, kEvents.size()> then;
};

constexpr Action None = Action::None;

TEST(PurpleMarks, EveryEventInEveryPhase) {
    const std::vector<PhaseCase> cases = {
        {"nothing set: only a mark counts", {}, Phase::Unmarked, false, false,
         {{{Phase::Marked, None}, {Phase::Unmarked, None}, {Phase::Unmarked, None}, {Phase::Unmarked, None},
           {Phase::Unmarked, None}, {Phase::Unmarked, None}, {Phase::Unmarked, None}, {Phase::Unmarked, None},
           {Phase::Unmarked, None}}}},
        {"marked: a Restore is carried out or put off; a client back gets the marks again",
         {Event::MarkSet}, Phase::Marked, false, false,
         {{{Phase::Marked, None}, {Phase::Asked, Action::CarryOut}, {Phase::Due, Action::PlanAfterWait},
           {Phase::Marked, None}, {Phase::Marked, None}, {Phase::Marked, None}, {Phase::Unchecked, None},
           {Phase::Marked, Action::ReapplyMarks}, {Phase::Marked, None}}}},
        {"marked, and a client back did not answer whether it kept them: asked again when it answers",
         {Event::MarkSet, Event::Unreachable}, Phase::Unchecked, false, false,
         {{{Phase::Unchecked, None}, {Phase::Asked, Action::CarryOut}, {Phase::Due, Action::PlanAfterWait},
           {Phase::Unchecked, None}, {Phase::Unchecked, None}, {Phase::Unchecked, None}, {Phase::Unchecked, None},
           {Phase::Marked, Action::ReapplyMarks}, {Phase::Marked, Action::ReapplyMarks}}}},
        {"being carried out: kept and said when the client cannot be reached",
         {Event::MarkSet, Event::AskedNow}, Phase::Asked, true, true,
         {{{Phase::Asked, None}, {Phase::Asked, Action::CarryOut}, {Phase::Due, Action::PlanAfterWait},
           {Phase::Asked, None}, {Phase::Restored, None}, {Phase::Restored, None}, {Phase::Kept, Action::SayKept},
           {Phase::Asked, Action::CarryOutBack}, {Phase::Asked, Action::CarryOutBack}}}},
        {"put off for a wait: planned once, carried out when it is over",
         {Event::MarkSet, Event::AskedInWait}, Phase::Due, true, true,
         {{{Phase::Due, None}, {Phase::Due, Action::CarryOut}, {Phase::Due, None}, {Phase::Asked, Action::CarryOut},
           {Phase::Restored, None}, {Phase::Restored, None}, {Phase::KeptDue, Action::SayKept},
           {Phase::Due, Action::CarryOutBack}, {Phase::Due, Action::CarryOutBack}}}},
        {"kept for the client: said once, carried out on its return",
         {Event::MarkSet, Event::AskedNow, Event::Unreachable}, Phase::Kept, true, true,
         {{{Phase::Kept, None}, {Phase::Kept, Action::CarryOut}, {Phase::KeptDue, Action::PlanAfterWait},
           {Phase::Kept, None}, {Phase::Restored, None}, {Phase::Restored, None}, {Phase::Kept, None},
           {Phase::Kept, Action::CarryOutBack}, {Phase::Kept, Action::CarryOutBack}}}},
        {"kept and asked for again in a wait: not said again",
         {Event::MarkSet, Event::AskedNow, Event::Unreachable, Event::AskedInWait}, Phase::KeptDue, true, true,
         {{{Phase::KeptDue, None}, {Phase::KeptDue, Action::CarryOut}, {Phase::KeptDue, None},
           {Phase::Kept, Action::CarryOut}, {Phase::Restored, None}, {Phase::Restored, None},
           {Phase::KeptDue, None}, {Phase::KeptDue, Action::CarryOutBack}, {Phase::KeptDue, Action::CarryOutBack}}}},
        {"restored: done again once on a return, a new Restore carried out",
         {Event::MarkSet, Event::AskedNow, Event::Done}, Phase::Restored, true, false,
         {{{Phase::Restored, None}, {Phase::Asked, Action::CarryOut}, {Phase::Due, Action::PlanAfterWait},
           {Phase::Restored, None}, {Phase::Restored, None}, {Phase::Restored, None}, {Phase::Restored, None},
           {Phase::Settled, Action::RestoreAgain}, {Phase::Restored, None}}}},
        {"restored, and a client back did not answer whether it kept it: done again when it answers",
         {Event::MarkSet, Event::AskedNow, Event::Done, Event::ClientBack, Event::Unreachable},
         Phase::RestoredUnchecked, true, false,
         {{{Phase::RestoredUnchecked, None}, {Phase::Asked, Action::CarryOut}, {Phase::Due, Action::PlanAfterWait},
           {Phase::RestoredUnchecked, None}, {Phase::RestoredUnchecked, None}, {Phase::RestoredUnchecked, None},
           {Phase::RestoredUnchecked, None}, {Phase::Settled, Action::RestoreAgain},
           {Phase::Settled, Action::RestoreAgain}}}},
        {"restored again: a return asks nothing more",
         {Event::MarkSet, Event::AskedNow, Event::Refused, Event::ClientBack}, Phase::Settled, true, false,
         {{{Phase::Settled, None}, {Phase::Asked, Action::CarryOut}, {Phase::Due, Action::PlanAfterWait},
           {Phase::Settled, None}, {Phase::Settled, None}, {Phase::Settled, None},
           {Phase::RestoredUnchecked, None}, {Phase::Settled, None}, {Phase::Settled, None}}}},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        PurpleMarks reached;
        for (const Event e : c.reachedBy) reached.on(e);
        ASSERT_EQ(reached.phase(), c.phase);
        EXPECT_EQ(reached.restoreAsked(), c.restoreAsked);
        EXPECT_EQ(reached.restorePending(), c.restorePending);
        for (std::size_t i = 0; i < kEvents.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            PurpleMarks marks = reached;
            EXPECT_EQ(marks.on(kEvents[i]), c.then[i].action);
            EXPECT_EQ(marks.phase(), c.then[i].next);
        }
    }
}

}  // namespace
}  // namespace quib
