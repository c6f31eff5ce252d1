#include "messenger/purple/DBusCalls.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <iterator>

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

std::optional<QDBusMessage> DBusCalls::answer(const QDBusMessage& request, std::chrono::milliseconds wait,
                                              bool toldOf) {
    ++made_;
    if (toldOf) changes_.push_back({request.member(), request.arguments()});
    QDBusPendingCall pending = bus_.asyncCall(request, busMilliseconds(libraryLimit(wait)));
    if (beforeWait_) beforeWait_();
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
    if (pending.isFinished()) {
        QDBusMessage reply = pending.reply();
        // Refused, the change was not made and is not told of; one that ran out of time may still be.
        if (toldOf && reply.type() == QDBusMessage::ErrorMessage && !isTimeoutError(reply.errorName())) {
            const auto mine = std::find_if(changes_.rbegin(), changes_.rend(), [&](const Change& c) {
                return c.method == request.member() && c.arguments == request.arguments();
            });
            if (mine != changes_.rend()) changes_.erase(std::next(mine).base());
        }
        return reply;
    }
    // Neither answered nor out of time: the event loop was told to end, and this wait with it.
    if (!expired) ending_ = true;
    return std::nullopt;
}

bool DBusCalls::byQuib(const char* method, PurpleId object, const std::function<bool(const QVariantList&)>& isIt) {
    const auto ofObject = [&](const Change& c) {
        return c.method == QLatin1String(method) &&
               (object < 0 || (!c.arguments.isEmpty() && c.arguments.first().toInt() == object));
    };
    const auto told = std::find_if(changes_.begin(), changes_.end(),
                                   [&](const Change& c) { return ofObject(c) && isIt(c.arguments); });
    const bool quibs = told != changes_.end();
    const auto end = quibs ? std::next(told) : changes_.end();
    changes_.erase(std::remove_if(changes_.begin(), end, ofObject), end);
    return quibs;
}

}  // namespace quib
