#include "messenger/purple/PurpleMessenger.h"

#include <QDBusConnection>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include "messenger/purple/DBusPurpleService.h"
#include "messenger/purple/PurpleClient.h"

namespace quib {

namespace {

// Where no session bus is configured, asking for one would make the D-Bus
// library try to start one: merely looking must not do that.
bool sessionBusConfigured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

}  // namespace

bool purpleServiceOnBus(std::chrono::milliseconds timeout) {
    return sessionBusConfigured() && purpleOwnerOnBus(QDBusConnection::sessionBus(), timeout);
}

PurpleMessengerFactory::PurpleMessengerFactory(std::string program, std::chrono::milliseconds callTimeout)
    : program_(std::move(program)),
      service_(std::make_shared<DBusPurpleService>(callTimeout)),
      windows_(std::make_unique<PurpleWindows>(service_)) {}

PurpleMessengerFactory::~PurpleMessengerFactory() = default;

Result<std::shared_ptr<MessengerClient>> PurpleMessengerFactory::create() {
    using Created = Result<std::shared_ptr<MessengerClient>>;
    if (!service_->busConnected())
        return Created::failure("there is no D-Bus session bus, where Pidgin or Finch would be found");
    if (!service_->clientPresent())
        return Created::failure("Pidgin or Finch is not running (no " + std::string(DBusPurpleService::kServiceName) +
                                " on the session bus)");
    auto client = PurpleClient::attach(
        service_, [program = program_](const std::string& notice) { std::cerr << program << ": " << notice << '\n'; });
    if (!client) return Created::failure(client.error());
    return Created::of(std::move(client).value());
}

PurpleWindows& PurpleMessengerFactory::windows() { return *windows_; }

}  // namespace quib
