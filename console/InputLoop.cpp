/*
 * Waits with poll() for input, writable output, caught signals and settings changes, and hands
 * each to its handler. A handler returns nothing to go on or an exit code to end with, which the
 * caller must pass on at once. Whatever may have written output is followed by outputLost(), which
 * turns a given-up output into the failure code. There are two ordinary ways out: end() waits for
 * the output to be written, while endBySignal() tries just once.
 */
#include "console/InputLoop.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <variant>

#include "app/ProgramExit.h"
#include "console/Joined.h"

namespace quib::console {

namespace {
constexpr std::string_view kProgram = "quib-console: ";
}  // namespace

std::optional<int> InputLoop::handleWaiting() {
    while (const auto line = input_.next()) {
        // An overlong line still goes through the session, as NotUnderstood, so that whoever sent
        // it gets an error event and the lines after it are handled as usual.
        const LineOutcome outcome =
            line->tooLong ? session_.run(NotUnderstood{joined({"line longer than ", std::to_string(input_.longestLine()),
                                                                " bytes, skipped"})})
                          : session_.handleLine(line->text);
        // A peer waiting for the answer to its line gets it before the program waits for more.
        if (outcome.next == LineOutcome::Next::Continue && !input_.lineWaiting()) out_.send();
        // Checked after each line, because a long run of lines can fill the buffer past its bound
        // before any send. It comes before the outcome, so a /quit whose output is lost ends with
        // failure.
        if (const auto lost = outputLost()) return lost;
        switch (outcome.next) {
            case LineOutcome::Next::Continue: break;
            case LineOutcome::Next::Quit: return end(kExitSuccess);
            case LineOutcome::Next::Stop: {
                // Draining first puts the session's last events out before the reason appears on
                // standard error.
                const int code = end(kExitFailure);
                err_ << kProgram << outcome.error << '\n';
                return code;
            }
        }
    }
    out_.send();
    if (const auto lost = outputLost()) return lost;
    if (!input_.done()) return std::nullopt;
    if (const int failure = input_.failure(); failure != 0) {
        err_ << kProgram << "could not read standard input: " << std::strerror(failure) << '\n';
        return end(kExitFailure);
    }
    return end(kExitSuccess);
}

std::optional<int> InputLoop::handleOutput() {
    out_.send();
    return outputLost();
}

std::optional<int> InputLoop::handleSignals() {
    if (caught_ == nullptr) return std::nullopt;
    while (const auto request = caught_->next()) {
        switch (*request) {
            case SignalRequest::End: return endBySignal();
            case SignalRequest::ReadSettings:
                // Without a settings file to read again, the hang-up signal keeps its usual
                // meaning and ends the program.
                if (!session_.readSettingsAgain()) return endBySignal();
                break;
        }
    }
    return std::nullopt;
}

void InputLoop::handleSettingsChange() {
    if (settingsWatch_ != nullptr && settingsWatch_->changed()) session_.settingsMayHaveChanged();
}

// A lost output is announced and the pending Restore looked for on each call, so callers return
// the code immediately; a second call would repeat both.
std::optional<int> InputLoop::outputLost() {
    switch (out_.state()) {
        case ConsoleOutput::State::Writing: return std::nullopt;
        case ConsoleOutput::State::Failed:
        case ConsoleOutput::State::Overflowed: break;
    }
    err_ << kProgram << out_.trouble() << '\n';
    restoreAskedFor();
    return kExitFailure;
}

void InputLoop::restoreAskedFor() {
    for (;;) {
        while (const auto line = input_.next()) {
            // Lines are only parsed here. Commands other than a Restore are dropped, since their
            // events could no longer be shown.
            if (line->tooLong || !std::holds_alternative<RestoreNickname>(session_.parseLine(line->text))) continue;
            const LineOutcome outcome = session_.run(RestoreNickname{});
            if (outcome.next == LineOutcome::Next::Stop)
                err_ << kProgram << outcome.error << '\n';
            else
                err_ << kProgram << "Restore Original Nickname was carried out before the end\n";
            return;
        }
        if (input_.ended()) return;
        pollfd ready{input_.fd(), POLLIN, 0};
        // A timeout of zero takes what is there already and never waits for a peer that may send
        // nothing more. A failed poll ends the search too.
        if (poll(&ready, 1, 0) <= 0) return;
        (void)input_.read();
    }
}

int InputLoop::endBySignal() {
    // One attempt without waiting, so a reader that has stopped cannot hold up the end.
    out_.send();
    switch (out_.state()) {
        case ConsoleOutput::State::Writing: break;
        case ConsoleOutput::State::Failed:
        case ConsoleOutput::State::Overflowed: err_ << kProgram << out_.trouble() << '\n'; return kExitFailure;
    }
    if (out_.unwritten() == 0) return kExitSuccess;
    err_ << kProgram << "ended with " << out_.unwritten() << " bytes of standard output not written\n";
    return kExitFailure;
}

int InputLoop::end(int code) {
    // The signals' descriptor lets a signal break off the wait. The given code survives only if
    // everything was written: end(kExitSuccess) with bytes left over returns kExitFailure.
    if (out_.drain(caught_ != nullptr ? caught_->fd() : -1)) return code;
    switch (out_.state()) {
        case ConsoleOutput::State::Writing:
            // A signal stopped the wait.
            err_ << kProgram << "ended with " << out_.unwritten() << " bytes of standard output not written\n";
            break;
        case ConsoleOutput::State::Failed:
        case ConsoleOutput::State::Overflowed: err_ << kProgram << out_.trouble() << '\n'; break;
    }
    return kExitFailure;
}

int InputLoop::waitFailed(int error) {
    err_ << kProgram << "could not wait for standard input: " << std::strerror(error) << '\n';
    return end(kExitFailure);
}

int InputLoop::run() {
    bool lineAsked = false;
    for (;;) {
        // The prompt comes once per round of input; waking for output, a signal or the settings
        // does not repeat it.
        if (!lineAsked) {
            if (prompt_) prompt_();
            lineAsked = true;
            if (const auto lost = outputLost()) return *lost;
        }
        // poll() skips negative descriptors and leaves their revents at 0. Standard output is
        // watched only while bytes wait, since a descriptor that is writable nearly all the time
        // would otherwise keep the loop spinning.
        std::array<pollfd, 4> ready{{{input_.fd(), POLLIN, 0},
                                     {out_.unwritten() > 0 ? out_.fd() : -1, POLLOUT, 0},
                                     {caught_ != nullptr ? caught_->fd() : -1, POLLIN, 0},
                                     {settingsFd(), POLLIN, 0}}};
        if (poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return waitFailed(errno);
        }
        // Signals come first, so a request to end is obeyed before waiting lines are handled.
        if (ready[2].revents != 0)
            if (const auto code = handleSignals()) return *code;
        if (ready[3].revents != 0) handleSettingsChange();
        if (ready[1].revents != 0)
            if (const auto code = handleOutput()) return *code;
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
        // has to find the end of input.
        if (ready[0].revents != 0) {
            (void)input_.read();
            if (const auto code = handleWaiting()) return *code;
            lineAsked = false;
        }
    }
}

}  // namespace quib::console
