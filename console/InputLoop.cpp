#include "console/InputLoop.h"

#include "app/ProgramExit.h"

namespace quib::console {

std::optional<int> InputLoop::handleWaiting() {
    while (const auto line = input_.next()) {
        const LineOutcome outcome = session_.handleLine(*line);
        if (outcome.next != LineOutcome::Next::Continue || !input_.lineWaiting()) out_.flush();
        switch (outcome.next) {
            case LineOutcome::Next::Continue: break;
            case LineOutcome::Next::Quit: return kExitSuccess;
            case LineOutcome::Next::Stop: err_ << "quib-console: " << outcome.error << '\n'; return kExitFailure;
        }
    }
    out_.flush();
    if (input_.done()) return kExitSuccess;
    return std::nullopt;
}

int InputLoop::run() {
    for (;;) {
        (void)input_.read();
        if (const auto code = handleWaiting()) return *code;
    }
}

}  // namespace quib::console
