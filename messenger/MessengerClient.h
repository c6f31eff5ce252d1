// The three objects of the messenger client that Quib touches, as narrow
// interfaces of our own. Each backend (the built-in messenger, Pidgin/Finch
// over D-Bus) implements them; the core knows nothing else of a client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/Outcome.h"

namespace quib {

// The presence codes Quib sets: Away while it runs, Online when the user
// restores the original nickname.
enum class StatusCode : std::int32_t {
    Online = 2,
    Away = 34,
};

// One conversation of the user's; replies go back into it.
class ImSession {
public:
    virtual ~ImSession() = default;
    virtual Outcome sendText(const std::u16string& header, const std::u16string& text) = 0;
    // Names the conversation, the same for every message in it while Quib runs, without asking the
    // client anything: what Quib remembers of a conversation (its last reply there) is kept by it.
    virtual std::u16string conversationKey() const = 0;
};

// The sender of an incoming text.
class MessengerUser {
public:
    virtual ~MessengerUser() = default;
    // The name that prefixes a reply-log line and goes into the personal replies.
    virtual Result<std::u16string> userName() = 0;
    // The sender's address as the protocol names it (an XMPP bare address, an IRC nick), or the name a
    // messenger without addresses knows the contact by; asks the client nothing.
    virtual std::u16string address() const = 0;
    // Whether the name userName() gave is the user's own for the contact: one the user gave it (a roster
    // name, a buddy's alias in the user's list, a contact of the built-in messenger) or its address. A
    // nickname the contact chose, or one made from its address, is not: anyone can take it. Asked after
    // userName().
    virtual bool nameIsOwn() const { return true; }
};

// Receives the client's incoming-text event. The arguments mirror the client's
// own event: the session and sender as shared objects (the handler may keep
// them only while it runs), the header (never read), the text (null when the
// client gave none) and the enable-default flag (never touched).
class TextReceivedHandler {
public:
    virtual ~TextReceivedHandler() = default;
    virtual Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession,
                                       std::shared_ptr<MessengerUser> pSourceUser,
                                       const std::u16string& bstrMsgHeader,
                                       const std::u16string* bstrMsgText,
                                       bool* pfEnableDefault) = 0;
};

// The signed-in client.
class MessengerClient {
public:
    virtual ~MessengerClient() = default;
    virtual Result<std::u16string> localNickname() = 0;
    virtual Outcome setNickname(const std::u16string& nickname) = 0;
    virtual Outcome setStatus(StatusCode code) = 0;
    // Delivers every incoming text to the handler from now on; null stops delivery.
    // The handler must outlive the subscription.
    virtual void subscribe(TextReceivedHandler* handler) = 0;
};

// Creates the messenger client when Quib starts; a client that is not there
// (not installed, not running, nobody signed in) is a failure with its reason.
class MessengerFactory {
public:
    virtual ~MessengerFactory() = default;
    virtual Result<std::shared_ptr<MessengerClient>> create() = 0;
};

}  // namespace quib
