// The one input loop of quib-console, whichever messenger it runs on: the
// lines the reader has are handed to the session one by one, output is
// flushed whenever no further whole line is waiting, and the loop says when
// the program ends and with which exit code. A plain loop reads and handles
// in turn; an event loop calls handleWaiting() whenever it has read.
//
// Standard output that cannot be written (full, closed, a broken pipe) or
// input that cannot be read ends the program with exit code 1 and a line on
// standard error: the events would be lost, or the input's end not known.
#pragma once

#include <functional>
#include <optional>
#include <ostream>

#include "console/ConsoleSession.h"
#include "console/LineReader.h"

namespace quib::console {

class InputLoop {
public:
    InputLoop(ConsoleSession& session, LineReader& input, std::ostream& out, std::ostream& err)
        : session_(session), input_(input), out_(out), err_(err) {}

    LineReader& input() { return input_; }
    // Called each time the loop is about to wait for a line: a prompt for a
    // person at a terminal.
    void beforeWaiting(std::function<void()> prompt) { prompt_ = std::move(prompt); }
    // Handles every line that is waiting. The exit code once the program should
    // end (0 at the end of input or on quit, 1 when the session stops it or
    // input or output failed), else nothing.
    std::optional<int> handleWaiting();
    // Reads and handles until the program ends; gives its exit code.
    int run();

private:
    // Flushes; false, once said on standard error, when the output is lost.
    bool flushed();

    ConsoleSession& session_;
    LineReader& input_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<void()> prompt_;
};

}  // namespace quib::console
