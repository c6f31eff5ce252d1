// Who holds the client's service name, and whether that is the real client:
// a process of this user whose executable is Pidgin's or Finch's, as the bus
// reports the owner's credentials and the system its executable. Any other
// owner (a process queued for the name that got it when the client quit, say)
// counts as no client at all.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <string>

namespace quib {

// The name the client holds on the session bus.
inline constexpr const char* kClientServiceName = "im.pidgin.purple.PurpleService";

// The owner's unique bus name, or empty when nobody holds the service (or the bus did not say in time).
QString ownerOfClientName(const QDBusConnection& bus, std::chrono::milliseconds timeout);

// The executable of a process ("/usr/bin/finch"), or empty when it cannot be told.
using ExecutableOf = std::function<std::string(unsigned process)>;
// Its /proc entry's link.
std::string executableOf(unsigned process);

// Whether the bus's credentials answer (GetConnectionCredentials) is the real client's: the user's own id
// and a process whose executable is Pidgin or Finch (an upgrade that replaced the file leaves " (deleted)").
bool isClientCredentials(const QVariantMap& credentials, unsigned user, const ExecutableOf& executable);

// Whether the owner's bus connection is the real client's, as the bus and the system tell.
bool isClientProcess(const QDBusConnection& bus, const QString& owner, std::chrono::milliseconds timeout);

// Whether the real client owns the service name on the session bus, asked with a bounded wait.
bool purpleClientOnBus(const QDBusConnection& bus, std::chrono::milliseconds timeout);

}  // namespace quib
