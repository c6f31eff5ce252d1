// The name a Quib holds on the session bus while it runs beside Pidgin/Finch
// there, so that two Quibs never answer the same messenger's contacts.
#pragma once

#include <QDBusConnection>
#include <chrono>

#include "common/Outcome.h"

namespace quib {

// One per messenger.
inline constexpr const char* kQuibBesidePurple = "org.example.quib.BesidePurple";
// Takes the name for this Quib; fails with "Quib is already running beside this messenger" when
// another Quib holds it.
Outcome claimBesidePurple(const QDBusConnection& bus, std::chrono::milliseconds timeout);

}  // namespace quib
