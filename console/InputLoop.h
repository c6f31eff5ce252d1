// The one input loop of quib-console, whichever messenger it runs on: the
// lines the reader has are handed to the session one by one, output is sent
// whenever no further whole line is waiting, and the loop says when the
// program ends and with which exit code. A plain loop waits on standard input,
// standard output (while something waits to be written), the caught signals
// and the settings file's watch together; an event loop watches the same and
// calls the handler of whichever is ready.
//
// Output never holds up the input: what the reader has not taken waits in the
// output's buffer. Output given up (a write failed, or too much waited) ends
// the program with exit code 1 and a line on standard error, once a Restore
// asked for in the input not handled yet (read already, or there to be read
// at once) is carried out; input that cannot be read ends it with exit code 1
// too. The end of input, /quit and a failed Restore wait until everything is
// written; a signal asking Quib to end ends it at once, with exit code 0 when
// nothing of the output is left unwritten, and restores nothing. SIGHUP reads
// the settings file again, or ends Quib so where there is none; the settings
// file, if watched, is read again whenever its watch says it may have changed.
#pragma once

#include <functional>
#include <optional>
#include <ostream>

#include "console/ConsoleOutput.h"
#include "console/ConsoleSession.h"
#include "console/LineReader.h"
#include "process/FileWatch.h"
#include "process/CaughtSignals.h"

namespace quib::console {

class InputLoop {
public:
    // The signals, if given, must outlive the loop.
    InputLoop(ConsoleSession& session, LineReader& input, ConsoleOutput& out, std::ostream& err,
              CaughtSignals* caught = nullptr)
        : session_(session), input_(input), out_(out), err_(err), caught_(caught) {}

    LineReader& input() { return input_; }
    // The settings file's watch, waited on beside the rest; it must outlive the loop.
    void watchSettings(FileWatch* watch) { settingsWatch_ = watch; }
    // Readable when the settings file may have changed; -1 when it is not watched.
    int settingsFd() const { return settingsWatch_ != nullptr ? settingsWatch_->fd() : -1; }
    ConsoleOutput& output() { return out_; }
    // Called each time the loop is about to wait for a line: a prompt for a
    // person at a terminal.
    void beforeWaiting(std::function<void()> prompt) { prompt_ = std::move(prompt); }

    // Each gives the exit code once the program should end, else nothing.
    // After input was read: handles every line that is waiting.
    std::optional<int> handleWaiting();
    // After the output became writable, or changed (ConsoleOutput::onChange).
    std::optional<int> handleOutput();
    // After the signals' descriptor became readable.
    std::optional<int> handleSignals();
    // After the settings watch's descriptor became readable.
    void handleSettingsChange();
    // The program ends with the code: waits until the output is written (a
    // signal stops the wait); 1 when it cannot be.
    int end(int code);
    // The wait for input and the rest failed with the errno: said, and the program ends with 1.
    int waitFailed(int error);

    // Reads and handles until the program ends; gives its exit code.
    int run();

private:
    // The exit code once the output was given up, said on standard error.
    std::optional<int> outputLost();
    // Carries out the first Restore among the lines not handled yet, and those
    // standard input has at once; says so on standard error.
    void restoreAskedFor();
    int endBySignal();

    ConsoleSession& session_;
    LineReader& input_;
    ConsoleOutput& out_;
    std::ostream& err_;
    CaughtSignals* caught_;
    FileWatch* settingsWatch_ = nullptr;
    std::function<void()> prompt_;
};

}  // namespace quib::console
