// How Quib's own session stays signed in: a dead link noticed by the link
// check, a loss signed in again on a backoff (or said once and not retried),
// and what Quib had set sent again on the new connection.
#include "messenger/xmpp/XmppClient.h"

#include <algorithm>

#include "messenger/xmpp/XmppNamespaces.h"
#include "messenger/xmpp/XmppRequests.h"

namespace quib::xmpp {

void XmppClient::connected() {
    link_.heard(now_());
    // Only an attempt in progress can go Online. A late call after start() gave up finds Stopped
    // and does not revive the session.
    switch (phase_) {
        case Phase::SigningIn: phase_ = Phase::Online; return;
        case Phase::Reconnecting:
            phase_ = Phase::Online;
            retryDelay_ = kFirstRetry;
            // What was set is not sent from here, as that waits for answers and this is a
            // callback; the flag leaves it to tick().
            setAgain_ = true;
            if (wake_) wake_();
            return;
        case Phase::Idle:
        case Phase::Online:
        case Phase::Waiting:
        case Phase::Stopped: return;
    }
}

void XmppClient::ended(const XmppEnded& ended) {
    lastEnd_ = ended;
    // Nickname questions and the list of other clients belong to the lost connection. Requests in
    // awaited_ need no clearing: ask() sees the phase change and removes its own.
    contactNicks_.clear();
    own_.clear();
    presenceDue_ = false;
    switch (phase_) {
        case Phase::SigningIn: phase_ = Phase::Stopped; return;
        case Phase::Online:
            // An ordinary close stops the session without a notice and leaves endedForGood_ empty.
            if (ended.loss == XmppLoss::Closed) {
                phase_ = Phase::Stopped;
                return;
            }
            if (!worthRetrying(ended.loss)) {
                phase_ = Phase::Stopped;
                endedForGood_ = ended;
                notice_("the XMPP session ended: " + describe(ended) + "; Quib does not sign in again");
                return;
            }
            notice_("lost the connection to the XMPP server: " + describe(ended) +
                    "; Quib signs in again as soon as it can");
            retryDelay_ = kFirstRetry;
            nextAttempt_ = now_() + retryDelay_;
            phase_ = Phase::Waiting;
            if (wake_) wake_();
            return;
        case Phase::Reconnecting:
            if (!worthRetrying(ended.loss)) {
                phase_ = Phase::Stopped;
                endedForGood_ = ended;
                notice_("the XMPP server could not be signed in to again: " + describe(ended) +
                        "; Quib does not try again");
                return;
            }
            // Failed attempts double the wait from 1 s: 2, 4, 8, 16, 32, then 60 instead of 64.
            // The type is spelled out because std::min needs both sides alike, and these are
            // milliseconds and seconds.
            retryDelay_ = std::min<std::chrono::milliseconds>(retryDelay_ * 2, kLongestRetry);
            nextAttempt_ = now_() + retryDelay_;
            phase_ = Phase::Waiting;
            if (wake_) wake_();
            return;
        // A second report of the same loss changes nothing here, so it neither pushes the next
        // attempt back nor repeats the notice.
        case Phase::Idle:
        case Phase::Waiting:
        case Phase::Stopped: return;
    }
}

void XmppClient::checkLink() {
    if (phase_ == Phase::Reconnecting && now_() - attemptStarted_ >= timeouts_.signIn) {
        connection_.abandon("the server did not finish signing in within " +
                            std::to_string(timeouts_.signIn.count() / 1000) + " s");
        // Not again until it has ended.
        attemptStarted_ = now_() + std::chrono::hours(24);
        return;
    }
    if (phase_ != Phase::Online) return;
    switch (link_.due(now_())) {
        case LinkCheck::Due::Nothing: return;
        case LinkCheck::Due::Ping: {
            XmlElement ping = iq("get", account_.domain);
            // The id is not entered in awaited_, so received() ignores the answer as such; it has
            // already told link_ that the server was heard, as any other stanza would.
            ping.set("id", nextId());
            ping.add(XmlElement("ping")).set("xmlns", ns::kPing);
            connection_.send(ping);
            link_.pinged(now_());
            return;
        }
        case LinkCheck::Due::Lost:
            // Starts the quiet time anew, so that the link is not reported lost again while the
            // connection is still ending.
            link_.heard(now_());
            connection_.abandon("the server said nothing for " +
                                std::to_string((LinkCheck::kQuiet + LinkCheck::kAnswer).count()) + " s");
            return;
    }
}

void XmppClient::signInAgain() {
    // Set before connect(), so that a callback from inside it already finds the attempt under way.
    // A connect() that fails at once goes through ended() like any other loss.
    phase_ = Phase::Reconnecting;
    attemptStarted_ = now_();
    if (Outcome began = connection_.connect(); !began) ended({XmppLoss::Network, began.error()});
}

void XmppClient::setAgain() {
    setAgain_ = false;
    std::string said = "connected to the XMPP server again";
    // The first presence comes before the status, whose priority may be 0 or more, and the
    // nickname follows both. A failed step is added to the one notice, and the rest are still
    // tried.
    if (Outcome begun = beginSession(); !begun) said += "; " + begun.error();
    if (status_) {
        if (Outcome sent = applyStatus(*status_); !sent) said += "; the status could not be sent again: " + sent.error();
    }
    if (nickname_) {
        if (Outcome sent = applyNickname(*nickname_); !sent)
            said += "; the nickname could not be published again: " + sent.error();
    }
    XmlElement request = iq("get");
    request.add(XmlElement("query")).set("xmlns", ns::kRoster);
    if (auto roster = ask(std::move(request), timeouts_.call)) {
        // Cleared only when an answer is there, so a failed read keeps the old names. Clearing
        // also drops contacts removed during the outage, which merging alone would leave in.
        rosterNames_.clear();
        if (const XmlElement* query = roster.value().child("query", ns::kRoster)) takeRoster(*query);
    }
    notice_(said);
}

}  // namespace quib::xmpp
