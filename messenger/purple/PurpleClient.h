// The messenger objects on Pidgin or Finch: the signed-in account as the
// MessengerClient, an IM conversation as the ImSession, the sender of a
// message as the MessengerUser. Written against PurpleService only.
//
// Every object keeps the client's run its ids belong to: once the client has
// restarted, an old session or user fails instead of addressing whatever
// object now carries the same number, and the client re-finds its account.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messenger/MessengerClient.h"
#include "messenger/purple/PurpleRunMemo.h"
#include "messenger/purple/PurpleService.h"
#include "messenger/purple/PurpleText.h"

namespace quib {

// A conversation with one contact on one account. The conversation id is 0
// when the message that made it was the first; the conversation the client
// made for it is looked up when a reply goes out.
class PurpleSession final : public ImSession {
public:
    PurpleSession(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo, PurpleId account,
                  std::u16string contact, PurpleId conversation);
    // The header belongs to the original protocol; the client has no place for it, so only the text goes.
    Outcome sendText(const std::u16string& header, const std::u16string& text) override;
    // The account and the contact as the client named it.
    std::u16string conversationKey() const override;

private:
    Result<PurpleId> conversation();

    std::shared_ptr<PurpleService> service_;
    std::shared_ptr<PurpleRunMemo> memo_;
    std::uint64_t run_;
    PurpleId account_;
    std::u16string contact_;
    PurpleId conversation_;
};

class PurpleUser final : public MessengerUser {
public:
    PurpleUser(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo, PurpleId account,
               std::u16string name);
    // The contact's name in the user's roster, else the account name without resource; asked of the client
    // once, since it serves one message.
    Result<std::u16string> userName() override;
    // The sender without a resource: an XMPP bare address, an IRC nick.
    std::u16string address() const override { return bareAccountName(name_); }

private:
    Result<std::u16string> askName();

    std::shared_ptr<PurpleService> service_;
    std::shared_ptr<PurpleRunMemo> memo_;
    std::uint64_t run_;
    PurpleId account_;
    std::u16string name_;
    std::optional<std::u16string> known_;
};

// The account Quib reads, tags and restores is the client's first enabled
// account in the client's own account order, signed in or not, so the choice
// does not depend on which account signs in first. It is kept by protocol and
// user name and found again by them after the client restarts, since ids hold
// for one run only. Away and Available go to all accounts, as the client's own
// status selector does it.
//
// Until Restore, what Quib set stays set: when the client comes back (after a
// quit or a crash) without the tag or without Away, they are applied again,
// once, with a notice. After Restore (Available set) nothing is applied.
class PurpleClient final : public MessengerClient, private PurpleListener {
public:
    // Told of what Quib did on its own (the program writes it in its own name); by default no one is told.
    using Notice = std::function<void(const std::string&)>;

    // Attaches to the first enabled account; fails when the client has none or does not answer.
    static Result<std::shared_ptr<PurpleClient>> attach(std::shared_ptr<PurpleService> service,
                                                        Notice notice = {});
    ~PurpleClient() override;
    PurpleClient(const PurpleClient&) = delete;
    PurpleClient& operator=(const PurpleClient&) = delete;

    // The account's name as the client shows it: its alias, else its name.
    Result<std::u16string> localNickname() override;
    // Sets the account's alias, which the client shows as the user's own name. The name read from an
    // account that had no alias clears the alias rather than making the account's name its alias.
    Outcome setNickname(const std::u16string& nickname) override;
    // Away or available for all accounts, as the client's own status selector does it.
    Outcome setStatus(StatusCode code) override;
    // Instant messages only: a group chat is not answered, since a reply there goes to a whole room.
    // Nor are the user's own words: a message from any of the user's own accounts (the same bare name,
    // any resource) or one the client marks as the user's own.
    void subscribe(TextReceivedHandler* handler) override { handler_ = handler; }

private:
    struct Identity {
        std::u16string protocol;
        std::u16string username;
    };

    PurpleClient(std::shared_ptr<PurpleService> service, PurpleId account, Identity identity, Notice notice);
    Result<PurpleId> account();
    bool fromTheUser(const std::u16string& sender);
    void learnOwnNames();
    void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                       PurpleId conversation, std::uint32_t flags) override;
    void clientBack() override;
    Result<bool> isAway();

    std::shared_ptr<PurpleService> service_;
    std::shared_ptr<PurpleRunMemo> memo_;
    Identity identity_;
    std::uint64_t accountRun_;
    PurpleId account_;
    Notice notice_;
    TextReceivedHandler* handler_ = nullptr;
    // The name last read while the account had no alias.
    std::optional<std::u16string> unaliasedName_;
    // What Quib last set.
    std::optional<std::u16string> aliasSet_;
    std::optional<StatusCode> statusSet_;
    // The bare names of the user's own accounts, as of the run they were read in.
    std::vector<std::u16string> ownNames_;
    std::uint64_t ownNamesRun_ = 0;
};

}  // namespace quib
