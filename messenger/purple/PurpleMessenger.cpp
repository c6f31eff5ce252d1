/*
 * Finds Pidgin or Finch on the D-Bus session bus and makes the MessengerClient for it. One service
 * object is shared by the windows and by the clients the factory creates. Events should be set
 * before create(), which hands each client its own copy.
 */
#include "messenger/purple/PurpleMessenger.h"

#include <QDBusConnection>
#include <cstdlib>
#include <filesystem>

#include "messenger/purple/BesidePurpleClaim.h"
#include "messenger/purple/ClientIdentity.h"
#include "messenger/purple/DBusPurpleService.h"

namespace quib {

namespace {

// Where no session bus is configured, asking for one would make the D-Bus
// library try to start one: merely looking must not do that.
bool sessionBusConfigured() {
    // An empty variable counts as unset, here and below.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Takes the error so that exists() does not throw; a path that cannot be looked at counts as
    // absent.
    std::error_code ignored;
    // The usual place of a user's bus: /run/user/1000 gives /run/user/1000/bus.
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

}  // namespace

bool purpleServiceOnBus(std::chrono::milliseconds timeout) {
    // The order matters: sessionBus() connects, so it must not run before the check has passed.
    return sessionBusConfigured() && purpleClientOnBus(QDBusConnection::sessionBus(), timeout);
}

// windows_ is built from service_, so the class must declare service_ first.
PurpleMessengerFactory::PurpleMessengerFactory(std::chrono::milliseconds callTimeout,
                                               std::chrono::milliseconds startUpBound)
    : service_(std::make_shared<DBusPurpleService>(callTimeout)),
      windows_(std::make_unique<PurpleWindows>(service_)),
      startUpBound_(startUpBound) {}

PurpleMessengerFactory::~PurpleMessengerFactory() = default;

Outcome PurpleMessengerFactory::claim() {
    if (!service_->busConnected())
        return Outcome::failure("there is no D-Bus session bus, where Pidgin or Finch would be found");
    return claimBesidePurple(QDBusConnection::sessionBus(), service_->callTimeout());
}

void PurpleMessengerFactory::setEvents(PurpleClientEvents events) {
    events_ = std::move(events);
    // Reads events_, since the parameter has been moved from.
    windows_->setNotice(events_.notice);
}

Result<std::shared_ptr<MessengerClient>> PurpleMessengerFactory::create() {
    using Created = Result<std::shared_ptr<MessengerClient>>;
    if (!service_->busConnected())
        return Created::failure("there is no D-Bus session bus, where Pidgin or Finch would be found");
    if (!service_->clientPresent())
        return Created::failure("Pidgin or Finch is not running (no " + std::string(DBusPurpleService::kServiceName) +
                                " of theirs on the session bus)");
    // Set before attach(), which already needs the client's answers.
    service_->boundStartUp(startUpBound_);
    auto client = PurpleClient::attach(service_, events_);
    if (!client) return Created::failure(client.error());
    return Created::of(std::move(client).value());
}

// Valid as long as the factory lives, and usable before create().
PurpleWindows& PurpleMessengerFactory::windows() { return *windows_; }

}  // namespace quib
