#include "messenger/purple/ClientIdentity.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "messenger/purple/DBusCalls.h"

namespace quib {

QString ownerOfClientName(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    const QDBusMessage reply =
        askBus(bus, "GetNameOwner", QString::fromLatin1(kClientServiceName), timeout);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().value(0).toString();
}

std::string executableOf(unsigned process) {
    std::error_code failed;
    std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", failed).string();
    if (failed) return {};
    return exe;
}

bool isClientCredentials(const QVariantMap& credentials, unsigned user, const ExecutableOf& executable) {
    bool known = false;
    const uint owner = credentials.value(QStringLiteral("UnixUserID")).toUInt(&known);
    if (!known || owner != user) return false;
    const uint process = credentials.value(QStringLiteral("ProcessID")).toUInt(&known);
    if (!known || process == 0) return false;
    std::string exe = executable(process);
    if (exe.empty()) return false;
    constexpr std::string_view kReplaced = " (deleted)";
    if (exe.ends_with(kReplaced)) exe.resize(exe.size() - kReplaced.size());
    const std::string name = std::filesystem::path(exe).filename().string();
    return name == "pidgin" || name == "finch";
}

bool isClientProcess(const QDBusConnection& bus, const QString& owner, std::chrono::milliseconds timeout) {
    if (owner.isEmpty()) return false;
    const QDBusMessage credentials = askBus(bus, "GetConnectionCredentials", owner, timeout);
    if (credentials.type() != QDBusMessage::ReplyMessage) return false;
    QVariantMap values;
    credentials.arguments().value(0).value<QDBusArgument>() >> values;
    return isClientCredentials(values, static_cast<unsigned>(::getuid()), executableOf);
}

bool purpleClientOnBus(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return false;
    return isClientProcess(bus, ownerOfClientName(bus, timeout), timeout);
}

}  // namespace quib
