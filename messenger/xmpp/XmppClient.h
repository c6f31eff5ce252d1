// Quib's own XMPP session as the messenger client: the user's account signed
// in with a resource of Quib's own, written against XmppConnection only.
//
// What contacts see: the nickname is the user's published one (XEP-0172, the
// PEP node http://jabber.org/protocol/nick), which Quib reads, tags and puts
// back; where the user had none, putting it back removes Quib's item, so
// nothing is published, as before. Away and Available are the presence of
// Quib's resource, at the highest priority among the user's other available
// resources (0 when none is), following them as they come and go: a chat to
// the bare address then reaches the user's own client as well as Quib. Every
// sign-in leaves the server's offline store where it is: the stored headers
// are asked for first where the server offers flexible offline retrieval
// (XEP-0013), and the first presence has a negative priority, which no server
// hands stored messages to. Message carbons (XEP-0280) are enabled where
// offered. The nickname is published after that first presence, so that
// contacts online already are told it too.
//
// Until Restore, what Quib set stays set: a dropped connection is signed in
// again in the background, after 1 s and then twice as long each time up to
// 60 s, and on its return the nickname and the status Quib last set are sent
// again. Each loss and each return is said once. A loss that trying again
// cannot mend (the password refused, an untrusted certificate, another
// session taking over Quib's resource) is said and not tried again, and the
// session has ended for good (endedForGood()). Nickname
// or status set while the connection is down are sent when it returns.
//
// Libraries call back from inside their own runs, where nothing may wait for
// the server; so messages are answered only from tick(), which the program's
// loop calls between runs of the connection.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "messenger/MessengerClient.h"
#include "messenger/UnansweredJournal.h"
#include "messenger/xmpp/ContactNicknames.h"
#include "messenger/xmpp/OwnResources.h"
#include "messenger/xmpp/IncomingMessage.h"
#include "messenger/xmpp/LinkCheck.h"
#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppConnection.h"

namespace quib::xmpp {

using Clock = std::chrono::steady_clock;

// The priority of the first presence of every sign-in: below 0, so that no server hands it the offline store.
inline constexpr int kFirstPresencePriority = -1;
inline constexpr std::chrono::seconds kFirstRetry{1};
inline constexpr std::chrono::seconds kLongestRetry{60};

struct XmppTimeouts {
    // Signing in at start-up: TCP, TLS, the password and the resource.
    std::chrono::milliseconds signIn{30000};
    // One request to the user's server (the nickname, the roster, a publication).
    std::chrono::milliseconds call{10000};
    // How long a message waits for its sender's published nickname, asked of the contact's server;
    // then it is answered with what is known. Other messages and signals go on meanwhile.
    std::chrono::milliseconds contactNickname{2000};
};

class XmppClient final : public MessengerClient,
                         public std::enable_shared_from_this<XmppClient>,
                         private XmppConnectionListener {
public:
    using Notice = std::function<void(const std::string&)>;
    using Now = std::function<Clock::time_point()>;

    // account: the user's address, with Quib's resource.
    XmppClient(XmppConnection& connection, XmppAddress account, Notice notice, Now now = Clock::now,
               XmppTimeouts timeouts = {});
    ~XmppClient() override;
    XmppClient(const XmppClient&) = delete;
    XmppClient& operator=(const XmppClient&) = delete;

    // Signs in and reads the roster; a failure says why (the certificate, no TLS, the password...).
    Outcome start();

    // The user's published nickname, asked of the server each time; without one, the local part of the
    // user's address, which setNickname() then takes as "publish nothing".
    Result<std::u16string> localNickname() override;
    // Publishes the nickname, or removes Quib's item for the name read while none was published.
    Outcome setNickname(const std::u16string& nickname) override;
    // Away, or available, as the presence of Quib's resource.
    Outcome setStatus(StatusCode code) override;
    void subscribe(TextReceivedHandler* handler) override { handler_ = handler; }

    // For the program's loop: when tick() has work (now, for a message waiting to be answered; the
    // time of the next sign-in attempt), or nothing while only the connection can bring any.
    std::optional<Clock::time_point> wakeAt() const;
    // Answers the messages that arrived, signs in again when it is time, sends again what Quib set.
    void tick();
    // Told whenever tick() gets work, also while the loop is not running the session (a message that
    // came in while Restore waited for the server): a loop that only re-arms after its own runs needs it.
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
    // Whether a signal waits for the program's loop: every wait for the server then ends at once, failing
    // what it was for, so that the loop can end the program.
    void setInterrupted(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }
    // Where the messages Quib does not answer that reached it alone are kept (none: nowhere); Restore
    // then says how many wait there.
    void setJournal(UnansweredJournal* journal) { journal_ = journal; }

    // Set once a loss that trying again cannot mend ended the session after it was up: the program
    // cannot go on, and says so with an exit code of its own.
    const std::optional<XmppEnded>& endedForGood() const { return endedForGood_; }
    // The priority Quib's resource has now, and whether another client of the user's gets the chats
    // to the bare address beside it.
    int priority() const { return own_.priority(); }
    bool sharesChats() const { return own_.sharesChats(); }

    // For the sessions and users it hands out.
    Outcome reply(const Answerable& to, const std::u16string& text);
    std::u16string contactName(const Answerable& from);
    // Whether the user's roster names the contact: only then is contactName() the user's own name for it.
    bool namedByRoster(const Answerable& from) const;

private:
    enum class Phase : std::uint8_t {
        Idle,         // not started
        SigningIn,    // start-up's attempt
        Online,
        Waiting,      // lost; the next attempt is due at nextAttempt_
        Reconnecting, // an attempt after a loss is under way
        Stopped,      // ended for good
    };
    struct NicknameWish {
        bool retract = false;
        std::string text;
    };

    void connected() override;
    void ended(const XmppEnded& ended) override;
    void received(const XmlElement& stanza) override;
    void dropped(const std::string& name, const std::string& from) override;

    void answerRequest(const XmlElement& iq);
    void takeRoster(const XmlElement& query);
    std::string nextId();
    // Sends the request and waits for its answer; a failure when none came or the connection ended.
    Result<XmlElement> ask(XmlElement iq, std::chrono::milliseconds limit);
    // Sends what is queued; false when the connection could not in time.
    bool flushed();
    Outcome applyNickname(const NicknameWish& wish);
    Outcome applyStatus(StatusCode code);
    XmlElement presence(StatusCode code, int priority) const;
    // On every sign-in, before anything is set: the offline store kept, carbons enabled, the first presence.
    Outcome beginSession();
    void takePresence(const XmlElement& presence);
    // A chat room's own address or invitation, which is no contact: the rooms are learnt from what
    // carries the rooms' mark (at most kMaxRooms of them).
    bool fromARoom(const XmlElement& stanza);
    static constexpr std::size_t kMaxRooms = 256;
    std::set<std::string> rooms_;
    void signInAgain();
    void setAgain();
    std::string ownBare() const { return account_.bare(); }

    XmppConnection& connection_;
    XmppAddress account_;
    Notice notice_;
    Now now_;
    XmppTimeouts timeouts_;
    TextReceivedHandler* handler_ = nullptr;
    std::function<void()> wake_;
    std::function<bool()> interrupted_;
    bool interrupted() const { return interrupted_ && interrupted_(); }

    Phase phase_ = Phase::Idle;
    XmppEnded lastEnd_;
    Clock::time_point nextAttempt_{};
    std::chrono::milliseconds retryDelay_{kFirstRetry};
    bool setAgain_ = false;  // back after a loss: what Quib set goes out again from tick()
    bool presenceDue_ = false;  // the priority changed: the presence goes out again from tick()
    std::optional<XmppEnded> endedForGood_;
    OwnResources own_;
    LinkCheck link_;
    // Messages that arrive before this came in the burst that ended a stall: they may be that late.
    Clock::time_point lateUntil_{};
    Clock::time_point attemptStarted_{};
    void checkLink();

    struct Awaited {
        std::string from;  // the bare address the answer must come from
        std::optional<XmlElement> answer;
    };

    struct Pending {
        Answerable message;
        // No other client of the user's got it: sent to Quib's full address, or to the bare one while
        // none of the user's clients shares its chats.
        bool alone = false;
    };
    // Messages to answer, in the order they came; one whose sender's nickname is being asked waits for it.
    std::deque<Pending> waiting_;
    // Keeps a message Quib did not answer that reached it alone in the journal.
    void keepUnanswered(const Pending& message);
    UnansweredJournal* journal_ = nullptr;
    std::size_t sent_ = 0;  // replies that went out, to tell an answered message from one that was not
    // Sends the request for the sender's nickname where one is worth asking.
    void askNickname(const Answerable& from);
    // The next message ready to be answered, taken out of waiting_.
    std::optional<Pending> nextReady();
    // Request ids start with a part drawn at random, so that no one else can guess one and answer
    // in the server's place.
    std::string idPrefix_;
    std::uint64_t lastId_ = 0;
    // The requests waited for, by id.
    std::map<std::string, Awaited> awaited_;

    // By bare address with ASCII letters folded: the roster's names, and the contacts' published nicknames
    // as learnt this connection.
    std::map<std::string, std::string> rosterNames_;
    ContactNicknames contactNicks_;

    // The name localNickname() gave while nothing was published.
    std::optional<std::string> unpublishedName_;
    std::optional<NicknameWish> nickname_;
    std::optional<StatusCode> status_;
};

}  // namespace quib::xmpp
