// XmppConnection on libstrophe, driven by the program's own loop: waiting()
// says what to wait for, process() runs what is ready without waiting. TLS is
// mandatory: the server's certificate is verified (name included) against the
// system's authorities and the one given with --xmpp-ca, and a server that
// offers no TLS is left before anything else is said to it. Stream
// management is off, so every sign-in starts a fresh session that Quib sets
// up itself. Nothing libstrophe logs is shown (its debug output holds what is
// sent, the password's exchange included); only its error lines are looked at
// to tell a refused password or a missing TLS from a plain network fault.
//
// What the server sends is bounded: a stanza that libstrophe needs more than
// kLargestHeld bytes of its memory to hold while reading it (about 600 KiB of
// XML for a roster, just under 4 MiB of a message's text), one nesting elements
// deeper than kDeepestStanza, and bytes that are not well-formed XML each end
// the connection as a lost one (XmppLoss::Network, with what it was): the
// session says so once and signs in again on its backoff. libstrophe builds
// a stanza whole before anything sees it, and then walks it by recursion, so
// the size is looked at after every run of the connection, in which it reads
// at most 4 KiB: no stanza grows past the bound by more than what 4 KiB can
// nest, which keeps its depth far below what libstrophe's own walk survives.
#pragma once

#include <strophe.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "messenger/xmpp/SignInGuard.h"
#include "messenger/xmpp/StropheMemory.h"
#include "messenger/xmpp/XmppConnection.h"
#include "messenger/xmpp/XmppWait.h"

namespace quib::xmpp {

struct StropheSettings {
    std::string address;  // user@domain/resource
    std::string password;
    std::string host;  // empty: found from the address's domain (DNS SRV, else the domain itself)
    std::uint16_t port = 0;
    std::string caFile;  // empty: the system's authorities alone
    // One bound on a whole sign-in attempt, TLS included, and the caught signals that end one at once.
    std::chrono::milliseconds signInLimit{30000};
    int interruptFd = -1;
};

class StropheConnection final : public XmppConnection {
public:
    // 4 MiB: at the fewest bytes an element can take (74, without a namespace) at most 57,000 levels, where
    // libstrophe's walk of a stanza runs out of an 8 MiB stack at about 85,000; with what its parser keeps
    // of each open element on top, a stanza of 20,000 such levels is read whole and one of 25,000 is cut.
    static constexpr std::size_t kLargestHeld = std::size_t{4} << 20;

    explicit StropheConnection(StropheSettings settings);
    // Signs off (waiting a moment for the server to close the stream) and frees everything.
    ~StropheConnection() override;
    StropheConnection(const StropheConnection&) = delete;
    StropheConnection& operator=(const StropheConnection&) = delete;

    void setListener(XmppConnectionListener* listener) override { listener_ = listener; }
    Outcome connect() override;
    void disconnect() override;
    void abandon(const std::string& why) override;
    bool isConnected() const override { return signedIn_; }
    void send(const XmlElement& stanza) override;
    std::size_t queued() const override;
    std::string boundAddress() const override;
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) override;

    XmppWait waiting() const;
    void process();

private:
    enum class State : std::uint8_t { None, Connecting, SignedIn, Closing };

    static void onConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                             void* self);
    static int onStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);
    static int onSocket(xmpp_conn_t* conn, void* socket);
    static int onCertificateFailure(const xmpp_tlscert_t* cert, const char* error);
    static void onLog(void* self, xmpp_log_level_t level, const char* area, const char* message);

    // One run of libstrophe; the connection is cut when what it read passed a bound.
    void runOnce(unsigned long timeout);
    // Ends the connection as lost, for the reason given, without reading anything more of it.
    void cutOff(std::string why);
    void release();
    XmppEnded lossOf(int error, const xmpp_stream_error_t* streamError) const;

    StropheSettings settings_;
    XmppConnectionListener* listener_ = nullptr;
    std::unique_ptr<SignInGuard> guard_;
    xmpp_log_t log_{};
    // Made before the context that allocates with it, and gone after it.
    StropheMemory memory_;
    std::uint64_t refusalsSeen_ = 0;  // the memory's count when the last stanza was through
    xmpp_ctx_t* context_ = nullptr;
    xmpp_conn_t* conn_ = nullptr;
    State state_ = State::None;
    bool signedIn_ = false;
    int fd_ = -1;
    // What the attempt under way has heard: a certificate refused, libstrophe's last error line.
    std::string certificateFailure_;
    std::string abandoned_;  // why Quib gave the attempt or connection up
    std::string lastErrorArea_;
    std::string lastError_;
    // Why Quib cut the connection under way, when it did.
    std::optional<XmppEnded> cut_;
    // The last process() stopped at its bound while runs still found something.
    bool unread_ = false;
    // What libstrophe's own lines told of the TCP connection's attempt: where it went, that the name did
    // not resolve, the system's error.
    std::string target_;
    bool unresolved_ = false;
    int connectError_ = 0;
    bool secured_ = false;  // TLS was up: libstrophe's error numbers are then TLS's, not the system's
    // Where the server is, and the option that names it, for a failure's next step.
    std::string serverHint() const;
};

}  // namespace quib::xmpp
