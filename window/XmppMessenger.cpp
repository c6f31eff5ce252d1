#include "window/XmppMessenger.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "app/ProgramExit.h"
#include "messenger/xmpp/XmppMessenger.h"

namespace quib::window {

namespace {

class QtXmppMessenger final : public MessengerBackend, private MessengerFactory {
public:
    QtXmppMessenger(const XmppAccountOptions& options, int interruptFd) : xmpp_(xmpp::xmppAccount(options)) {
        xmpp_.setInterrupt(interruptFd);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { runAndRearm(); });
        // Work that comes while the loop is elsewhere (in a menu's Restore) is picked up once it is back.
        xmpp_.setWake([this] {
            // A run under way ticks the session before it ends, and so takes the work along.
            if (wakePosted_ || running_) return;
            wakePosted_ = true;
            QTimer::singleShot(0, &context_, [this] {
                wakePosted_ = false;
                runAndRearm();
            });
        });
    }

    // Hands out this object, not xmpp_, so that making a client passes through create() and its
    // rearm().
    MessengerFactory& factory() override { return *this; }
    WindowMessages& windows() override { return xmpp_.windows(); }

private:
    Result<std::shared_ptr<MessengerClient>> create() override {
        auto client = xmpp_.create();
        rearm();
        return client;
    }

    void runAndRearm() {
        running_ = true;
        xmpp_.run();
        running_ = false;
        // Said on standard error by the session already; the window goes as on Exit.
        if (xmpp_.endedForGood()) QCoreApplication::exit(kExitSessionEnded);
        rearm();
    }

    // Watches what the session waits for now; the socket is a new one after every sign-in.
    void rearm() {
        const xmpp::XmppWait wait = xmpp_.waiting();
        if (wait.fd != fd_) {
            readable_.reset();
            writable_.reset();
            fd_ = wait.fd;
            if (fd_ >= 0) {
                readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
                writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
                QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] { runAndRearm(); });
                QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { runAndRearm(); });
            }
        }
        if (readable_) readable_->setEnabled(wait.read);
        // An idle socket is nearly always writable, so leaving this enabled with nothing to send
        // would keep the loop spinning.
        if (writable_) writable_->setEnabled(wait.write);
        if (wait.timeout) {
            // The cap keeps the value within an int: a wait of 172800000 ms is cut to 86400000,
            // after which the session runs and rearm() asks again.
            timer_.start(static_cast<int>(std::min<long long>(wait.timeout->count(), 24LL * 3600 * 1000)));
        } else {
            timer_.stop();
        }
    }

    xmpp::XmppMessenger xmpp_;
    QObject context_;
    QTimer timer_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    int fd_ = -1;
    bool wakePosted_ = false;
    bool running_ = false;
};

}  // namespace

std::unique_ptr<MessengerBackend> xmppMessenger(const XmppAccountOptions& account, int interruptFd) {
    return std::make_unique<QtXmppMessenger>(account, interruptFd);
}

}  // namespace quib::window
