// A stand-in for the connection to the user's XMPP server, with a small
// server behind it: the user's nickname node, the roster and the contacts'
// nicknames, answered as a server answers. Knobs make sign-in attempts fail,
// the server fall silent or refuse a publication; everything sent is kept.
// Nothing waits: what would arrive arrives at the next run, and a wait that
// nothing can end gives up at once, as if its time had run out.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "messenger/xmpp/XmppConnection.h"

namespace quib::fakes {

class FakeXmppConnection final : public xmpp::XmppConnection {
public:
    // --- the server
    std::string userBare = "me@example.org";
    // The user's nickname node: nothing when the user never published one.
    std::optional<std::string> publishedNick;
    struct RosterItem {
        std::string jid;
        std::string name;
    };
    std::vector<RosterItem> roster;
    // Other accounts' published nicknames, by bare address.
    std::map<std::string, std::string> contactNicks;
    // What the user's server says it offers in service discovery (namespaces of features).
    std::set<std::string> features;
    // Accounts whose servers never answer a request for their nickname.
    std::set<std::string> unansweredNicks;

    // --- knobs
    // How the next sign-in attempts end, one each; when none is left, they succeed.
    std::deque<xmpp::XmppEnded> failingAttempts;
    bool refuseToStart = false;         // connect() fails at once
    bool silent = false;                // the server answers no request
    bool stuck = false;                 // sign-in attempts neither succeed nor fail until abandoned
    std::string refusePublish;          // a condition the server answers publications with ("forbidden")

    // --- what happened
    std::vector<xmpp::XmlElement> sent;
    int attempts = 0;

    void setListener(xmpp::XmppConnectionListener* listener) override { listener_ = listener; }
    Outcome connect() override;
    void disconnect() override;
    void abandon(const std::string& why) override;
    bool isConnected() const override { return connected_; }
    void send(const xmpp::XmlElement& stanza) override;
    std::size_t queued() const override { return 0; }
    std::string boundAddress() const override { return connected_ ? userBare + "/quib" : std::string(); }
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) override;

    // The stanza arrives with the next run.
    void deliver(xmpp::XmlElement stanza);
    // A stanza too large to take arrives with the next run.
    void deliverTooLarge(std::string name, std::string from);
    // The connection ends so with the next run.
    void drop(xmpp::XmppEnded ended);
    // A run of the program's loop: everything due is handed on.
    void pump();

    // What was sent of that kind ("presence", "message", "iq"), in order.
    std::vector<xmpp::XmlElement> sentOf(const std::string& name) const;

private:
    void answer(const xmpp::XmlElement& iq);

    xmpp::XmppConnectionListener* listener_ = nullptr;
    bool connected_ = false;
    bool attempting_ = false;  // a stuck attempt under way
    std::deque<std::function<void()>> due_;
};

}  // namespace quib::fakes
