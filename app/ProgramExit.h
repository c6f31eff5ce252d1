// The exit codes both programs end with.
#pragma once

namespace quib {

inline constexpr int kExitSuccess = 0;
// Start-up or Restore Original Nickname failed, or the program could not go on.
inline constexpr int kExitFailure = 1;
// The command line was not understood.
inline constexpr int kExitUsage = 2;

}  // namespace quib
