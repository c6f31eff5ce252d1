// How Quib waits for what it asks on the session bus, in one place: a call to
// the client waits for its answer at most its time-out, measured exactly (Qt
// D-Bus's own time-out runs on a coarse timer that gives up early), while the
// program's other events are handled (its input read, its window drawn); a
// question to the bus itself, which the bus answers at once, waits without
// handling anything, bounded the same way. When the program's event loop is
// told to end, every waiting call gives up at once and every later one fails.
//
// Quib's own changes (an alias, a status) are kept until the client tells of
// them: what the client tells of the same object is what Quib's call did, not
// a change of the user's. The client tells of a change before it answers the
// call that made it, but the word may reach Quib after the answer (the bus
// connection holds back signals until the event loop first runs, and an
// answer already in when the wait begins is taken at once), so a word is
// matched to Quib's calls by what it says, never by whether a call waits.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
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
    // or nothing when the wait ran out or the program is ending. A change the client tells of (toldOf)
    // is kept until it does, unless the client refused it.
    std::optional<QDBusMessage> answer(const QDBusMessage& request, std::chrono::milliseconds wait, bool toldOf);
    // Runs once each call is sent, before its wait looks for the answer: where a test has the answer
    // come first.
    void beforeEachWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }
    // A question to the bus was asked, counted with the calls.
    void askedBus() { ++made_; }

    // A call is waiting for its answer.
    bool waiting() const { return waits_ > 0; }
    // The program's event loop was told to end while a call waited.
    bool ending() const { return ending_; }
    // Every call to the client or the bus that waited for its answer.
    std::uint64_t made() const { return made_; }

    // Another client took the name: nothing the old one tells of is Quib's any more.
    void forgetChanges() { changes_.clear(); }
    // Whether the client's word of a change of the object (any, for -1) is of one of Quib's changes made
    // with the method: isIt tells, for each not yet told of (oldest first, by its call's arguments),
    // whether the word is of it. That one and those before it are told of then; with none, the word is
    // someone else's, and none of those is still to be told of.
    bool byQuib(const char* method, PurpleId object, const std::function<bool(const QVariantList&)>& isIt);

private:
    struct Change {
        QString method;
        QVariantList arguments;
    };

    QDBusConnection bus_;
    std::function<void()> beforeWait_;
    int waits_ = 0;
    bool ending_ = false;
    std::uint64_t made_ = 0;
    std::vector<Change> changes_;  // not yet told of, oldest first
};

}  // namespace quib
