// How Quib names a contact where the user reads it (the reply log, the
// console): by the name, and where the name is not the user's own for the
// contact, by the address beside it, so that a stranger who took a known
// name is told apart: "Ann (stranger@example.org)".
#pragma once

#include <string>

#include "messenger/MessengerClient.h"

namespace quib {

// name: what user.userName() gave.
std::u16string shownName(const MessengerUser& user, const std::u16string& name);

}  // namespace quib
