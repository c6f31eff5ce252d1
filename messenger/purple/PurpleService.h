// The calls of Pidgin's and Finch's automation interface (libpurple over
// D-Bus) that Quib makes, one function per call and named as the client names
// them, with the client's int32 ids. The D-Bus side implements this; the
// messenger objects above it know nothing of D-Bus, so a hand-written stand-in
// can drive them in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Outcome.h"

namespace quib {

using PurpleId = std::int32_t;

// The client's conversation types (PurpleConversationType).
inline constexpr PurpleId kPurpleConvIm = 1;

// The client's message flags (PurpleMessageFlags) that Quib looks at.
inline constexpr std::uint32_t kPurpleMessageSend = 0x1;          // written by the user here
inline constexpr std::uint32_t kPurpleMessageRecv = 0x2;          // received from the other side
inline constexpr std::uint32_t kPurpleMessageAutoResp = 0x8;      // an automatic reply
inline constexpr std::uint32_t kPurpleMessageRemoteSend = 0x10000;  // written by the user on another device

// Told of the client's incoming instant messages.
class PurpleListener {
public:
    virtual ~PurpleListener() = default;
    // sender is the full name as the protocol gives it (a JID with resource); message is the client's
    // HTML; conversation is 0 on the first message of a conversation the client has not made yet.
    virtual void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                               PurpleId conversation, std::uint32_t flags) = 0;
    // A client that took the service after the listener was set (started again after a quit or a crash)
    // has answered for the first time.
    virtual void clientBack() = 0;
};

class PurpleService {
public:
    virtual ~PurpleService() = default;

    // Counts the runs of the client seen so far: an id is valid only in the run it came from, since a
    // restarted client numbers its objects afresh.
    virtual std::uint64_t run() const = 0;
    // False from a call that ran out of time until the client shows it is answering again; meanwhile
    // every call fails at once, so no handler waits more than one timeout.
    virtual bool answering() const = 0;
    virtual std::chrono::milliseconds callTimeout() const = 0;
    virtual void setCallTimeout(std::chrono::milliseconds timeout) = 0;
    // One listener; null stops delivery.
    virtual void setListener(PurpleListener* listener) = 0;

    // The enabled accounts, in the client's own account order.
    virtual Result<std::vector<PurpleId>> PurpleAccountsGetAllActive() = 0;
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

    virtual Result<PurpleId> PurplePrimitiveGetTypeFromId(const std::u16string& id) = 0;
    virtual Result<PurpleId> PurpleSavedstatusNew(const std::u16string& title, PurpleId type) = 0;
    virtual Outcome PurpleSavedstatusActivate(PurpleId savedStatus) = 0;
    virtual Result<PurpleId> PurpleSavedstatusGetCurrent() = 0;
    virtual Result<PurpleId> PurpleSavedstatusGetType(PurpleId savedStatus) = 0;

    // The client crashes on an empty text here: callers never pass one.
    virtual Result<std::u16string> PurpleMarkupStripHtml(const std::u16string& html) = 0;

    virtual Result<std::vector<PurpleId>> PurpleGetIms() = 0;
    virtual Result<std::u16string> PurpleConversationGetTitle(PurpleId conversation) = 0;
    virtual Result<PurpleId> PurpleConversationGetAccount(PurpleId conversation) = 0;
    virtual Result<PurpleId> PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                               PurpleId account) = 0;
    virtual Result<PurpleId> PurpleConversationNew(PurpleId type, PurpleId account, const std::u16string& name) = 0;
    virtual Result<PurpleId> PurpleConvIm(PurpleId conversation) = 0;
    // Takes the client's HTML; an empty text is never passed.
    virtual Outcome PurpleConvImSend(PurpleId im, const std::u16string& html) = 0;

    virtual Result<PurpleId> PurpleFindBuddy(PurpleId account, const std::u16string& name) = 0;
    virtual Result<std::u16string> PurpleBuddyGetAlias(PurpleId buddy) = 0;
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
