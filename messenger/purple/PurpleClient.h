// The messenger objects on Pidgin or Finch: the user's first enabled account
// (signed in or not, see PurpleClient) as the MessengerClient, an IM
// conversation as the ImSession, the sender of a message as the
// MessengerUser. Written against PurpleService only.
//
// Every id is kept with the client's run it came from (PurpleService::now):
// once the client has restarted, an old session or user fails instead of
// addressing whatever object now carries the same number, and the client
// re-finds its account.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "messenger/MessengerClient.h"
#include "messenger/purple/OwnAccounts.h"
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

// What the client tells the program around it, which says it in its own name and where the user looks; by
// default no one is told.
struct PurpleClientEvents {
    // Something the user should know.
    std::function<void(const std::string&)> notice;
    // Quib set the alias (told as the nickname it stands for), or the status: when asked, or later on
    // its own (a Restore carried out once the client is back, a tag set again).
    std::function<void(const std::u16string&)> nicknameSet;
    std::function<void(StatusCode)> statusSet;
    // Nothing more can be done (the session bus is gone): the program should end, with exit code 1.
    std::function<void(const std::string&)> lost;
};

// What a Restore puts back on the client: the alias (told as the nickname it
// stands for), and whether Available goes too.
struct PurpleRestore {
    std::optional<std::u16string> alias;
    std::u16string nickname;
    bool status = false;
};

// The account Quib reads, tags and restores is the client's first enabled
// account in the client's own account order, signed in or not, so the choice
// does not depend on which account signs in first. It is kept by protocol and
// user name and found again by them after the client restarts, since ids hold
// for one run only. Away and Available go to all accounts, as the client's own
// status selector does it.
//
// The first alias and status Quib is asked to set are its marks (the tag and
// Away); every later one is a Restore. The user's changes win: an alias or a
// status that someone else than Quib set while the client ran is the user's,
// and Quib neither sets its marks again over it after a restart of the client
// nor restores over it (it says so). Until Restore, what Quib set stays set:
// when the client comes back without the tag or without Away (a crash lost
// them), they are set again, once, with a notice. A Restore that the client
// could not carry out (gone, crashed, not answering) is kept, said at once,
// and carried out when the client is back; a Restore asked for while a call
// waits is carried out as soon as the wait is over. After a Restore, a client
// that comes back with Quib's marks (it had not saved the Restore) gets the
// Restore again, once.
class PurpleClient final : public MessengerClient,
                           private PurpleListener,
                           public std::enable_shared_from_this<PurpleClient> {
public:
    // Attaches to the first enabled account; fails when the client has none or does not answer.
    static Result<std::shared_ptr<PurpleClient>> attach(std::shared_ptr<PurpleService> service,
                                                        PurpleClientEvents events = {});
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
    // Nor are the user's own words (a message from any of the user's own accounts, or one the client
    // marks as the user's own), nor an automatic reply (an away message), which no person typed.
    void subscribe(TextReceivedHandler* handler) override { handler_ = handler; }

private:
    struct Identity {
        std::u16string protocol;
        std::u16string username;
    };
    using Restore = PurpleRestore;

    PurpleClient(std::shared_ptr<PurpleService> service, RunId account, Identity identity,
                 PurpleClientEvents events);
    Result<PurpleId> account();
    const OwnAccounts* ownAccounts();
    PurpleContact contactOf(PurpleId account, const std::u16string& sender, const OwnAccounts::Account* receiving);
    static std::u16string conversationKeyOf(PurpleId account, const PurpleContact& contact,
                                            const OwnAccounts::Account* receiving);

    Outcome setMark(const std::u16string& nickname);
    Outcome setAway();
    Result<bool> isAway();
    Outcome activate(StatusCode code);
    // The Restore in pending_, now or, while a call waits, as soon as the wait is over.
    Outcome restore();
    // Carries out what the Restore holds, as far as the client can now; false where the client could not
    // be reached (why in unreachable_), and what is left stays in pending_.
    Result<bool> carryOutRestore();
    // Keeps what is left of the Restore for when the client can be reached, and says so once.
    void keepRestore();
    void restoreAfterWait();
    void carryOutOnReturn(const char* back);
    void reapplyMarks();
    void restoreAgain();

    void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                       PurpleId conversation, std::uint32_t flags) override;
    void clientBack() override;
    void answeringAgain() override;
    void accountsChanged() override { ownAccountsStale_ = true; }
    void rosterChanged() override { memo_->forgetRoster(); }
    void aliasChangedElsewhere(PurpleId account) override;
    void statusChangedElsewhere() override;
    void busGone() override;

    std::shared_ptr<PurpleService> service_;
    std::shared_ptr<PurpleRunMemo> memo_;
    Identity identity_;
    RunId account_;
    PurpleClientEvents events_;
    TextReceivedHandler* handler_ = nullptr;
    std::optional<InRun<OwnAccounts>> ownAccounts_;
    bool ownAccountsStale_ = false;
    // The name last read while the account had no alias.
    std::optional<std::u16string> unaliasedName_;

    // Quib's marks: the tagged alias and Away, once set.
    std::optional<std::u16string> tag_;
    bool away_ = false;
    // The alias and status Quib set last, and whether someone else changed them since.
    std::optional<std::u16string> aliasSet_;
    std::optional<StatusCode> statusSet_;
    bool aliasChanged_ = false;
    bool statusChanged_ = false;
    bool restoreAsked_ = false;
    std::optional<Restore> pending_;
    bool pendingSaid_ = false;
    std::string unreachable_;
    bool afterWaitPlanned_ = false;
    // The Restore carried out last, done again once if the client comes back with Quib's marks.
    std::optional<Restore> restored_;
};

}  // namespace quib
