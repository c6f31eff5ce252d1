#include "console/InputLoop.h"

#include <cstring>
#include <string>

#include "app/ProgramExit.h"
#include "console/Joined.h"

namespace quib::console {

bool InputLoop::flushed() { return !outputFailed("quib-console", out_, err_); }

std::optional<int> InputLoop::handleWaiting() {
    while (const auto line = input_.next()) {
        const LineOutcome outcome =
            line->tooLong ? session_.run(NotUnderstood{joined({"line longer than ", std::to_string(input_.longestLine()),
                                                                " bytes, skipped"})})
                          : session_.handleLine(line->text);
        if ((outcome.next != LineOutcome::Next::Continue || !input_.lineWaiting()) && !flushed()) return kExitFailure;
        switch (outcome.next) {
            case LineOutcome::Next::Continue: break;
            case LineOutcome::Next::Quit: return kExitSuccess;
            case LineOutcome::Next::Stop: err_ << "quib-console: " << outcome.error << '\n'; return kExitFailure;
        }
    }
    if (!flushed()) return kExitFailure;
    if (!input_.done()) return std::nullopt;
    if (const int failure = input_.failure(); failure != 0) {
        err_ << "quib-console: could not read standard input: " << std::strerror(failure) << '\n';
        return kExitFailure;
    }
    return kExitSuccess;
}

int InputLoop::run() {
    for (;;) {
        if (prompt_) prompt_();
        (void)input_.read();
        if (const auto code = handleWaiting()) return *code;
    }
}

}  // namespace quib::console
