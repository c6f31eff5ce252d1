// The calls of Pidgin's and Finch's automation interface (libpurple over
// D-Bus) that Quib makes, one function per call and named as the client names
// them, with the client's int32 ids. The D-Bus side implements this; the
// messenger objects above it know nothing of D-Bus, so a hand-written stand-in
// can drive them in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/Outcome.h"

namespace quib {

using PurpleId = std::int32_t;

// One run of the client: one client process holding the service, from taking
// it to leaving it. A restarted client numbers its objects afresh, so an id is
// worth something only together with the run it came from.
class ClientRun {
public:
    constexpr ClientRun() = default;
    constexpr explicit ClientRun(std::uint64_t number) : number_(number) {}
    constexpr ClientRun next() const { return ClientRun(number_ + 1); }
    constexpr std::uint64_t number() const { return number_; }
    friend constexpr bool operator==(ClientRun, ClientRun) = default;

private:
    std::uint64_t number_ = 0;
};

// Something the client told, kept with the run it was told in: an id, or what
// holds for one of its objects as long as the object lives.
template <class T>
struct InRun {
    ClientRun run;
    T value{};
};
using RunId = InRun<PurpleId>;

// The client's conversation types (PurpleConversationType).
inline constexpr PurpleId kPurpleConvIm = 1;
inline constexpr PurpleId kPurpleConvChat = 2;

// The client's message flags (PurpleMessageFlags) that Quib looks at.
inline constexpr std::uint32_t kPurpleMessageSend = 0x1;          // written by the user here
inline constexpr std::uint32_t kPurpleMessageRecv = 0x2;          // received from the other side
inline constexpr std::uint32_t kPurpleMessageAutoResp = 0x8;      // an automatic reply
inline constexpr std::uint32_t kPurpleMessageRemoteSend = 0x10000;  // written by the user on another device

// Told what the client does. ReceivedImMsg, clientBack and answeringAgain come
// only while no call to the client is waiting, so the listener may call the
// client from them; the others may come in the middle of a call's wait, and
// the listener must not call the client from those.
class PurpleListener {
public:
    virtual ~PurpleListener() = default;
    // sender is the full name as the protocol gives it (a JID with resource); message is the client's
    // HTML; conversation is 0 on the first message of a conversation the client has not made yet.
    // The ids are the present run's.
    virtual void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                               PurpleId conversation, std::uint32_t flags) = 0;
    // A client that took the service after the listener was set (started again after a quit or a crash)
    // has answered for the first time.
    virtual void clientBack() = 0;
    // The client of the present run answers again after a call to it ran out of time.
    virtual void answeringAgain() = 0;
    // An account was added, removed, enabled, disabled or signed on: the user's own names may be others now.
    virtual void accountsChanged() = 0;
    // A buddy was added, removed or renamed: what Quib learnt of the roster may be out of date.
    virtual void rosterChanged() = 0;
    // The account's alias, or the status, was changed by someone else than Quib (the user, in the client).
    virtual void aliasChangedElsewhere(PurpleId account) = 0;
    virtual void statusChangedElsewhere() = 0;
    // The session bus is gone, and with it every way to the client.
    virtual void busGone() = 0;
};

class PurpleService {
public:
    virtual ~PurpleService() = default;

    // The client's run now; it moves on whenever another process takes the service or nobody holds it.
    virtual ClientRun run() const = 0;
    // The id as it stands now: the one place where an id kept from an earlier call is checked against the
    // client's run, so that no id of a client that has gone ever reaches the one that came after it.
    template <class T>
    bool isNow(const InRun<T>& kept) const {
        return kept.run == run();
    }
    template <class T>
    Result<T> now(const InRun<T>& kept) const {
        if (!isNow(kept)) return Result<T>::failure(kRestarted);
        return Result<T>::of(kept.value);
    }
    // What the client has just told, kept with its run.
    template <class T>
    InRun<T> keep(T value) const {
        return {run(), std::move(value)};
    }
    static constexpr const char* kRestarted = "Pidgin/Finch has restarted since then";

    // A client process holds the service now.
    virtual bool present() const = 0;
    // False from a call that ran out of time until the client shows it is answering again; meanwhile
    // every call fails at once, so no handler waits more than one timeout.
    virtual bool answering() const = 0;
    // Whether a call can reach the client: one that fails while it cannot is no refusal of the client's.
    bool reachable() const { return present() && answering(); }
    // Start-up has taken longer than it may: every call fails at once until it is over.
    virtual bool pastStartUp() const = 0;
    // Quib is ending: whatever is asked now fails at once, and nothing of it needs saying.
    virtual bool ending() const = 0;
    // A call is waiting for its answer, and the program's other events are handled meanwhile: whatever
    // asks the client from inside one of those is to be done once the wait is over (with later()).
    virtual bool waiting() const = 0;
    // Runs the task once no call is waiting, ahead of any incoming message not yet handled.
    virtual void later(std::function<void()> task) = 0;
    virtual std::chrono::milliseconds callTimeout() const = 0;
    virtual void setCallTimeout(std::chrono::milliseconds timeout) = 0;
    // One listener; null stops delivery.
    virtual void setListener(PurpleListener* listener) = 0;

    // The enabled accounts, in the client's own account order.
    virtual Result<std::vector<PurpleId>> PurpleAccountsGetAllActive() = 0;
    // Every account the client has, enabled or not.
    virtual Result<std::vector<PurpleId>> PurpleAccountsGetAll() = 0;
    // The account of that protocol ("prpl-jabber") and user name, or 0.
    virtual Result<PurpleId> PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) = 0;
    virtual Result<bool> PurpleAccountIsConnected(PurpleId account) = 0;
    virtual Result<std::u16string> PurpleAccountGetUsername(PurpleId account) = 0;
    virtual Result<std::u16string> PurpleAccountGetProtocolId(PurpleId account) = 0;
    // "" when the account has no alias.
    virtual Result<std::u16string> PurpleAccountGetAlias(PurpleId account) = 0;
    // The alias, else the name the account signs in with.
    virtual Result<std::u16string> PurpleAccountGetNameForDisplay(PurpleId account) = 0;
    // An empty alias clears it.
    virtual Outcome PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) = 0;
    // The account's connection, 0 while it is not signed in.
    virtual Result<PurpleId> PurpleAccountGetConnection(PurpleId account) = 0;
    // The name the connection goes by on its network (an IRC account's nick as the server gave it).
    virtual Result<std::u16string> PurpleConnectionGetDisplayName(PurpleId connection) = 0;

    virtual Result<PurpleId> PurplePrimitiveGetTypeFromId(const std::u16string& id) = 0;
    virtual Result<PurpleId> PurpleSavedstatusNew(const std::u16string& title, PurpleId type) = 0;
    virtual Outcome PurpleSavedstatusActivate(PurpleId savedStatus) = 0;
    virtual Result<PurpleId> PurpleSavedstatusGetCurrent() = 0;
    virtual Result<PurpleId> PurpleSavedstatusGetType(PurpleId savedStatus) = 0;

    // The client crashes on an empty text here: callers never pass one.
    virtual Result<std::u16string> PurpleMarkupStripHtml(const std::u16string& html) = 0;

    virtual Result<std::vector<PurpleId>> PurpleGetIms() = 0;
    virtual Result<std::u16string> PurpleConversationGetTitle(PurpleId conversation) = 0;
    // The name of the other side, as the protocol addresses it.
    virtual Result<std::u16string> PurpleConversationGetName(PurpleId conversation) = 0;
    virtual Result<PurpleId> PurpleConversationGetAccount(PurpleId conversation) = 0;
    // Whether the conversation is the one in front, where the user types.
    virtual Result<bool> PurpleConversationHasFocus(PurpleId conversation) = 0;
    // The conversation's messages, the newest first.
    virtual Result<std::vector<PurpleId>> PurpleConversationGetMessageHistory(PurpleId conversation) = 0;
    // When the message was written, in seconds.
    virtual Result<PurpleId> PurpleConversationMessageGetTimestamp(PurpleId message) = 0;
    virtual Result<PurpleId> PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                               PurpleId account) = 0;
    virtual Result<PurpleId> PurpleConversationNew(PurpleId type, PurpleId account, const std::u16string& name) = 0;
    virtual Result<PurpleId> PurpleConvIm(PurpleId conversation) = 0;
    // Takes the client's HTML; an empty text is never passed.
    virtual Outcome PurpleConvImSend(PurpleId im, const std::u16string& html) = 0;

    virtual Result<PurpleId> PurpleFindBuddy(PurpleId account, const std::u16string& name) = 0;
    // The alias the user gave the buddy in the buddy list (for XMPP the roster's name), "" for none: never
    // the server's alias, which the contact chooses (its published nickname).
    virtual Result<std::u16string> PurpleBuddyGetLocalBuddyAlias(PurpleId buddy) = 0;
};

// Shortens every call's timeout to at most the given wait while it lives.
class ShorterCallTimeout {
public:
    ShorterCallTimeout(PurpleService& service, std::chrono::milliseconds wait)
        : service_(service), saved_(service.callTimeout()) {
        if (wait < saved_) service_.setCallTimeout(wait);
    }
    ~ShorterCallTimeout() { service_.setCallTimeout(saved_); }
    ShorterCallTimeout(const ShorterCallTimeout&) = delete;
    ShorterCallTimeout& operator=(const ShorterCallTimeout&) = delete;

private:
    PurpleService& service_;
    std::chrono::milliseconds saved_;
};

}  // namespace quib
