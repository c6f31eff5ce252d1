// The one connection of Quib's own XMPP session to the user's server, as a
// narrow interface of ours: start signing in, end, send a stanza, hear what
// arrives and how a connection ended. The library behind it (libstrophe)
// implements this; the session logic above knows nothing of it, so a
// hand-written stand-in drives the logic in tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Outcome.h"
#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

// Why a connection, or an attempt to make one, ended.
enum class XmppLoss : std::uint8_t {
    // Refused, reset, timed out or closed without a word, or a stream error that says the server is in
    // passing trouble (an internal error, a time-out, resources short).
    Network,
    UntrustedCertificate,  // the server's certificate could not be verified; the detail says what to do
    NoTls,                 // the server offers no TLS, and Quib never signs in without it
    NotAuthorized,         // the server refused the password
    Conflict,              // another session signed in with Quib's resource and took it over
    ServerShutdown,        // the server is shutting down or restarting
    StreamError,           // any other stream error: what Quib sent or is, which trying again does not change
    Closed,                // Quib ended it itself
};

struct XmppEnded {
    XmppLoss loss = XmppLoss::Network;
    // What the library or the server said, for people; never holds the password.
    std::string detail;
};

// The longest text a stanza may hold and still be taken: a message of 1 MiB
// (what the built-in messenger and the console take) and room for its markup.
// A stanza with a longer one, or with a text in so many pieces that reading
// it would cost more than one of this length, is dropped (dropped() below).
inline constexpr std::size_t kLongestStanzaText = 1024 * 1024 + 64 * 1024;

class XmppConnectionListener {
public:
    virtual ~XmppConnectionListener() = default;
    // Signed in: TLS up, the password taken, the resource bound.
    virtual void connected() = 0;
    // The connection or the attempt ended; nothing more arrives from it.
    virtual void ended(const XmppEnded& ended) = 0;
    // A stanza arrived (message, presence or iq).
    virtual void received(const XmlElement& stanza) = 0;
    // A stanza arrived too large to take whole (a text in it past what the library keeps): it is not handed
    // on. Its name and sender as it gave them.
    virtual void dropped(const std::string& name, const std::string& from) = 0;
};

// Every listener call comes from inside runUntil() or the program loop's run
// of the connection; the listener must not call runUntil() from there.
class XmppConnection {
public:
    virtual ~XmppConnection() = default;
    virtual void setListener(XmppConnectionListener* listener) = 0;
    // Starts signing in; connected() or ended() follows. A failure: no attempt could even start.
    virtual Outcome connect() = 0;
    // Ends the connection; ended() with Closed follows, or nothing when there was none.
    virtual void disconnect() = 0;
    // Gives the connection (or the attempt) up at once, without a goodbye the server may not be there
    // to hear; ended() with a Network loss and the reason follows, or nothing when there was none.
    virtual void abandon(const std::string& why) = 0;
    virtual bool isConnected() const = 0;
    // Queues the stanza; it leaves with the next run of the connection.
    virtual void send(const XmlElement& stanza) = 0;
    // Stanzas queued and not yet written out whole.
    virtual std::size_t queued() const = 0;
    // The address the server bound for this session (user@domain/resource); empty before.
    virtual std::string boundAddress() const = 0;
    // Runs the connection (sending what is queued, handing on what arrives) until done() holds or the
    // time is up; false when the time ran out first.
    virtual bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
};

// How the loss is said to people: "the server refused the password", and the detail after it.
std::string describe(const XmppEnded& ended);
// Whether a connection lost so is tried again: a network fault or a server restart is; a refusal, an
// untrusted certificate, another session taking over the resource or any other stream error is not,
// since trying again would only fail again, or take the resource back and forth.
bool worthRetrying(XmppLoss loss);

}  // namespace quib::xmpp
