/*
 * Plays both the connection and the server behind it, without threads or real time. What the
 * listener is to hear is put in the queue due_ and happens only when pump() or runUntil() takes it
 * out, in the order it was queued. The connected state changes at that moment too, so an event's
 * place in the queue decides whether it still finds a connection. send() records a stanza and, for
 * a request, has answer() queue the server's reply.
 */
#include "tests/fakes/FakeXmppConnection.h"

#include "messenger/xmpp/XmppNamespaces.h"

namespace quib::fakes {

using xmpp::XmlElement;
namespace ns = xmpp::ns;

// Success means only that an attempt began. Planned failures are used up first, one per call, then
// stuck applies; a refused start is not counted in attempts.
Outcome FakeXmppConnection::connect() {
    if (refuseToStart) return Outcome::failure("refused to start");
    ++attempts;
    if (!failingAttempts.empty()) {
        xmpp::XmppEnded ended = failingAttempts.front();
        failingAttempts.pop_front();
        due_.push_back([this, ended] {
            if (listener_ != nullptr) listener_->ended(ended);
        });
        return Outcome::success();
    }
    // Nothing is queued, so the attempt stays open until abandon() ends it.
    if (stuck) {
        attempting_ = true;
        return Outcome::success();
    }
    due_.push_back([this] {
        // Set before the callback, because send() drops whatever comes while this is false and the
        // listener may send from within connected().
        connected_ = true;
        if (listener_ != nullptr) listener_->connected();
    });
    return Outcome::success();
}

void FakeXmppConnection::disconnect() {
    if (!connected_) return;
    drop({xmpp::XmppLoss::Closed, {}});
}

void FakeXmppConnection::abandon(const std::string& why) {
    if (connected_) {
        drop({xmpp::XmppLoss::Network, why});
    } else if (attempting_) {
        // Cleared at once, so a second abandon() does not report the same attempt again.
        attempting_ = false;
        due_.push_back([this, why] {
            if (listener_ != nullptr) listener_->ended({xmpp::XmppLoss::Network, why});
        });
    }
}

void FakeXmppConnection::drop(xmpp::XmppEnded ended) {
    due_.push_back([this, ended] {
        // Checked again when the event runs: two drops queued in a row report one ending.
        if (!connected_) return;
        connected_ = false;
        if (listener_ != nullptr) listener_->ended(ended);
    });
}

void FakeXmppConnection::deliverTooLarge(std::string name, std::string from) {
    due_.push_back([this, name = std::move(name), from = std::move(from)] {
        if (connected_ && listener_ != nullptr) listener_->dropped(name, from);
    });
}

// The connection is checked on delivery, not here, so a test may call connect() and deliver() and
// then pump once: the connected event is ahead in the queue.
void FakeXmppConnection::deliver(XmlElement stanza) {
    due_.push_back([this, stanza = std::move(stanza)] {
        if (connected_ && listener_ != nullptr) listener_->received(stanza);
    });
}

// Without a connection the stanza is lost and not recorded either. Messages and presences are
// recorded but get no reply.
void FakeXmppConnection::send(const XmlElement& stanza) {
    if (!connected_) return;
    sent.push_back(stanza);
    if (stanza.name == "iq" && (stanza.get("type") == "get" || stanza.get("type") == "set")) answer(stanza);
}

void FakeXmppConnection::pump() {
    while (!due_.empty()) {
        // Taken out before it runs, since the handler may queue more; those events are run by the
        // same loop.
        auto next = std::move(due_.front());
        due_.pop_front();
        next();
    }
}

// The limit is not used: an empty queue ends the wait at once, with false if the condition does
// not hold. Events behind the one that met the condition stay queued.
bool FakeXmppConnection::runUntil(const std::function<bool()>& done, std::chrono::milliseconds /*limit*/) {
    while (!done() && !due_.empty()) {
        auto next = std::move(due_.front());
        due_.pop_front();
        next();
    }
    return done();
}

std::vector<XmlElement> FakeXmppConnection::sentOf(const std::string& name) const {
    std::vector<XmlElement> found;
    for (const XmlElement& stanza : sent)
        if (stanza.name == name) found.push_back(stanza);
    return found;
}

namespace {

XmlElement error(const XmlElement& request, const std::string& condition) {
    XmlElement answer("iq");
    answer.set("type", "error").set("id", request.get("id"));
    XmlElement& error = answer.add(XmlElement("error"));
    error.set("type", "cancel");
    error.add(XmlElement(condition)).set("xmlns", ns::kStanzas);
    return answer;
}

XmlElement nickItems(const std::string& nick) {
    XmlElement pubsub("pubsub");
    pubsub.set("xmlns", ns::kPubsub);
    XmlElement& items = pubsub.add(XmlElement("items"));
    items.set("node", ns::kNick);
    XmlElement& item = items.add(XmlElement("item"));
    item.set("id", "current");
    item.addText("nick", nick).set("xmlns", ns::kNick);
    return pubsub;
}

}  // namespace

// The first branch that fits the request makes the reply, and a request that fits none gets
// service-unavailable. Changes to publishedNick happen here at once, before the reply is
// delivered.
void FakeXmppConnection::answer(const XmlElement& request) {
    if (silent) return;
    const std::string to(request.get("to"));
    const bool toUser = to.empty() || to == userBare;
    if (!toUser && unansweredNicks.count(to) != 0) return;
    XmlElement result("iq");
    result.set("type", "result").set("id", request.get("id"));
    // A server answers for the user's own account without a sender, for others from their address.
    if (!toUser) result.set("from", to);
    std::optional<XmlElement> reply;
    // "me@host" gives "host". Without an @, npos + 1 wraps to 0 and the whole string is taken.
    const std::string domain = userBare.substr(userBare.find('@') + 1);
    if (to == domain && request.child("query", ns::kDiscoInfo) != nullptr) {
        XmlElement& query = result.add(XmlElement("query"));
        query.set("xmlns", ns::kDiscoInfo);
        for (const std::string& feature : features) query.add(XmlElement("feature")).set("var", feature);
        // This copies result, so its children have to be complete by now.
        reply = result;
    } else if (toUser && request.child("query", ns::kDiscoItems) != nullptr && features.count(std::string(ns::kOffline))) {
        result.add(XmlElement("query")).set("xmlns", ns::kDiscoItems).set("node", ns::kOffline);
        reply = result;
    } else if (toUser && request.child("enable", ns::kCarbons) != nullptr && features.count(std::string(ns::kCarbons))) {
        reply = result;
    } else if (request.child("query", ns::kRoster) != nullptr && toUser) {
        XmlElement& query = result.add(XmlElement("query"));
        query.set("xmlns", ns::kRoster);
        for (const RosterItem& item : roster) {
            XmlElement& entry = query.add(XmlElement("item"));
            entry.set("jid", item.jid).set("subscription", "both");
            if (!item.name.empty()) entry.set("name", item.name);
        }
        reply = result;
    } else if (const XmlElement* pubsub = request.child("pubsub", ns::kPubsub)) {
        if (pubsub->child("items") != nullptr) {
            // An empty nick and no nick differ: the first is answered as an item with empty text,
            // the second as item-not-found.
            const std::optional<std::string> nick =
                toUser ? publishedNick
                       : (contactNicks.count(to) != 0 ? std::optional<std::string>(contactNicks.at(to)) : std::nullopt);
            if (!nick) {
                reply = error(request, "item-not-found");
                if (!toUser) reply->set("from", to);
            } else {
                result.add(nickItems(*nick));
                reply = result;
            }
        } else if (const XmlElement* publish = pubsub->child("publish")) {
            if (!refusePublish.empty()) {
                reply = error(request, refusePublish);
            } else {
                const XmlElement* item = publish->child("item");
                const XmlElement* nick = item != nullptr ? item->child("nick", ns::kNick) : nullptr;
                // A publish without an item or nick stores an empty nick, not the absence of one;
                // only a retract brings that back.
                publishedNick = nick != nullptr ? nick->text : std::string();
                reply = result;
            }
        } else if (pubsub->child("retract") != nullptr) {
            if (!publishedNick) {
                reply = error(request, "item-not-found");
            } else {
                publishedNick.reset();
                reply = result;
            }
        }
    }
    if (!reply) reply = error(request, "service-unavailable");
    // Queued rather than delivered, so send() returns before its caller sees the reply. A
    // connection lost in between takes the reply with it.
    due_.push_back([this, stanza = std::move(*reply)] {
        if (connected_ && listener_ != nullptr) listener_->received(stanza);
    });
}

}  // namespace quib::fakes
