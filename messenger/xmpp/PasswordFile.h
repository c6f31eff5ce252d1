// The password of Quib's own session, read from a file that only its owner
// can read: it is never given on the command line (where every user sees it
// in the process list) nor written anywhere by Quib. A process that reads it
// makes no core dump from then on, and other processes of the user cannot
// read its memory; each copy is overwritten when it is let go.
#pragma once

#include <string>

#include "common/Outcome.h"

namespace quib::xmpp {

// The file's first line, without its line break. Refused, with the file named, when the file is not a
// regular file of the user running Quib, when its group or others have any access to it (mode 0600 or
// 0400 only; the advice names the file itself where the path leads there through a symbolic link), or
// when it is empty or too long to be a password. Before anything is read the process is kept out of
// core dumps (keepOutOfCoreDumps); a failure to do so refuses the file too.
Result<std::string> readPasswordFile(const std::string& path);

// No core dump from now on, and no reading of this process's memory by other processes of the user:
// not dumpable, and a core size limit of 0.
Outcome keepOutOfCoreDumps();

// Overwrites every byte the string holds, up to its capacity (what a move leaves behind in its own
// buffer too), and empties it.
void wipeSecret(std::string& secret);

}  // namespace quib::xmpp
