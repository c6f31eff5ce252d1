// The password of Quib's own session, read from a file that only its owner
// can read: it is never given on the command line (where every user sees it
// in the process list) nor written anywhere by Quib.
#pragma once

#include <string>

#include "common/Outcome.h"

namespace quib::xmpp {

// The file's first line, without its line break. Refused, with the file named, when the file is not a
// regular file of the user running Quib, when its group or others have any access to it (mode 0600 or
// 0400 only), or when it is empty or too long to be a password.
Result<std::string> readPasswordFile(const std::string& path);

}  // namespace quib::xmpp
