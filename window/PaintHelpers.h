// The toolkit hands the rows of a tall fill (the conversation's scroll bar,
// drawn at start-up) to the helper threads of its global pool, and each
// helper ends 30 s after its last task: a wake-up of a program that has been
// left alone since it started. Quib keeps the helpers for its whole run, idle
// without a timeout, as its own threads would be.
#pragma once

namespace quib::window {

void keepPaintHelpers();

}  // namespace quib::window
