// A stand-in for Pidgin/Finch behind PurpleService: a few accounts, buddies,
// IM conversations and chat rooms, with public knobs that make any call fail
// and a record of what was called and sent. Names are matched as the client
// matches them: a full name with resource finds the buddy or conversation of
// its bare name, except that of an occupant of an open chat room. A restart
// gives every object a new id and hands out IM ids afresh, as a restarted
// client does, so that an id kept across a restart names nothing or another
// object.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "messenger/purple/PurpleService.h"

namespace quib::fakes {

class FakePurpleService final : public PurpleService {
public:
    struct Account {
        PurpleId id;
        std::u16string username;
        std::u16string alias;
        bool connected = true;
        bool enabled = true;
        std::u16string protocol = u"prpl-jabber";
        std::u16string nick = {};  // an IRC connection's nick, when it differs from the user name's
    };
    struct Conversation {
        PurpleId id;
        PurpleId account;
        std::u16string contact;  // as the client names the other side (bare, or an occupant's full address)
        std::u16string title;
        bool focused = false;
        PurpleId lastMessage = 0;  // when the newest message was written; 0: none
    };
    struct Room {
        PurpleId id;  // the chat conversation
        PurpleId account;
        std::u16string address;  // "lounge@conference.localhost"
    };
    struct Buddy {
        PurpleId id;
        PurpleId account;
        std::u16string name;  // bare name
        std::u16string alias;
    };
    struct Sent {
        PurpleId conversation;
        std::u16string html;
    };

    ClientRun run() const override { return ClientRun(runCount); }
    bool present() const override { return isPresent; }
    bool answering() const override { return isAnswering; }
    bool ending() const override { return isEnding; }
    bool waiting() const override { return isWaiting; }
    bool pastStartUp() const override { return isPastStartUp; }
    void later(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    std::chrono::milliseconds callTimeout() const override { return timeout; }
    void setCallTimeout(std::chrono::milliseconds t) override { timeout = t; }
    void setListener(PurpleListener* l) override { listener = l; }

    Result<std::vector<PurpleId>> PurpleAccountsGetAllActive() override;
    Result<std::vector<PurpleId>> PurpleAccountsGetAll() override;
    Result<PurpleId> PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) override;
    Result<bool> PurpleAccountIsConnected(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetUsername(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetProtocolId(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetAlias(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetNameForDisplay(PurpleId account) override;
    Outcome PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) override;
    Result<PurpleId> PurpleAccountGetConnection(PurpleId account) override;
    Result<std::u16string> PurpleConnectionGetDisplayName(PurpleId connection) override;
    Result<PurpleId> PurplePrimitiveGetTypeFromId(const std::u16string& id) override;
    Result<PurpleId> PurpleSavedstatusNew(const std::u16string& title, PurpleId type) override;
    Outcome PurpleSavedstatusActivate(PurpleId savedStatus) override;
    Result<PurpleId> PurpleSavedstatusGetCurrent() override;
    Result<PurpleId> PurpleSavedstatusGetType(PurpleId savedStatus) override;
    Result<std::u16string> PurpleMarkupStripHtml(const std::u16string& html) override;
    Result<std::vector<PurpleId>> PurpleGetIms() override;
    Result<std::u16string> PurpleConversationGetTitle(PurpleId conversation) override;
    Result<std::u16string> PurpleConversationGetName(PurpleId conversation) override;
    Result<PurpleId> PurpleConversationGetAccount(PurpleId conversation) override;
    Result<bool> PurpleConversationHasFocus(PurpleId conversation) override;
    Result<std::vector<PurpleId>> PurpleConversationGetMessageHistory(PurpleId conversation) override;
    Result<PurpleId> PurpleConversationMessageGetTimestamp(PurpleId message) override;
    Result<PurpleId> PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                       PurpleId account) override;
    Result<PurpleId> PurpleConversationNew(PurpleId type, PurpleId account, const std::u16string& name) override;
    Result<PurpleId> PurpleConvIm(PurpleId conversation) override;
    Outcome PurpleConvImSend(PurpleId im, const std::u16string& html) override;
    Result<PurpleId> PurpleFindBuddy(PurpleId account, const std::u16string& name) override;
    Result<std::u16string> PurpleBuddyGetLocalBuddyAlias(PurpleId buddy) override;

    // Raises the client's incoming-message signal.
    void receive(PurpleId account, const std::u16string& sender, const std::u16string& html, PurpleId conversation,
                 std::uint32_t flags = 2);
    // The client quits and starts again: a new run, and every object gets a new id (old + offset); IMs
    // are handed out afresh.
    void restart(PurpleId offset);
    // The restarted client answers for the first time.
    void back();
    // Runs what was left for later, as the D-Bus side does once no call waits.
    void settle();
    // The user changes the alias or the status in the client.
    void userSetsAlias(PurpleId account, const std::u16string& alias);
    void userSetsStatus(PurpleId type);
    Account* accountNamed(const std::u16string& username);
    // The conversation an IM id belongs to, or 0.
    PurpleId conversationOfIm(PurpleId im) const;

    std::vector<Account> accounts;
    std::vector<Conversation> conversations;  // open, in the client's order
    std::vector<Room> rooms;
    std::vector<Buddy> buddies;
    std::map<std::u16string, std::u16string> stripped;  // html -> plain; others come back unchanged
    std::map<std::u16string, PurpleId> primitives{{u"away", 5}, {u"available", 2}};

    std::uint64_t runCount = 1;
    bool isPresent = true;
    bool isAnswering = true;
    bool isEnding = false;
    bool isWaiting = false;
    bool isPastStartUp = false;
    std::chrono::milliseconds timeout{2000};
    std::set<std::string> failing;  // names of the calls that fail
    // Runs inside the named call, before it answers: what the client does meanwhile.
    std::map<std::string, std::function<void()>> during;
    PurpleListener* listener = nullptr;
    std::vector<std::function<void()>> tasks;

    std::vector<std::string> calls;  // every call made, by name
    std::vector<std::chrono::milliseconds> timeoutsSeen;  // the timeout each call ran with
    std::vector<Sent> sent;
    std::vector<std::pair<std::u16string, PurpleId>> savedStatuses;  // title, type; id = index + 1
    std::vector<PurpleId> activatedTypes;
    PurpleId currentStatusType = 2;  // the type of the saved status in force
    static constexpr PurpleId kCurrentStatus = 900;
    PurpleId nextConversation = 500;

    int callsOf(const std::string& name) const;

private:
    bool fails(const char* name);
    Conversation* conversation(PurpleId id);
    bool isRoom(PurpleId account, const std::u16string& bare) const;
    // The name as the client compares it: bare, unless it is an occupant of one of the account's rooms.
    std::u16string normalized(PurpleId account, const std::u16string& name) const;

    std::map<PurpleId, PurpleId> ims_;  // conversation -> IM, handed out when first asked
    PurpleId nextIm_ = 7000;
};

}  // namespace quib::fakes
