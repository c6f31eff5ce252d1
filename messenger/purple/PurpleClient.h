// The user's first enabled account on Pidgin or Finch (signed in or not, see
// PurpleClient) as the MessengerClient; its conversations and senders are in
// PurpleSession.h. Written against PurpleService only.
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
#include "messenger/purple/PurpleMarks.h"
#include "messenger/purple/PurpleRunMemo.h"
#include "messenger/purple/PurpleService.h"
#include "messenger/purple/PurpleSession.h"

namespace quib {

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
// them), they are set again, once, with a notice; a client back that does
// not answer in time whether it kept them is asked again once it answers. A
// Restore that the client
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
    // The Restore asked for, now or, while a call waits, as soon as the wait is over.
    Outcome restore();
    // Carries out what the Restore holds, as far as the client can now; false where the client could not
    // be reached (why in marks_.unreachable), and what is left stays wanted.
    Result<bool> carryOutRestore();
    // Says that what is left of the Restore waits for the client.
    void sayKept();
    void restoreAfterWait();
    // What the client does when a client is back or answers again (told as back).
    void onReturn(PurpleMarks::Action action, const char* back);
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

    // What Quib set, what the user changed since, and where a Restore stands.
    PurpleMarks marks_;
};

}  // namespace quib
