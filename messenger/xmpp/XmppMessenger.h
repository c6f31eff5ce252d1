// Quib's own XMPP session, for the front ends: the user's account as given on
// the command line (or in the settings file), signed in when Quib attaches,
// and run by the program's own loop, which waits on what waiting() says and
// then calls run(). Between messages the loop sleeps on the socket alone.
//
//   quib::xmpp::XmppMessenger xmpp(account);
//   quib::Quib quib(table, site, xmpp, xmpp.windows(), canvas);
//   quib.Form_Load();
//   for (;;) { wait for xmpp.waiting() and the program's own input; xmpp.run(); ... }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/XmppOptions.h"
#include "messenger/MessengerClient.h"
#include "messenger/UnansweredJournal.h"
#include "messenger/xmpp/NoConversationWindows.h"
#include "messenger/xmpp/XmppWait.h"

namespace quib::xmpp {

class StropheConnection;
class XmppClient;

struct XmppAccount {
    std::string address;       // user@domain, or with a resource of Quib's own
    std::string passwordFile;  // readable by its owner alone
    std::string host;          // empty: the address's domain, found as servers are (DNS SRV)
    std::uint16_t port = 0;
    std::string caFile;        // a further certificate authority to trust, beside the system's
};

// The account as both programs' options give it.
XmppAccount xmppAccount(const XmppAccountOptions& options);

// The resource Quib signs in with when the address names none.
inline constexpr const char* kQuibResource = "quib";

class XmppMessenger final : public MessengerFactory {
public:
    using Notice = std::function<void(const std::string&)>;

    // notice hears what Quib did on its own (a lost connection, its return); by default standard error,
    // in the program's name.
    explicit XmppMessenger(XmppAccount account, std::string program = "quib", Notice notice = {});
    ~XmppMessenger() override;
    XmppMessenger(const XmppMessenger&) = delete;
    XmppMessenger& operator=(const XmppMessenger&) = delete;

    // Opens the journal of unanswered messages (journalPath()), reads the password file and signs in;
    // the failure says why not (the journal, the file, the certificate, no TLS, the password refused,
    // the server not reached).
    Result<std::shared_ptr<MessengerClient>> create() override;
    WindowMessages& windows() { return windows_; }

    XmppWait waiting() const;
    void run();
    // "N messages Quib did not answer are waiting..." for the journal; "" when none waits.
    std::string journalNotice() const;
    // The session has ended for good (XmppClient::endedForGood): the program cannot go on.
    bool endedForGood() const;
    // Told when the session has work outside a run (see XmppClient::setWake); set before create().
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
    // The caught signals' descriptor, readable once one waits: signing in and every wait for the server
    // end at once then, TLS handshake included, so that a signal ends the program within a second.
    void setInterrupt(int fd) { interruptFd_ = fd; }

private:
    XmppAccount account_;
    Notice notice_;
    std::function<void()> wake_;
    int interruptFd_ = -1;
    NoConversationWindows windows_;
    std::unique_ptr<UnansweredJournal> journal_;
    std::unique_ptr<StropheConnection> connection_;
    std::weak_ptr<XmppClient> client_;
};

}  // namespace quib::xmpp
