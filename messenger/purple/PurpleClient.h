// The messenger objects on Pidgin or Finch: the signed-in account as the
// MessengerClient, an IM conversation as the ImSession, the sender of a
// message as the MessengerUser. Written against PurpleService only.
//
// Every object keeps the client's run its ids belong to: once the client has
// restarted, an old session or user fails instead of addressing whatever
// object now carries the same number, and the client re-finds its account.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messenger/MessengerClient.h"
#include "messenger/purple/PurpleService.h"

namespace quib {

// A conversation with one contact on one account. The conversation id is 0
// when the message that made it was the first; the conversation the client
// made for it is looked up when a reply goes out.
class PurpleSession final : public ImSession {
public:
    PurpleSession(std::shared_ptr<PurpleService> service, PurpleId account, std::u16string contact,
                  PurpleId conversation);
    // The header belongs to the original protocol; the client has no place for it, so only the text goes.
    Outcome sendText(const std::u16string& header, const std::u16string& text) override;

private:
    Result<PurpleId> conversation();

    std::shared_ptr<PurpleService> service_;
    std::uint64_t run_;
    PurpleId account_;
    std::u16string contact_;
    PurpleId conversation_;
};

class PurpleUser final : public MessengerUser {
public:
    PurpleUser(std::shared_ptr<PurpleService> service, PurpleId account, std::u16string name);
    // The contact's name in the user's roster, else the account name without resource.
    Result<std::u16string> userName() override;

private:
    std::shared_ptr<PurpleService> service_;
    std::uint64_t run_;
    PurpleId account_;
    std::u16string name_;
};

class PurpleClient final : public MessengerClient, private PurpleListener {
public:
    // Attaches to the first connected account; fails when the client has none or does not answer.
    static Result<std::shared_ptr<PurpleClient>> attach(std::shared_ptr<PurpleService> service);
    ~PurpleClient() override;
    PurpleClient(const PurpleClient&) = delete;
    PurpleClient& operator=(const PurpleClient&) = delete;

    // The account's name as the client shows it: its alias, else its name.
    Result<std::u16string> localNickname() override;
    // Sets the account's alias, which the client shows as the user's own name.
    Outcome setNickname(const std::u16string& nickname) override;
    // Away or available for all accounts, as the client's own status selector does it.
    Outcome setStatus(StatusCode code) override;
    // Instant messages only: a group chat is not answered, since a reply there goes to a whole room.
    void subscribe(TextReceivedHandler* handler) override { handler_ = handler; }

private:
    PurpleClient(std::shared_ptr<PurpleService> service, PurpleId account);
    Result<PurpleId> account();
    void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                       PurpleId conversation, std::uint32_t flags) override;

    std::shared_ptr<PurpleService> service_;
    std::uint64_t accountRun_;
    PurpleId account_;
    TextReceivedHandler* handler_ = nullptr;
};

// The first of the client's active accounts that is signed in.
Result<PurpleId> firstConnectedAccount(PurpleService& service);

}  // namespace quib
