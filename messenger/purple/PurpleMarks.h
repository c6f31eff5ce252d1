// What Quib set on the client (its marks: the tag and Away), what the user
// changed since, and where a Restore stands, as one value. How it stands
// (its phase) moves only by the table in PurpleMarks.cpp, one row for every
// event in every phase, which also says what the client is to do about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messenger/MessengerClient.h"

namespace quib {

// What a Restore puts back on the client: the alias (told as the nickname it
// stands for), and whether Available goes too.
struct PurpleRestore {
    std::optional<std::u16string> alias;
    std::u16string nickname;
    bool status = false;
};

class PurpleMarks {
public:
    enum class Phase : std::uint8_t {
        Unmarked,  // nothing of Quib's set yet
        Marked,    // the tag or Away set, no Restore asked for: set again when the client comes back without
        Unchecked,  // marked, and a client came back that did not answer whether it kept them: asked again
        Asked,     // a Restore asked for and being carried out
        Due,       // a Restore asked for while a call waits: carried out once the wait is over
        Kept,      // a Restore the client could not be reached for, said: carried out when it is back
        KeptDue,   // kept, and asked for again while a call waits
        Restored,  // the Restore carried out (or refused): done again once if the client comes back marked
        RestoredUnchecked,  // restored, and a client came back that did not answer whether it kept it
        Settled,   // the Restore done again, or asked for anew: nothing more to do on a return
    };
    enum class Event : std::uint8_t {
        MarkSet,         // Quib set the tag or Away for the first time
        AskedNow,        // a Restore asked for while no call waits
        AskedInWait,     // a Restore asked for while a call waits
        WaitOver,        // the wait a Restore was put off for is over
        Done,            // what the Restore holds is carried out
        Refused,         // the client refused it: nothing more of it is tried
        Unreachable,     // the client could not be reached for it (a Restore: kept, and said; a look at
                         // what a client back kept: looked at again when it answers)
        ClientBack,      // a client that took the service answers for the first time
        AnsweringAgain,  // the client answers again after a call ran out of time
    };
    enum class Action : std::uint8_t {
        None,
        CarryOut,      // carry out the Restore now
        CarryOutBack,  // carry out the kept Restore, saying the client is back
        PlanAfterWait,  // carry it out once the present wait is over
        SayKept,       // tell the user the Restore waits for the client
        ReapplyMarks,  // set the marks again where the client came back without them
        RestoreAgain,  // do the Restore again where the client came back with the marks
    };
    struct Transition {
        Phase next;
        Action action;
    };
    // The row for the event in the phase.
    static Transition transition(Phase phase, Event event);

    Phase phase() const { return phase_; }
    // Moves on by the table; what the client is to do.
    Action on(Event event);

    bool restoreAsked() const;
    // A Restore is asked for and not yet carried out.
    bool restorePending() const;

    // The marks, once set: the tagged alias and Away.
    std::optional<std::u16string> tag;
    bool away = false;
    // The alias and status Quib set last, and whether someone else changed them since.
    std::optional<std::u16string> aliasSet;
    std::optional<StatusCode> statusSet;
    bool aliasChanged = false;
    bool statusChanged = false;
    // Of the Restore asked for: what is left to do, why the client could not be reached for it, and what
    // it has done.
    PurpleRestore wanted;
    std::string unreachable;
    PurpleRestore done;

private:
    Phase phase_ = Phase::Unmarked;
};

}  // namespace quib
