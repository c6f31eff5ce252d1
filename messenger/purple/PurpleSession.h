// An IM conversation on Pidgin or Finch as the ImSession, the sender of a
// message as the MessengerUser. Written against PurpleService only.
//
// Every id is kept with the client's run it came from (PurpleService::now):
// once the client has restarted, an old session or user fails instead of
// addressing whatever object now carries the same number.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messenger/MessengerClient.h"
#include "messenger/purple/PurpleRunMemo.h"
#include "messenger/purple/PurpleService.h"

namespace quib {

// Who sent a message, as the protocol addresses them. An occupant of a chat
// room ("lounge@conference.example/Zed") is its own contact, apart from the
// room and from every other occupant; anyone else is addressed without a
// resource (every device of ann@example.org is ann), an IRC sender by its nick.
struct PurpleContact {
    std::u16string sender;   // as the client gave it, resource and all
    std::u16string address;  // the sender as the protocol addresses them
    bool roomOccupant = false;
};

// A conversation with one contact on one account. The conversation id is 0
// when the message that made it was the first; the conversation the client
// made for it is looked up when a reply goes out.
class PurpleSession final : public ImSession {
public:
    // linesApart: the protocol sends each line of a text as a message of its own (IRC).
    PurpleSession(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo, RunId account,
                  PurpleContact contact, RunId conversation, std::u16string key, bool linesApart);
    // The header belongs to the original protocol; the client has no place for it, so only the text goes.
    Outcome sendText(const std::u16string& header, const std::u16string& text) override;
    // The user's account, by protocol and user name so that it holds across restarts of the client, and
    // the contact's address, letters of either case alike.
    std::u16string conversationKey() const override { return key_; }

private:
    Result<PurpleId> conversation(PurpleId account);

    std::shared_ptr<PurpleService> service_;
    std::shared_ptr<PurpleRunMemo> memo_;
    RunId account_;
    PurpleContact contact_;
    RunId conversation_;
    std::u16string key_;
    bool linesApart_;
};

class PurpleUser final : public MessengerUser {
public:
    PurpleUser(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo, RunId account,
               PurpleContact contact);
    // An occupant of a chat room by its nick in the room; anyone else by the alias the user gave the buddy
    // (for XMPP the roster's name), else the address. Asked of the client once, since it serves one message.
    Result<std::u16string> userName() override;
    std::u16string address() const override { return contact_.address; }
    // A room's nick is the occupant's own choice; the alias and the address are the user's.
    bool nameIsOwn() const override { return !contact_.roomOccupant; }

private:
    Result<std::u16string> askName(PurpleId account);

    std::shared_ptr<PurpleService> service_;
    std::shared_ptr<PurpleRunMemo> memo_;
    RunId account_;
    PurpleContact contact_;
    std::optional<std::u16string> known_;
};

}  // namespace quib
