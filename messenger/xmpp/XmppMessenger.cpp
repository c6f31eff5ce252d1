/*
 * Builds the signed-in client and then lets the program's loop drive it. create() goes from the
 * address to the journal, the password file, the library, the connection and the client, and stops
 * with the reason at the first that fails. Afterwards waiting() joins the socket's needs with the
 * client's next timer, and run() serves both. The messenger owns the journal and the connection
 * the client works on, but holds the client itself only weakly, so it has to outlive the client.
 */
#include "messenger/xmpp/XmppMessenger.h"

#include <poll.h>

#include <iostream>

#include "app/JournalReport.h"
#include "messenger/journal/SqliteJournal.h"
#include "messenger/xmpp/PasswordFile.h"
#include "messenger/xmpp/StropheConnection.h"
#include "messenger/xmpp/StropheLibrary.h"
#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppClient.h"

namespace quib::xmpp {

XmppAccount xmppAccount(const XmppAccountOptions& options) {
    XmppAccount account;
    account.address = options.jid;
    account.passwordFile = options.passwordFile;
    account.host = options.host;
    account.port = options.port;
    account.caFile = options.caFile;
    return account;
}

XmppMessenger::XmppMessenger(XmppAccount account, std::string program, Notice notice)
    : account_(std::move(account)), notice_(std::move(notice)) {
    if (!notice_)
        notice_ = [program = std::move(program)](const std::string& said) {
            std::cerr << program << ": " << said << '\n';
        };
}

XmppMessenger::~XmppMessenger() = default;

Result<std::shared_ptr<MessengerClient>> XmppMessenger::create() {
    using Created = Result<std::shared_ptr<MessengerClient>>;
    auto address = parseAddress(account_.address);
    if (!address) return Created::failure("the address " + account_.address + " is no XMPP address: " + address.error());
    if (address.value().local.empty())
        return Created::failure("the address " + account_.address + " names no user (user@domain)");
    if (address.value().resource.empty()) address.value().resource = kQuibResource;
    // Opened once and kept, so a further create() after a failed sign-in goes on with the same
    // journal.
    if (!journal_) {
        const auto place = journalPath();
        if (!place) return Created::failure("no place for the journal of unanswered messages: neither HOME nor XDG_STATE_HOME is set");
        auto opened = journal::SqliteJournal::open(*place);
        if (!opened) return Created::failure(opened.error());
        journal_ = std::move(opened).value();
    }
    auto password = readPasswordFile(account_.passwordFile);
    if (!password) return Created::failure(password.error());
    if (Outcome opened = openStrophe(); !opened) return Created::failure(opened);

    StropheSettings settings;
    settings.address = address.value().full();
    settings.password = std::move(password).value();
    // What the move left in the read's own buffer goes too.
    wipeSecret(password.value());
    settings.host = account_.host;
    settings.port = account_.port;
    settings.caFile = account_.caFile;
    settings.interruptFd = interruptFd_;
    // The client of an earlier attempt goes before its connection.
    client_.reset();
    connection_ = std::make_unique<StropheConnection>(std::move(settings));
    wipeSecret(settings.password);
    auto client = std::make_shared<XmppClient>(*connection_, address.value(), notice_);
    client->setWake(wake_);
    client->setJournal(journal_.get());
    // This and the other hooks are set before start(), because signing in already waits for the
    // server and has to end when a signal is caught.
    if (interruptFd_ >= 0)
        client->setInterrupted([fd = interruptFd_] {
            // A time-out of 0 only looks. The signal's byte is not read here, so the program's
            // loop still finds it.
            pollfd caught{fd, POLLIN, 0};
            return ::poll(&caught, 1, 0) > 0 && (caught.revents & POLLIN) != 0;
        });
    if (Outcome started = client->start(); !started)
        return Created::failure("could not sign in to XMPP as " + address.value().full() + ": " + started.error());
    // Set only once the client has started. When the caller lets go of the client, the lock()
    // calls below come back empty and those methods do without it.
    client_ = client;
    return Created::of(std::move(client));
}

XmppWait XmppMessenger::waiting() const {
    if (!connection_) return {};
    XmppWait wait = connection_->waiting();
    if (const auto client = client_.lock()) {
        if (const auto at = client->wakeAt()) {
            // Rounded up: with 0.4 ms left, rounding down would give 0 and the loop would spin
            // until the timer is due.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at - Clock::now());
            // A timer 5 ms overdue gives 0, not -5, which poll() would take as waiting without
            // end.
            wait.timeout = sooner(wait.timeout, std::max(left, std::chrono::milliseconds::zero()));
        }
    }
    return wait;
}

// Also "" before the journal is open and when its count cannot be read.
std::string XmppMessenger::journalNotice() const {
    if (!journal_) return {};
    const auto waiting = journal_->waiting();
    return waiting ? waitingNotice(waiting.value()) : std::string();
}

bool XmppMessenger::endedForGood() const {
    const auto client = client_.lock();
    return client && client->endedForGood().has_value();
}

void XmppMessenger::run() {
    if (!connection_) return;
    // Goes first, so that tick() finds the stanzas of this run already handed on.
    connection_->process();
    if (const auto client = client_.lock()) client->tick();
}

}  // namespace quib::xmpp
