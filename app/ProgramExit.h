// The exit codes both programs end with, and how either tells that its
// standard output was lost.
#pragma once

#include <ostream>
#include <string_view>

namespace quib {

inline constexpr int kExitSuccess = 0;
// Start-up or Restore Original Nickname failed, or the program could not go on.
inline constexpr int kExitFailure = 1;
// The command line was not understood.
inline constexpr int kExitUsage = 2;
// Quib's own XMPP session cannot go on: another session took over its resource, the password was
// refused on signing in again, or another loss that trying again cannot mend. A service manager must
// not start the program again by itself (systemd: RestartPreventExitStatus=3), or two sessions would
// take the resource back and forth.
inline constexpr int kExitSessionEnded = 3;

// Flushes the output; true, once said on the error stream, when what was
// written could not be (standard output full, closed, a broken pipe).
inline bool outputFailed(std::string_view program, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out.good()) return false;
    err << program << ": could not write to standard output\n";
    return true;
}

}  // namespace quib
