// How Quib waits for what it asks on the session bus, in one place: a call to
// the client waits for its answer at most its time-out, measured exactly (Qt
// D-Bus's own time-out runs on a coarse timer that gives up early), while the
// program's other events are handled (its input read, its window drawn); a
// question to the bus itself, which the bus answers at once, waits without
// handling anything, bounded the same way. When the program's event loop is
// told to end, every waiting call gives up at once and every later one fails.
//
// The calls of Quib's that wait, or that ran out of time and that the client
// may still carry out, are kept: what the client tells meanwhile about the
// same object is what the call did, not a change of the user's.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "messenger/purple/PurpleService.h"

namespace quib {

// Qt D-Bus takes an int of milliseconds, where 0 and below mean its own default of 25 s: every wait is kept
// between one millisecond and ten minutes.
int busMilliseconds(std::chrono::milliseconds timeout);

// The bus's own errors for an answer that did not come in time, and for a peer that is not there.
bool isTimeoutError(const QString& errorName);
bool isGoneError(const QString& errorName);

// Asks the bus itself (org.freedesktop.DBus), waiting at most the time-out for its answer.
QDBusMessage askBus(const QDBusConnection& bus, const char* method, const QVariantList& arguments,
                    std::chrono::milliseconds timeout);
inline QDBusMessage askBus(const QDBusConnection& bus, const char* method, const QString& argument,
                           std::chrono::milliseconds timeout) {
    return askBus(bus, method, QVariantList{argument}, timeout);
}

class DBusCalls {
public:
    explicit DBusCalls(const QDBusConnection& bus) : bus_(bus) {}

    // Waits for the call's answer at most the wait, handling the program's events meanwhile: the answer,
    // or nothing when the wait ran out or the program is ending. The object is the call's first argument,
    // what the client's signals about the call's change name.
    std::optional<QDBusMessage> answer(const QDBusMessage& request, std::chrono::milliseconds wait);
    // A question to the bus was asked, counted with the calls.
    void askedBus() { ++made_; }

    // A call is waiting for its answer.
    bool waiting() const { return waits_ > 0; }
    // The program's event loop was told to end while a call waited.
    bool ending() const { return ending_; }
    // Every call to the client or the bus that waited for its answer.
    std::uint64_t made() const { return made_; }

    // The call ran out of time: the client may still carry it out.
    void ranOut(const QDBusMessage& request);
    // Another client took the name: nothing the old one does is Quib's any more.
    void forgetLate() { late_.clear(); }
    // Whether a change the client tells of is Quib's own: its call for it waits, or just ran out of time
    // (that one is taken as told, once).
    bool byQuib(const char* method, PurpleId object);

private:
    // A call that is waiting for its answer, or ran out of time.
    struct Asked {
        QString method;
        PurpleId object = 0;
        friend bool operator==(const Asked&, const Asked&) = default;
    };
    static Asked askedBy(const QDBusMessage& request);

    QDBusConnection bus_;
    int waits_ = 0;
    bool ending_ = false;
    std::uint64_t made_ = 0;
    std::vector<Asked> waiting_;
    std::vector<Asked> late_;
};

}  // namespace quib
