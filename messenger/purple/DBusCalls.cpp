#include "messenger/purple/DBusCalls.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace quib {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

constexpr std::chrono::milliseconds kShortestWait{1};
constexpr std::chrono::milliseconds kLongestWait{std::chrono::minutes(10)};

// The D-Bus library's own limit for a call, which runs on a coarse timer and may give up a twentieth
// early: set well past Quib's own, exact one, so that only Quib's decides.
std::chrono::milliseconds libraryLimit(std::chrono::milliseconds wait) {
    return wait + wait / 4 + std::chrono::milliseconds(250);
}

}  // namespace

int busMilliseconds(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::clamp(timeout, kShortestWait, kLongestWait).count());
}

bool isTimeoutError(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

bool isGoneError(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

QDBusMessage askBus(const QDBusConnection& bus, const char* method, const QVariantList& arguments,
                    std::chrono::milliseconds timeout) {
    QDBusMessage request =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QString::fromLatin1(method));
    request.setArguments(arguments);
    return bus.call(request, QDBus::Block, busMilliseconds(timeout));
}

DBusCalls::Asked DBusCalls::askedBy(const QDBusMessage& request) {
    const QVariantList arguments = request.arguments();
    return {request.member(), arguments.isEmpty() ? 0 : arguments.first().toInt()};
}

std::optional<QDBusMessage> DBusCalls::answer(const QDBusMessage& request, std::chrono::milliseconds wait) {
    ++made_;
    const Asked asked = askedBy(request);
    waiting_.push_back(asked);
    QDBusPendingCall pending = bus_.asyncCall(request, busMilliseconds(libraryLimit(wait)));
    bool expired = false;
    if (!pending.isFinished()) {
        QEventLoop loop;
        QDBusPendingCallWatcher answered(pending);
        QObject::connect(&answered, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setTimerType(Qt::PreciseTimer);
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            expired = true;
            loop.quit();
        });
        limit.start(wait);
        ++waits_;
        loop.exec();
        --waits_;
    }
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), asked));
    if (pending.isFinished()) return pending.reply();
    // Neither answered nor out of time: the event loop was told to end, and this wait with it.
    if (!expired) ending_ = true;
    return std::nullopt;
}

void DBusCalls::ranOut(const QDBusMessage& request) { late_.push_back(askedBy(request)); }

bool DBusCalls::byQuib(const char* method, PurpleId object) {
    const Asked told{QString::fromLatin1(method), object};
    if (std::find(waiting_.begin(), waiting_.end(), told) != waiting_.end()) return true;
    const auto late = std::find(late_.begin(), late_.end(), told);
    if (late == late_.end()) return false;
    late_.erase(late);
    return true;
}

}  // namespace quib
