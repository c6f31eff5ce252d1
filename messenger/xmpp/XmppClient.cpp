/*
 * Turns stanzas from the connection into calls on the message handler, and what Quib sets or
 * answers into stanzas. start() must come first: it signs in, reads the roster and sends the first
 * presence. Calls that need the server send and then run the connection; during that run
 * received() is called back and waits for nothing, but files answers in awaited_, messages in
 * waiting_ and a changed priority in presenceDue_. tick() takes up the filed messages and flags
 * afterwards. phase_ is shared by all of this: a wait for an answer or for the queue to empty also
 * ends when it leaves Online.
 */
#include "messenger/xmpp/XmppClient.h"

#include <random>
#include <utility>

#include "common/Utf.h"
#include "messenger/xmpp/XmppNamespaces.h"
#include "messenger/xmpp/XmppRequests.h"
#include "messenger/xmpp/XmppSession.h"
#include "messenger/xmpp/XmppText.h"

namespace quib::xmpp {


XmppClient::XmppClient(XmppConnection& connection, XmppAddress account, Notice notice, Now now,
                       XmppTimeouts timeouts)
    : connection_(connection),
      account_(std::move(account)),
      notice_(std::move(notice)),
      now_(std::move(now)),
      timeouts_(timeouts) {
    std::random_device random;
    idPrefix_ = "quib-" + std::to_string(random()) + "-";
    // An empty notice becomes one that does nothing, so the other methods call notice_ without
    // checking it.
    if (!notice_) notice_ = [](const std::string&) {};
    connection_.setListener(this);
}

// The connection is held by reference and used here once more, so it must outlive the client.
XmppClient::~XmppClient() { connection_.setListener(nullptr); }

namespace {

constexpr const char* kInterrupted = "interrupted by a signal";

}  // namespace

Outcome XmppClient::start() {
    // Set before connect(), because connected() and ended() act on the phase they find: in Idle
    // both would leave it as it is, and the wait below would run out.
    phase_ = Phase::SigningIn;
    if (Outcome began = connection_.connect(); !began) {
        phase_ = Phase::Stopped;
        return began;
    }
    const bool over =
        connection_.runUntil([this] { return phase_ != Phase::SigningIn || interrupted(); }, timeouts_.signIn);
    // The wait ended although neither connected() nor ended() moved the phase, which leaves only
    // the interruption. Stopped is set before abandon(), so that an ended() called from it changes
    // no phase and gives no notice.
    if (phase_ == Phase::SigningIn && over) {
        phase_ = Phase::Stopped;
        connection_.abandon("interrupted by a signal");
        return Outcome::failure(kInterrupted);
    }
    if (!over) {
        phase_ = Phase::Stopped;
        connection_.disconnect();
        return Outcome::failure("the server did not finish signing in within " +
                                std::to_string(timeouts_.signIn.count() / 1000) + " s");
    }
    // Here ended() came during the sign-in: it set Stopped and left the reason in lastEnd_.
    if (phase_ != Phase::Online) return Outcome::failure(describe(lastEnd_));
    XmlElement request = iq("get");
    request.add(XmlElement("query")).set("xmlns", ns::kRoster);
    auto roster = ask(std::move(request), timeouts_.call);
    if (!roster) return Outcome::failure("the roster could not be read: " + roster.error());
    if (const XmlElement* query = roster.value().child("query", ns::kRoster)) takeRoster(*query);
    return beginSession();
}

// Used by start() and by setAgain(), so a first sign-in and a later one go through the same steps.
// The two optional requests may fail without failing the session; only a lost connection or an
// unsent presence does.
Outcome XmppClient::beginSession() {
    XmlElement disco = iq("get", account_.domain);
    disco.add(XmlElement("query")).set("xmlns", ns::kDiscoInfo);
    // A server that tells nothing of itself is taken to offer neither.
    const auto info = ask(std::move(disco), timeouts_.call);
    const bool answered = info.ok();
    if (answered && offers(info.value(), ns::kOffline)) {
        // Asking for the headers before the first presence keeps the server from handing the messages out.
        XmlElement headers = iq("get");
        headers.add(XmlElement("query")).set("xmlns", ns::kDiscoItems).set("node", ns::kOffline);
        (void)ask(std::move(headers), timeouts_.call);
    }
    if (answered && offers(info.value(), ns::kCarbons)) {
        XmlElement enable = iq("set");
        enable.add(XmlElement("enable")).set("xmlns", ns::kCarbons);
        (void)ask(std::move(enable), timeouts_.call);
    }
    // The answers above were not checked, so a connection lost during any of them is noticed here.
    if (phase_ != Phase::Online) return Outcome::failure("the connection to the server ended: " + describe(lastEnd_));
    // Away stands in until a status was set. This negative priority then stays until applyStatus()
    // sends the one own_ works out, since takePresence() asks for no new presence while status_ is
    // empty.
    connection_.send(presence(status_.value_or(StatusCode::Away), kFirstPresencePriority));
    if (!flushed()) return Outcome::failure("the presence could not be sent to the server in time");
    return Outcome::success();
}

Outcome XmppClient::setStatus(StatusCode code) {
    // Remembered before the phase is looked at, so that a status set during an outage is there for
    // setAgain() to send.
    status_ = code;
    // Available again is Restore: the user is back, and is told what waits in the journal.
    if (code == StatusCode::Online && journal_ != nullptr) {
        if (const auto waiting = journal_->waiting(); waiting && waiting.value() > 0)
            notice_(waitingNotice(waiting.value()));
    }
    if (phase_ == Phase::Online) return applyStatus(code);
    if (phase_ == Phase::Stopped || phase_ == Phase::Idle)
        return Outcome::failure("Quib's XMPP session is not connected");
    notice_("not connected to the XMPP server: your status is sent when the connection is back");
    return Outcome::success();
}

XmlElement XmppClient::presence(StatusCode code, int priority) const {
    XmlElement presence("presence");
    // An available presence carries no show element: in XMPP its absence is what says available.
    switch (code) {
        case StatusCode::Away: presence.addText("show", "away"); break;
        case StatusCode::Online: break;
    }
    presence.addText("priority", std::to_string(priority));
    return presence;
}

Outcome XmppClient::applyStatus(StatusCode code) {
    // The presence sent next carries the current priority, so one that was due is covered by it. A
    // change that arrives while flushed() runs sets the flag again.
    presenceDue_ = false;
    connection_.send(presence(code, own_.priority()));
    if (!flushed()) return Outcome::failure("the presence could not be sent to the server in time");
    return Outcome::success();
}

// runUntil() also comes back true for a lost connection or an interruption, so both conditions are
// looked at again: interrupted with 2 stanzas still queued, the wait succeeds but this returns
// false.
bool XmppClient::flushed() {
    return connection_.runUntil(
               [this] { return connection_.queued() == 0 || phase_ != Phase::Online || interrupted(); },
               timeouts_.call) &&
           phase_ == Phase::Online && connection_.queued() == 0;
}

std::string XmppClient::nextId() { return idPrefix_ + std::to_string(++lastId_); }

// Success means that an answer came, not that the server agreed: a stanza of type error is handed
// back as a value too, and the caller has to look into it.
Result<XmlElement> XmppClient::ask(XmlElement request, std::chrono::milliseconds limit) {
    if (phase_ != Phase::Online) return Result<XmlElement>::failure("Quib's XMPP session is not connected");
    const std::string id = nextId();
    // The id goes in before the view of "to" is taken, because adding an attribute can move the
    // strings the view points into.
    request.set("id", id);
    const std::string_view to = request.get("to");
    // Entered before sending, so that received() finds the entry however early the answer comes. A
    // request without "to" goes to the user's own account, so the answer is expected from there.
    awaited_[id] = Awaited{folded(to.empty() ? std::string_view(ownBare()) : to), std::nullopt};
    connection_.send(request);
    const bool answered =
        connection_.runUntil(
            [&] { return awaited_[id].answer.has_value() || phase_ != Phase::Online || interrupted(); }, limit);
    std::optional<XmlElement> answer = std::move(awaited_[id].answer);
    // With the entry gone, an answer that comes after the limit matches nothing in received() and
    // is ignored.
    awaited_.erase(id);
    // An answer that arrived counts even if the connection was lost right after it. Without one, a
    // wait that ended while still Online can only have been interrupted.
    if (answer) return Result<XmlElement>::of(std::move(*answer));
    if (answered && phase_ == Phase::Online) return Result<XmlElement>::failure(kInterrupted);
    if (!answered)
        return Result<XmlElement>::failure("the server did not answer within " +
                                           std::to_string(limit.count() / 1000) + " s");
    return Result<XmlElement>::failure("the connection to the server ended: " + describe(lastEnd_));
}

Outcome XmppClient::reply(const Answerable& to, const std::u16string& text) {
    if (phase_ != Phase::Online) return Outcome::failure("Quib's XMPP session is not connected");
    const std::string body = xmlText(text);
    // Nothing to say: an empty message would reach the contact as nothing at all.
    if (body.empty()) return Outcome::success();
    XmlElement message("message");
    message.set("to", to.from).set("type", to.type).set("id", nextId());
    message.addText("body", body);
    if (!to.thread.empty()) message.addText("thread", to.thread);
    connection_.send(message);
    if (!flushed()) return Outcome::failure("the reply could not be sent to the server in time");
    // Counted only once the message has left the queue. tick() compares this count, so a reply
    // that failed, or the empty one above, leaves the message unanswered and due for the journal.
    ++sent_;
    return Outcome::success();
}

// A message held back for its sender's nickname does not block those behind it: with A asking and
// B not, B's message goes first. Two messages of one sender keep their order, as both wait on the
// same question.
std::optional<XmppClient::Pending> XmppClient::nextReady() {
    contactNicks_.expire(now_());
    for (auto message = waiting_.begin(); message != waiting_.end(); ++message) {
        if (!message->message.roomOccupant && contactNicks_.asking(folded(message->message.from))) continue;
        Pending ready = std::move(*message);
        waiting_.erase(message);
        return ready;
    }
    return std::nullopt;
}

bool XmppClient::namedByRoster(const Answerable& from) const {
    // A room occupant's address folds to the room's, so a roster name found under it would be the
    // room's and not the person's.
    if (from.roomOccupant) return false;
    const auto named = rosterNames_.find(folded(from.from));
    return named != rosterNames_.end() && !named->second.empty();
}

void XmppClient::dropped(const std::string& name, const std::string& from) {
    notice_("a " + name + (from.empty() ? std::string() : " from " + from) +
            " was dropped: a text in it is longer than Quib takes (" + std::to_string(kLongestStanzaText) + " bytes)");
}

void XmppClient::received(const XmlElement& stanza) {
    const Clock::time_point now = now_();
    // Asked before heard(), which records this stanza as a sign of life and would hide the stall.
    // If the stall ends at 100 s, messages up to just before 101 s go to keepUnanswered() instead
    // of the handler.
    if (link_.stalled(now)) lateUntil_ = now + std::chrono::seconds(1);
    link_.heard(now);
    // Presence passes through fromARoom() only for the room address it may learn; the result does
    // not matter, and takePresence() sorts out whose presence it is.
    if (stanza.name == "presence") {
        (void)fromARoom(stanza);
        takePresence(stanza);
        return;
    }
    if (stanza.name == "message") {
        if (fromARoom(stanza)) return;
        auto read = readMessage(stanza, ownBare());
        if (auto* answerable = std::get_if<Answerable>(&read)) {
            // Settled on arrival, because the user's other clients may come or go before tick()
            // handles the message.
            const bool alone = stanza.get("to").find('/') != std::string_view::npos || !own_.sharesChats();
            Pending pending{std::move(*answerable), alone};
            // After a stall it may have waited as long: kept, not answered that late.
            if (now < lateUntil_) return keepUnanswered(pending);
            askNickname(pending.message);
            waiting_.push_back(std::move(pending));
            if (wake_) wake_();
        }
        return;
    }
    if (stanza.name != "iq") return;
    const std::string_view type = stanza.get("type");
    if (type == "result" || type == "error") {
        // Only an answer from where the request went counts; the user's own account answers without a sender.
        const std::string id(stanza.get("id"));
        const std::string_view from = stanza.get("from");
        const std::string sender = from.empty() ? folded(ownBare()) : folded(from);
        // Nickname requests are not in awaited_, so they are tried first. An error passes an empty
        // name, which ends the question as well and lets the sender's messages go on.
        if (contactNicks_.answered(id, sender, type == "result" ? nicknameIn(stanza) : std::string())) {
            if (wake_) wake_();
            return;
        }
        auto awaited = awaited_.find(id);
        // The first answer stands; a second with the same id is ignored. One from another sender
        // is passed over too, and the request goes on waiting.
        if (awaited == awaited_.end() || awaited->second.answer) return;
        if (sender == awaited->second.from) awaited->second.answer = stanza;
        return;
    }
    if (type == "get" || type == "set") answerRequest(stanza);
}

bool XmppClient::fromARoom(const XmlElement& stanza) {
    const std::string_view from = stanza.get("from");
    const bool occupant = from.find('/') != std::string_view::npos;
    if (stanza.child("x", ns::kMucUser) != nullptr) {
        // Stored without the occupant: a marked stanza from room@host/ann teaches room@host. Later
        // an unmarked message from room@host is held to be the room's, while one from
        // room@host/ann is still a person's. When the set is full, further rooms are recognised by
        // the mark alone.
        if (rooms_.size() < kMaxRooms) rooms_.insert(folded(from));
        // An occupant's private message names a person; the room's own address (an invitation) does not.
        return !occupant;
    }
    // An invitation sent straight from a contact's client is no chat either.
    if (stanza.child("x", ns::kConference) != nullptr) return true;
    return !occupant && rooms_.count(folded(from)) != 0;
}

void XmppClient::takePresence(const XmlElement& stanza) {
    const std::string from(stanza.get("from"));
    // Only the user's other resources: the account's own bare address and Quib's resource are not clients.
    if (from.find('/') == std::string::npos || folded(from) != folded(ownBare())) return;
    // The server may bind another resource than the one asked for, so the bound address is
    // preferred. Without this check Quib would count its own presence as another client and follow
    // its own priority.
    const std::string bound = connection_.boundAddress();
    if (from == (bound.empty() ? account_.full() : bound)) return;
    // Only flagged here, since this runs inside the connection's callback; tick() sends the
    // presence. Without a status there is nothing to send again yet.
    if (own_.take(from, stanza) && status_ && phase_ == Phase::Online) {
        presenceDue_ = true;
        if (wake_) wake_();
    }
}

// Each get or set is answered once, with an error if nothing here handles it. The answer is only
// queued, as a callback must not wait for it to go out.
void XmppClient::answerRequest(const XmlElement& request) {
    XmlElement answer("iq");
    answer.set("id", request.get("id"));
    if (const std::string* from = request.attribute("from")) answer.set("to", *from);
    const std::string_view from = request.get("from");
    // Roster changes come from the user's own account alone (its bare address, or no sender at all): anyone
    // else could rename the user's contacts, and no resource of the user's pushes a roster.
    const bool fromAccount =
        from.empty() || (from.find('/') == std::string_view::npos && folded(from) == folded(ownBare()));
    const XmlElement* roster = request.child("query", ns::kRoster);
    if (request.get("type") == "set" && roster != nullptr && fromAccount) {
        takeRoster(*roster);
        answer.set("type", "result");
    } else if (request.get("type") == "get" && request.child("ping", ns::kPing) != nullptr) {
        answer.set("type", "result");
    } else if (request.get("type") == "get" && request.child("query", ns::kDiscoInfo) != nullptr) {
        answer.set("type", "result");
        XmlElement& query = answer.add(XmlElement("query"));
        query.set("xmlns", ns::kDiscoInfo);
        query.add(XmlElement("identity")).set("category", "client").set("type", "bot").set("name", "Quib");
        query.add(XmlElement("feature")).set("var", ns::kDiscoInfo);
        // The features name what the branches above answer; a new kind of request needs its entry
        // here as well.
        query.add(XmlElement("feature")).set("var", ns::kPing);
    } else {
        // A roster change from anyone but the account ends up here too, and is refused without
        // touching the names.
        answer.set("type", "error");
        XmlElement& error = answer.add(XmlElement("error"));
        error.set("type", "cancel");
        error.add(XmlElement("service-unavailable")).set("xmlns", ns::kStanzas);
    }
    connection_.send(answer);
}

// Serves both the whole roster and a push that holds only the changed item, so it merges and does
// not clear. An item without a name is stored as empty, which namedByRoster() takes as not named.
void XmppClient::takeRoster(const XmlElement& query) {
    for (const XmlElement& item : query.children) {
        if (item.name != "item") continue;
        const std::string key = folded(item.get("jid"));
        if (item.get("subscription") == "remove") {
            rosterNames_.erase(key);
        } else {
            rosterNames_[key] = std::string(item.get("name"));
        }
    }
}

// The conditions mirror those in tick() and nextReady(). If this said now for something tick()
// would not take up, the loop would keep waking for nothing.
std::optional<Clock::time_point> XmppClient::wakeAt() const {
    if ((setAgain_ || presenceDue_) && phase_ == Phase::Online) return now_();
    for (const Pending& pending : waiting_)
        if (pending.message.roomOccupant || !contactNicks_.asking(folded(pending.message.from))) return now_();
    std::optional<Clock::time_point> at;
    // Every message still waiting is held by a nickname question at this point, so the nearest
    // deadline is when one can go on.
    if (!waiting_.empty()) at = contactNicks_.nextDeadline();
    const auto earlier = [&at](Clock::time_point other) {
        if (!at || other < *at) at = other;
    };
    if (phase_ == Phase::Waiting) earlier(nextAttempt_);
    if (phase_ == Phase::Online) earlier(link_.next());
    if (phase_ == Phase::Reconnecting) earlier(attemptStarted_ + timeouts_.signIn);
    return at;
}

void XmppClient::tick() {
    checkLink();
    if (phase_ == Phase::Waiting && now_() >= nextAttempt_) signInAgain();
    // Comes before the due presence and the messages: the new session needs its first presence,
    // and applyStatus() in there clears presenceDue_, which saves sending it twice.
    if (setAgain_ && phase_ == Phase::Online) setAgain();
    if (presenceDue_ && phase_ == Phase::Online && status_) {
        presenceDue_ = false;
        connection_.send(presence(*status_, own_.priority()));
    }
    // The message has left waiting_ before the handler runs. A reply runs the connection, which
    // may append new messages, and this loop picks those up as well.
    while (auto ready = nextReady()) {
        const Answerable& next = ready->message;
        if (handler_ == nullptr) continue;
        const std::size_t sentBefore = sent_;
        // Needs the client to be owned by a shared_ptr; otherwise shared_from_this() throws.
        auto self = shared_from_this();
        auto session = std::make_shared<XmppSession>(self, next);
        auto user = std::make_shared<XmppUser>(self, next);
        std::u16string text = fromUtf8(next.body);
        bool enableDefault = true;
        (void)handler_->MSN_OnTextReceived(std::move(session), std::move(user), std::u16string(), &text,
                                           &enableDefault);
        if (sent_ == sentBefore) keepUnanswered(*ready);
    }
}

void XmppClient::keepUnanswered(const Pending& pending) {
    if (journal_ == nullptr || !pending.alone) return;
    JournalEntry entry;
    // The journal needs calendar time, which the steady clock behind now_ cannot give.
    entry.time = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                     .count();
    const Answerable& message = pending.message;
    // For a room occupant the resource is the person, so room@host/ann is kept whole, while
    // ann@host/phone becomes ann@host.
    entry.address = message.roomOccupant ? message.from : bareOf(message.from);
    entry.name = toUtf8(contactName(message));
    entry.text = keptText(message.body);
    if (Outcome kept = journal_->keep(entry); !kept) notice_("a message Quib did not answer could not be kept: " + kept.error());
}

}  // namespace quib::xmpp
