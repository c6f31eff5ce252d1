// What the client tells on the bus, and when the listener hears it.
//
// Signals are matched without a sender, so a restarted client's messages
// arrive without subscribing again; the service passes on only those of the
// present client. The client's incoming messages and the service's own news
// (a client back, answering again, the bus gone) are queued and handed on
// once no call waits: the listener may call the client from them, never from
// inside another call's wait. Tasks go first, then one message a turn of the
// event loop, so that a command that came in meanwhile (a Restore, an Exit)
// is handled before the next queued message.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "messenger/purple/PurpleService.h"

namespace quib {

// A signal on the bus and the slot that hears it (as SLOT() names it).
struct ClientSignal {
    QString path;
    QString interface;
    QString signal;
    const char* slot;
};

// The signature a ReceivedImMsg really comes with (the introspection data gives 'i' for every string).
QString receivedImMsgSignature();

// Every signal the service hears, for slots named as these: onReceivedImMsg, onAccountsChanged,
// onRosterChanged, onAliasChanged, onStatusChanged (each taking the whole message) and onDisconnected.
std::vector<ClientSignal> clientSignals();

// An incoming message, kept with the client's run it came in.
struct ReceivedMessage {
    ClientRun run;
    PurpleId account;
    std::u16string sender;
    std::u16string message;
    PurpleId conversation;
    std::uint32_t flags;
};

class SignalDelivery {
public:
    using Waiting = std::function<bool()>;
    using PresentRun = std::function<ClientRun()>;
    using Receiver = std::function<void(const ReceivedMessage&)>;
    // context: the object whose thread hands things on; waiting: whether a call waits now; the receiver
    // hears a message only while its run is the present one (its conversation went with an earlier client).
    SignalDelivery(QObject* context, Waiting waiting, PresentRun presentRun, Receiver receiver)
        : context_(context),
          waiting_(std::move(waiting)),
          presentRun_(std::move(presentRun)),
          receiver_(std::move(receiver)) {}

    // Runs the task once no call waits, ahead of any message not yet handed on.
    void later(std::function<void()> task);
    void received(ReceivedMessage message);
    // Hands on what is queued after a turn of the event loop, if anything is.
    void deliverSoon();

private:
    void deliver();

    QObject* context_;
    Waiting waiting_;
    PresentRun presentRun_;
    Receiver receiver_;
    std::deque<std::function<void()>> tasks_;
    std::deque<ReceivedMessage> messages_;
    bool soon_ = false;
};

}  // namespace quib
