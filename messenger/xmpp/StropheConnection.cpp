#include "messenger/xmpp/StropheConnection.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "messenger/xmpp/PasswordFile.h"
#include "messenger/xmpp/StropheLibrary.h"
#include "messenger/xmpp/StropheStanza.h"

namespace quib::xmpp {

namespace {

// The socket handler is told only the connection; this finds its owner.
std::map<const xmpp_conn_t*, StropheConnection*>& owners() {
    static std::map<const xmpp_conn_t*, StropheConnection*> all;
    return all;
}

// The certificate handler is told not even that (libstrophe 0.12 gives the certificate no connection),
// so the connection whose run it is, is kept while libstrophe runs.
thread_local StropheConnection* running = nullptr;

void initialiseOnce() {
    static const bool done = [] {
        strophe().xmpp_initialize();
        return true;
    }();
    (void)done;
}

// libstrophe reads at most 4 KiB a run and keeps the rest of a TLS record (up to 16 KiB) inside,
// where no socket shows it; so a run that found something is followed by enough more to empty it.
constexpr int kRunsPerWake = 5;
// And while runs still find something (a run that reads takes memory; an idle one takes none), more
// follow: with several records come at once, what is left inside would otherwise wait for the next
// bytes the server sends. At most a stanza's bound of them in one wake; the loop comes back at once
// for the rest.
constexpr int kMostRunsPerWake = static_cast<int>(StropheConnection::kLargestHeld / 4096);

// While signing in or off, libstrophe's own timers (time-outs of each step) want to run now and then.
constexpr std::chrono::milliseconds kTimerStep{100};

// Waits for the server to close the stream after Quib's own goodbye: short, since a signal ends Quib
// within a second and a server that does not answer at once may never.
constexpr std::chrono::milliseconds kClosingWait{500};

const char* streamErrorName(xmpp_error_type_t type) {
    switch (type) {
        case XMPP_SE_BAD_FORMAT: return "bad-format";
        case XMPP_SE_BAD_NS_PREFIX: return "bad-namespace-prefix";
        case XMPP_SE_CONFLICT: return "conflict";
        case XMPP_SE_CONN_TIMEOUT: return "connection-timeout";
        case XMPP_SE_HOST_GONE: return "host-gone";
        case XMPP_SE_HOST_UNKNOWN: return "host-unknown";
        case XMPP_SE_IMPROPER_ADDR: return "improper-addressing";
        case XMPP_SE_INTERNAL_SERVER_ERROR: return "internal-server-error";
        case XMPP_SE_INVALID_FROM: return "invalid-from";
        case XMPP_SE_INVALID_ID: return "invalid-id";
        case XMPP_SE_INVALID_NS: return "invalid-namespace";
        case XMPP_SE_INVALID_XML: return "invalid-xml";
        case XMPP_SE_NOT_AUTHORIZED: return "not-authorized";
        case XMPP_SE_POLICY_VIOLATION: return "policy-violation";
        case XMPP_SE_REMOTE_CONN_FAILED: return "remote-connection-failed";
        case XMPP_SE_RESOURCE_CONSTRAINT: return "resource-constraint";
        case XMPP_SE_RESTRICTED_XML: return "restricted-xml";
        case XMPP_SE_SEE_OTHER_HOST: return "see-other-host";
        case XMPP_SE_SYSTEM_SHUTDOWN: return "system-shutdown";
        case XMPP_SE_UNDEFINED_CONDITION: return "undefined-condition";
        case XMPP_SE_UNSUPPORTED_ENCODING: return "unsupported-encoding";
        case XMPP_SE_UNSUPPORTED_STANZA_TYPE: return "unsupported-stanza-type";
        case XMPP_SE_UNSUPPORTED_VERSION: return "unsupported-version";
        case XMPP_SE_XML_NOT_WELL_FORMED: return "xml-not-well-formed";
    }
    return "unknown";
}

XmppLoss streamLoss(xmpp_error_type_t type) {
    switch (type) {
        case XMPP_SE_CONFLICT: return XmppLoss::Conflict;
        case XMPP_SE_SYSTEM_SHUTDOWN: return XmppLoss::ServerShutdown;
        case XMPP_SE_NOT_AUTHORIZED: return XmppLoss::NotAuthorized;
        // The server's passing trouble.
        case XMPP_SE_CONN_TIMEOUT:
        case XMPP_SE_INTERNAL_SERVER_ERROR:
        case XMPP_SE_REMOTE_CONN_FAILED:
        case XMPP_SE_RESOURCE_CONSTRAINT: return XmppLoss::Network;
        case XMPP_SE_BAD_FORMAT:
        case XMPP_SE_BAD_NS_PREFIX:
        case XMPP_SE_HOST_GONE:
        case XMPP_SE_HOST_UNKNOWN:
        case XMPP_SE_IMPROPER_ADDR:
        case XMPP_SE_INVALID_FROM:
        case XMPP_SE_INVALID_ID:
        case XMPP_SE_INVALID_NS:
        case XMPP_SE_INVALID_XML:
        case XMPP_SE_POLICY_VIOLATION:
        case XMPP_SE_RESTRICTED_XML:
        case XMPP_SE_SEE_OTHER_HOST:
        case XMPP_SE_UNDEFINED_CONDITION:
        case XMPP_SE_UNSUPPORTED_ENCODING:
        case XMPP_SE_UNSUPPORTED_STANZA_TYPE:
        case XMPP_SE_UNSUPPORTED_VERSION:
        case XMPP_SE_XML_NOT_WELL_FORMED: return XmppLoss::StreamError;
    }
    return XmppLoss::StreamError;
}

}  // namespace

StropheConnection::StropheConnection(StropheSettings settings)
    : settings_(std::move(settings)), guard_(std::make_unique<SignInGuard>(settings_.interruptFd)) {
    wipeSecret(settings.password);
    initialiseOnce();
    log_.handler = onLog;
    log_.userdata = this;
    context_ = strophe().xmpp_ctx_new(memory_.table(), &log_);
}

StropheConnection::~StropheConnection() {
    listener_ = nullptr;
    if (state_ == State::SignedIn || state_ == State::Connecting) {
        disconnect();
        (void)runUntil([this] { return state_ == State::None; }, kClosingWait);
    }
    release();
    if (context_ != nullptr) strophe().xmpp_ctx_free(context_);
    // The password goes with the settings; its copy is not left in freed memory (libstrophe's copies
    // went with their connections: its memory is wiped as it is freed).
    wipeSecret(settings_.password);
}

void StropheConnection::release() {
    guard_->disarm();
    if (conn_ == nullptr) return;
    owners().erase(conn_);
    strophe().xmpp_conn_release(conn_);
    conn_ = nullptr;
    fd_ = -1;
}

Outcome StropheConnection::connect() {
    if (state_ != State::None) return Outcome::failure("a connection to the server is already under way");
    // A fresh connection for every attempt: nothing of an ended one is carried into the next.
    release();
    memory_.done();
    refusalsSeen_ = memory_.refusals();
    conn_ = strophe().xmpp_conn_new(context_);
    if (conn_ == nullptr) return Outcome::failure("libstrophe could not make a connection");
    owners()[conn_] = this;
    strophe().xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_MANDATORY_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    strophe().xmpp_conn_set_jid(conn_, settings_.address.c_str());
    strophe().xmpp_conn_set_pass(conn_, settings_.password.c_str());
    if (!settings_.caFile.empty()) strophe().xmpp_conn_set_cafile(conn_, settings_.caFile.c_str());
    strophe().xmpp_conn_set_certfail_handler(conn_, onCertificateFailure);
    strophe().xmpp_conn_set_sockopt_callback(conn_, onSocket);
    strophe().xmpp_handler_add(conn_, onStanza, nullptr, nullptr, nullptr, this);
    certificateFailure_.clear();
    abandoned_.clear();
    lastErrorArea_.clear();
    lastError_.clear();
    cut_.reset();
    target_.clear();
    unresolved_ = false;
    connectError_ = 0;
    secured_ = false;
    state_ = State::Connecting;
    guard_->arm(settings_.signInLimit);
    const int started = strophe().xmpp_connect_client(conn_, settings_.host.empty() ? nullptr : settings_.host.c_str(),
                                            settings_.port, onConnection, this);
    if (started != XMPP_EOK) {
        guard_->disarm();
        state_ = State::None;
        release();
        const std::string domain = settings_.address.substr(settings_.address.find('@') + 1,
                                                            settings_.address.find('/') - settings_.address.find('@') - 1);
        std::string why;
        if (unresolved_)
            why = settings_.host.empty() ? "the domain " + domain + " names no XMPP server and does not resolve"
                                         : "the name " + settings_.host + " does not resolve";
        else if (!lastError_.empty())
            why = lastError_;
        std::string where = settings_.host.empty() ? "the server of " + domain : settings_.host;
        return Outcome::failure("could not start a connection to " + where + (why.empty() ? "" : " (" + why + ")") +
                                "; " + serverHint());
    }
    return Outcome::success();
}

void StropheConnection::disconnect() {
    if (conn_ == nullptr || state_ == State::None || state_ == State::Closing) return;
    state_ = State::Closing;
    strophe().xmpp_disconnect(conn_);
}

void StropheConnection::abandon(const std::string& why) {
    if (conn_ == nullptr || state_ == State::None) return;
    abandoned_ = why;
    // The socket shut at once ends whatever libstrophe waits for on it, with no goodbye that a stalled
    // path would hold; before there is a socket, libstrophe's own goodbye ends the attempt.
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    } else {
        disconnect();
    }
}

void StropheConnection::send(const XmlElement& stanza) {
    if (conn_ == nullptr || state_ != State::SignedIn) return;
    // Never refused, even in the middle of a stanza too large being read.
    const StropheMemory::OwnWork own(memory_);
    xmpp_stanza_t* made = toStanza(context_, stanza);
    strophe().xmpp_send(conn_, made);
    strophe().xmpp_stanza_release(made);
}

std::size_t StropheConnection::queued() const {
    if (conn_ == nullptr || state_ == State::None) return 0;
    const int length = strophe().xmpp_conn_send_queue_len(conn_);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::string StropheConnection::boundAddress() const {
    if (conn_ == nullptr || !signedIn_) return {};
    const char* bound = strophe().xmpp_conn_get_bound_jid(conn_);
    return bound != nullptr ? bound : "";
}

bool StropheConnection::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    // The run that settled the wait may have left the rest of a record inside libstrophe (what came
    // with the answer at sign-in, say), where no socket shows it: the program loop's next run takes it.
    struct ReadNext {
        StropheConnection& connection;
        ~ReadNext() { connection.unread_ = connection.state_ != State::None; }
    } readNext{*this};
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) return done();
        // A run that does not wait first: it writes what is queued and takes what has come, which is
        // often all a wait is for (a reply sent out). Only then one that waits for the server, in
        // slices, so that libstrophe's own timers run even while the socket is quiet.
        runOnce(0);
        if (done()) break;
        runOnce(static_cast<unsigned long>(std::min(left, kTimerStep).count()));
    }
    return true;
}

XmppWait StropheConnection::waiting() const {
    XmppWait wait;
    if (conn_ == nullptr || state_ == State::None || fd_ < 0) return wait;
    wait.fd = fd_;
    wait.read = true;
    wait.write = strophe().xmpp_conn_is_connecting(conn_) != 0 || queued() > 0;
    if (state_ != State::SignedIn) wait.timeout = kTimerStep;
    if (unread_) wait.timeout = std::chrono::milliseconds::zero();
    return wait;
}

void StropheConnection::process() {
    unread_ = false;
    for (int run = 0; run < kMostRunsPerWake && state_ != State::None; ++run) {
        const std::size_t taken = memory_.takenInRuns();
        runOnce(0);
        if (run + 1 >= kRunsPerWake && memory_.takenInRuns() == taken) return;
    }
    unread_ = state_ != State::None;
}

void StropheConnection::runOnce(unsigned long timeout) {
    StropheConnection* const outer = running;
    running = this;
    memory_.running(true);
    strophe().xmpp_run_once(context_, timeout);
    memory_.running(false);
    running = outer;
    if (memory_.heldFromRuns() > kLargestHeld)
        cutOff("the server sent a stanza larger than " + std::to_string(kLargestHeld >> 20) + " MiB");
}

void StropheConnection::cutOff(std::string why) {
    if (cut_ || conn_ == nullptr || state_ == State::None) return;
    cut_ = XmppEnded{XmppLoss::Network, std::move(why)};
    // Nothing more is read: the next run finds the socket closed and ends the connection.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void StropheConnection::onConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error,
                                     xmpp_stream_error_t* streamError, void* self) {
    auto* connection = static_cast<StropheConnection*>(self);
    switch (event) {
        case XMPP_CONN_CONNECT:
            connection->guard_->disarm();
            connection->secured_ = strophe().xmpp_conn_is_secured(connection->conn_) != 0;
            // Signed in, libstrophe needs the password no more: its copy is freed, and so wiped.
            strophe().xmpp_conn_set_pass(conn, "");
            connection->state_ = State::SignedIn;
            connection->signedIn_ = true;
            if (connection->listener_ != nullptr) connection->listener_->connected();
            return;
        case XMPP_CONN_RAW_CONNECT: return;
        case XMPP_CONN_DISCONNECT:
        case XMPP_CONN_FAIL: break;
    }
    connection->guard_->disarm();
    const XmppEnded ended = connection->lossOf(error, streamError);
    connection->state_ = State::None;
    connection->signedIn_ = false;
    connection->fd_ = -1;
    if (connection->listener_ != nullptr) connection->listener_->ended(ended);
}

XmppEnded StropheConnection::lossOf(int error, const xmpp_stream_error_t* streamError) const {
    if (cut_) return *cut_;
    if (streamError != nullptr) {
        std::string detail = std::string("stream error ") + streamErrorName(streamError->type);
        if (streamError->text != nullptr && *streamError->text != '\0') detail += ": " + std::string(streamError->text);
        return {streamLoss(streamError->type), std::move(detail)};
    }
    if (!certificateFailure_.empty())
        return {XmppLoss::UntrustedCertificate,
                certificateFailure_ +
                    (settings_.caFile.empty()
                         ? "; give the certificate of the authority that signed it with --xmpp-ca"
                         : "; neither the system's authorities nor " + settings_.caFile + " (--xmpp-ca) signed it")};
    if (!abandoned_.empty()) return {XmppLoss::Network, abandoned_};
    switch (guard_->fired()) {
        case SignInGuard::Fired::No: break;
        case SignInGuard::Fired::Deadline:
            return {XmppLoss::Network, "the server did not finish signing in within " +
                                           std::to_string(settings_.signInLimit.count() / 1000) + " s"};
        case SignInGuard::Fired::Signal: return {XmppLoss::Network, "interrupted by a signal"};
    }
    if (state_ == State::Closing) return {XmppLoss::Closed, {}};
    if (!signedIn_) {
        // libstrophe says these only in its log; the connection just ends.
        if (lastErrorArea_ == "auth") return {XmppLoss::NotAuthorized, {}};
        if (lastError_.find("TLS") != std::string::npos) return {XmppLoss::NoTls, {}};
    }
    if (secured_ || (conn_ != nullptr && strophe().xmpp_conn_is_secured(conn_) != 0)) {
        // OpenSSL's error kinds: a reset or a cut shows as a failed record or a failed system call.
        switch (error) {
            case 0: break;
            case 6: return {XmppLoss::Network, "the server closed the TLS connection"};
            case 1:
            case 5: return {XmppLoss::Network, "the connection was reset or cut off"};
            default: return {XmppLoss::Network, "TLS error " + std::to_string(error)};
        }
    } else if (error != 0) {
        return {XmppLoss::Network, std::strerror(error)};
    }
    if (!signedIn_ && connectError_ != 0)
        return {XmppLoss::Network, std::string(std::strerror(connectError_)) +
                                       (target_.empty() ? std::string() : " at " + target_) + "; " + serverHint()};
    return {XmppLoss::Network, signedIn_ ? "the server closed the connection" : lastError_};
}

int StropheConnection::onStanza(xmpp_conn_t* /*conn*/, xmpp_stanza_t* stanza, void* self) {
    auto* connection = static_cast<StropheConnection*>(self);
    // What is left of a connection being cut is not taken.
    if (connection->cut_) return 1;
    // A growth refused while it was read: a text of it was given up, so it is not the stanza that came.
    const bool tooLarge = connection->memory_.refusals() != connection->refusalsSeen_;
    connection->memory_.done();
    connection->refusalsSeen_ = connection->memory_.refusals();
    if (connection->listener_ == nullptr) return 1;
    if (tooLarge) {
        const char* name = strophe().xmpp_stanza_get_name(stanza);
        const char* from = strophe().xmpp_stanza_get_from(stanza);
        connection->listener_->dropped(name != nullptr ? name : "stanza", from != nullptr ? from : "");
        return 1;
    }
    std::optional<XmlElement> element = fromStanza(stanza);
    if (!element) {
        connection->cutOff("the server sent a stanza nested deeper than " + std::to_string(kDeepestStanza) +
                           " elements");
        return 1;
    }
    connection->listener_->received(*element);
    return 1;
}

int StropheConnection::onSocket(xmpp_conn_t* conn, void* socket) {
    const auto found = owners().find(conn);
    if (found != owners().end()) {
        found->second->fd_ = *static_cast<int*>(socket);
        found->second->guard_->setSocket(found->second->fd_);
    }
    // Keep-alive probes tell a server that vanished without a word from one that is only quiet.
    return strophe().xmpp_sockopt_cb_keepalive(conn, socket);
}

int StropheConnection::onCertificateFailure(const xmpp_tlscert_t* cert, const char* error) {
    const auto found = owners().find(strophe().xmpp_tlscert_get_conn(cert));
    StropheConnection* const owner = found != owners().end() ? found->second : running;
    if (owner != nullptr) owner->certificateFailure_ = error != nullptr ? error : "not verified";
    return 0;  // never connect to a server whose certificate failed
}

std::string StropheConnection::serverHint() const {
    if (settings_.host.empty()) return "--xmpp-server HOST:PORT names the server where the domain does not";
    return "check the server given with --xmpp-server";
}

void StropheConnection::onLog(void* self, xmpp_log_level_t level, const char* area, const char* message) {
    auto* connection = static_cast<StropheConnection*>(self);
    if (level == XMPP_LEVEL_DEBUG && message != nullptr && area != nullptr && std::strcmp(area, "xmpp") == 0) {
        const std::string_view line = message;
        // After bytes that are no XML libstrophe only tells the server so, and its reading has stopped for
        // good: the connection would stay open and deaf.
        if (line.starts_with("parse error")) {
            connection->cutOff("the server sent what is not well-formed XML");
            return;
        }
        // Only the lines about the TCP connection's attempt are looked at; the rest (what was sent and
        // received, the password's exchange among it) is never kept.
        constexpr std::string_view kTried = "sock_connect() to ";
        constexpr std::string_view kFailed = "connection failed, error ";
        if (line.starts_with(kTried)) {
            const std::size_t end = line.find(" returned ");
            connection->target_ = std::string(line.substr(kTried.size(), end == std::string_view::npos
                                                                               ? std::string_view::npos
                                                                               : end - kTried.size()));
            connection->unresolved_ = line.ends_with(" returned -1");
        } else if (line.starts_with(kFailed)) {
            connection->connectError_ = std::atoi(std::string(line.substr(kFailed.size())).c_str());
        }
        return;
    }
    // Only error lines, which name what went wrong and never hold what was sent.
    if (level != XMPP_LEVEL_ERROR) return;
    connection->lastErrorArea_ = area != nullptr ? area : "";
    connection->lastError_ = message != nullptr ? message : "";
}

}  // namespace quib::xmpp
