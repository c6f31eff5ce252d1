// quib-console --json: one JSON object per line in each direction.
//
// Input lines:
//   {"from": NAME, "text": TEXT}   contact NAME sends TEXT (a new NAME becomes a contact)
//   {"command": "restore"}         Restore Original Nickname
//   {"command": "clear"}           Clear
// Blank lines (nothing but spaces, tabs and CR) are skipped. A line ending in
// CR LF is read without the CR. Anything else gives exactly one error event
// and changes nothing: not JSON (invalid UTF-8 included), not an object, a
// field missing, unknown or given twice, a value that is not a string, an
// empty NAME, "command" beside another field, an unknown command.
//
// Strings are read exactly as UTF-16: every \uXXXX escape becomes that one
// code unit, a lone surrogate (\ud800) included, which JSON parsers commonly
// refuse. So each string literal is decoded here, and the structure is checked
// by the JSON library on a copy of the line in which every surrogate escape is
// replaced by \ufffd (same length, so its error columns still fit the line).
//
// Output lines, compact, keys in this order, flushed after each input line
// (whenever no complete further line is already waiting to be read):
//   {"event":"nickname","text":T}          the nickname was set to T
//   {"event":"status","code":C}            the status was set to C (34 Away, 2 Online)
//   {"event":"typed","text":T}             the conversation window's input box now holds T
//   {"event":"said","to":NAME,"text":T}    its Send button sent T to NAME as the user
//   {"event":"sent","to":NAME,"header":H,"text":T}   Quib sent T with header H to NAME
//   {"event":"log","line":L}               L was appended to the reply log
//   {"event":"cleared"}                    the reply log was emptied; one per clear
//                                          command, also when it was empty already
//   {"event":"mood","level":N,"redrawn":B[,"word":W,"caption":C,"fillTop":Y,"color":[R,G,B]]}
//                                          a level was stored, or the bar first drawn;
//                                          the drawing keys only when the redraw drew
//   {"event":"error","message":M}          the input line was not understood, or its
//                                          text could not be delivered (on a real
//                                          messenger the contacts type for themselves)
// Start-up prints nickname, status, then typed and said for each greeting line
// (nothing of them without a conversation window), then the first mood. Each
// answered message prints sent, log, mood, as far as each step succeeded. A
// failed call prints nothing of its own. Texts leave as UTF-8; a lone surrogate
// in one leaves as U+FFFD. A failed Restore Original Nickname ends the program
// as a failed start-up does: what it did is printed, then one line of error on
// standard error, exit code 1.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "console/Command.h"
#include "console/EventSink.h"

namespace quib::console {

Command parseJsonLine(std::string_view line);
// As parseJsonLine, but the structure of every line is checked by the JSON
// library, none by the quick check for flat objects of strings; both agree.
Command parseJsonLineThoroughly(std::string_view line);

class JsonEvents final : public EventSink {
public:
    explicit JsonEvents(std::ostream& out) : out_(out) {}

    void nickname(const std::u16string& text) override;
    void status(StatusCode code) override;
    void typed(const std::u16string& contact, const std::u16string& text) override;
    void said(const std::u16string& to, const std::u16string& text) override;
    void sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) override;
    void contactSaid(const std::u16string&, const std::u16string&) override {}
    void logged(std::u16string_view line) override;
    void cleared() override;
    void mood(std::int16_t level, const std::optional<MoodPicture>& picture) override;
    void error(std::string_view message) override;
    void note(std::string_view) override {}

private:
    void finish();

    std::ostream& out_;
    std::string line_;  // the line being written, kept for its capacity
    std::u16string headerText_;
    std::string headerJson_;
};

}  // namespace quib::console
