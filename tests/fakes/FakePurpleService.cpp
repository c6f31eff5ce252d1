/*
 * Answers the messenger calls from plain lists that a test fills and may change. Each call goes
 * through fails() first, which records it, runs the test's hook for it and says whether to refuse;
 * only then is the state read, so an answer reflects what the hook changed. Ids lead from call to
 * call: an account and a name give a conversation, that gives an IM, and the IM takes the text. In
 * the other direction, receive(), back() and the userSets methods reach the listener at once,
 * while work given to later() waits for settle().
 */
#include "tests/fakes/FakePurpleService.h"

#include <algorithm>

#include "messenger/purple/PurpleText.h"

namespace quib::fakes {

namespace {

// Several methods use this both for a call the test makes fail and for an id that names nothing,
// so there the two look alike to the caller.
template <class T>
Result<T> refused(const char* name) {
    return Result<T>::failure(std::string(name) + " refused");
}

}  // namespace

// More than a test of the failing set: it also keeps the call log, so a service method must call
// it exactly once, before anything else. calls and timeoutsSeen grow together, so the same index
// in both describes the same call.
bool FakePurpleService::fails(const char* name) {
    calls.emplace_back(name);
    timeoutsSeen.push_back(timeout);
    // An empty function under the name is skipped, since calling it would throw. The hook runs
    // after the call is logged, so calls made inside it come later in the log than the one they
    // interrupt.
    if (const auto meanwhile = during.find(name); meanwhile != during.end() && meanwhile->second) {
        const bool was = isWaiting;
        isWaiting = true;
        meanwhile->second();
        // Put back to what it was, not to false: when a hook makes a call that has a hook of its
        // own, the inner one ends with the outer call still waiting.
        isWaiting = was;
    }
    // Looked up after the hook, so a hook can add or remove the name and decide the fate of the
    // very call it runs in.
    return failing.contains(name);
}

int FakePurpleService::callsOf(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// The pointer leads into the vector: use it at once, before anything adds, removes or reorders
// conversations.
FakePurpleService::Conversation* FakePurpleService::conversation(PurpleId id) {
    const auto found = std::find_if(conversations.begin(), conversations.end(),
                                    [&](const Conversation& c) { return c.id == id; });
    return found == conversations.end() ? nullptr : &*found;
}

bool FakePurpleService::isRoom(PurpleId account, const std::u16string& bare) const {
    return std::any_of(rooms.begin(), rooms.end(), [&](const Room& r) {
        return r.account == account && foldedName(r.address) == foldedName(bare);
    });
}

// With the room "lounge@host" open on the account, "lounge@host/Ann" keeps its resource, because
// each occupant is a different person; without that room it becomes "lounge@host", as
// "ann@host/Home" becomes "ann@host".
std::u16string FakePurpleService::normalized(PurpleId account, const std::u16string& name) const {
    const std::u16string bare = bareAccountName(name);
    return isRoom(account, bare) ? name : bare;
}

// Searches by value, as the map runs from conversation to IM. An entry outlives the removal of its
// conversation from the list, so the id returned may be that of a closed one.
PurpleId FakePurpleService::conversationOfIm(PurpleId im) const {
    for (const auto& [conversationId, imId] : ims_)
        if (imId == im) return conversationId;
    return 0;
}

// Goes by enabled alone: an account that is enabled but not connected is listed too.
Result<std::vector<PurpleId>> FakePurpleService::PurpleAccountsGetAllActive() {
    if (fails("PurpleAccountsGetAllActive")) return refused<std::vector<PurpleId>>("PurpleAccountsGetAllActive");
    std::vector<PurpleId> ids;
    for (const Account& a : accounts)
        if (a.enabled) ids.push_back(a.id);
    return Result<std::vector<PurpleId>>::of(ids);
}

Result<std::vector<PurpleId>> FakePurpleService::PurpleAccountsGetAll() {
    if (fails("PurpleAccountsGetAll")) return refused<std::vector<PurpleId>>("PurpleAccountsGetAll");
    std::vector<PurpleId> ids;
    for (const Account& a : accounts) ids.push_back(a.id);
    return Result<std::vector<PurpleId>>::of(ids);
}

Result<PurpleId> FakePurpleService::PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) {
    if (fails("PurpleAccountsFind")) return refused<PurpleId>("PurpleAccountsFind");
    for (const Account& a : accounts)
        if (a.username == name && a.protocol == protocol) return Result<PurpleId>::of(a.id);
    // No match is a successful answer of 0, not a failure; the lookups for conversations, buddies
    // and primitives do the same. A caller has to check both.
    return Result<PurpleId>::of(0);
}

Result<std::u16string> FakePurpleService::PurpleAccountGetUsername(PurpleId account) {
    if (fails("PurpleAccountGetUsername")) return refused<std::u16string>("PurpleAccountGetUsername");
    for (const Account& a : accounts)
        if (a.id == account) return Result<std::u16string>::of(a.username);
    return refused<std::u16string>("PurpleAccountGetUsername");
}

Result<std::u16string> FakePurpleService::PurpleAccountGetProtocolId(PurpleId account) {
    if (fails("PurpleAccountGetProtocolId")) return refused<std::u16string>("PurpleAccountGetProtocolId");
    for (const Account& a : accounts)
        if (a.id == account) return Result<std::u16string>::of(a.protocol);
    return refused<std::u16string>("PurpleAccountGetProtocolId");
}

Result<std::u16string> FakePurpleService::PurpleAccountGetAlias(PurpleId account) {
    if (fails("PurpleAccountGetAlias")) return refused<std::u16string>("PurpleAccountGetAlias");
    for (const Account& a : accounts)
        if (a.id == account) return Result<std::u16string>::of(a.alias);
    return refused<std::u16string>("PurpleAccountGetAlias");
}

// For the test itself, so nothing is logged and no knob applies. The pointer holds only until
// accounts grows or shrinks.
FakePurpleService::Account* FakePurpleService::accountNamed(const std::u16string& username) {
    for (Account& a : accounts)
        if (a.username == username) return &a;
    return nullptr;
}

Result<bool> FakePurpleService::PurpleAccountIsConnected(PurpleId account) {
    if (fails("PurpleAccountIsConnected")) return refused<bool>("PurpleAccountIsConnected");
    for (const Account& a : accounts)
        if (a.id == account) return Result<bool>::of(a.connected);
    return refused<bool>("PurpleAccountIsConnected");
}

Result<std::u16string> FakePurpleService::PurpleAccountGetNameForDisplay(PurpleId account) {
    if (fails("PurpleAccountGetNameForDisplay")) return refused<std::u16string>("PurpleAccountGetNameForDisplay");
    for (const Account& a : accounts)
        if (a.id == account) return Result<std::u16string>::of(a.alias.empty() ? a.username : a.alias);
    return refused<std::u16string>("PurpleAccountGetNameForDisplay");
}

// Changes the alias without telling the listener; userSetsAlias() is the way to play a change made
// in the client.
Outcome FakePurpleService::PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) {
    if (fails("PurpleAccountSetAlias")) return Outcome::failure("PurpleAccountSetAlias refused");
    for (Account& a : accounts) {
        if (a.id != account) continue;
        a.alias = alias;
        return Outcome::success();
    }
    return Outcome::failure("no such account");
}

// Account 3 has connection -3 while connected. When it is offline the answer is a successful 0,
// and only an unknown account is refused.
Result<PurpleId> FakePurpleService::PurpleAccountGetConnection(PurpleId account) {
    if (fails("PurpleAccountGetConnection")) return refused<PurpleId>("PurpleAccountGetConnection");
    // A connection's id is its account's, negated: a number of its own, in the same run.
    for (const Account& a : accounts)
        if (a.id == account) return Result<PurpleId>::of(a.connected ? -a.id : 0);
    return refused<PurpleId>("PurpleAccountGetConnection");
}

// Finds the account by negating its id again, and only while it is connected, so a connection id
// kept after the account went offline is refused. Without a nick, "ann@host" gives "ann"; a user
// name without an @ is given whole, as substr then runs to the end.
Result<std::u16string> FakePurpleService::PurpleConnectionGetDisplayName(PurpleId connection) {
    if (fails("PurpleConnectionGetDisplayName")) return refused<std::u16string>("PurpleConnectionGetDisplayName");
    for (const Account& a : accounts)
        if (a.connected && -a.id == connection)
            return Result<std::u16string>::of(a.nick.empty() ? a.username.substr(0, a.username.find(u'@')) : a.nick);
    return refused<std::u16string>("PurpleConnectionGetDisplayName");
}

Result<PurpleId> FakePurpleService::PurplePrimitiveGetTypeFromId(const std::u16string& id) {
    if (fails("PurplePrimitiveGetTypeFromId")) return refused<PurpleId>("PurplePrimitiveGetTypeFromId");
    const auto found = primitives.find(id);
    return Result<PurpleId>::of(found == primitives.end() ? 0 : found->second);
}

Result<PurpleId> FakePurpleService::PurpleSavedstatusNew(const std::u16string& title, PurpleId type) {
    if (fails("PurpleSavedstatusNew")) return refused<PurpleId>("PurpleSavedstatusNew");
    savedStatuses.emplace_back(title, type);
    // The size after the append, so the first status gets id 1 and 0 never names one.
    return Result<PurpleId>::of(static_cast<PurpleId>(savedStatuses.size()));
}

Outcome FakePurpleService::PurpleSavedstatusActivate(PurpleId savedStatus) {
    if (fails("PurpleSavedstatusActivate")) return Outcome::failure("PurpleSavedstatusActivate refused");
    // The lower bound matters as much as the upper: id 0 would pass the size test and then index
    // one before the first entry.
    if (savedStatus < 1 || static_cast<std::size_t>(savedStatus) > savedStatuses.size())
        return Outcome::failure("no such saved status");
    // Id 1 is entry 0. The history in activatedTypes grows with each activation, while
    // currentStatusType holds just the latest type.
    activatedTypes.push_back(savedStatuses[static_cast<std::size_t>(savedStatus) - 1].second);
    currentStatusType = activatedTypes.back();
    return Outcome::success();
}

// The id is the same constant whichever status is in force; a change shows only in the type that
// PurpleSavedstatusGetType() gives for it.
Result<PurpleId> FakePurpleService::PurpleSavedstatusGetCurrent() {
    if (fails("PurpleSavedstatusGetCurrent")) return refused<PurpleId>("PurpleSavedstatusGetCurrent");
    return Result<PurpleId>::of(kCurrentStatus);
}

Result<PurpleId> FakePurpleService::PurpleSavedstatusGetType(PurpleId savedStatus) {
    if (fails("PurpleSavedstatusGetType")) return refused<PurpleId>("PurpleSavedstatusGetType");
    // Ids from PurpleSavedstatusNew() are refused here, even that of the status just activated:
    // only the id from PurpleSavedstatusGetCurrent() has a type to read.
    if (savedStatus != kCurrentStatus) return refused<PurpleId>("PurpleSavedstatusGetType of another status");
    return Result<PurpleId>::of(currentStatusType);
}

Result<std::u16string> FakePurpleService::PurpleMarkupStripHtml(const std::u16string& html) {
    if (fails("PurpleMarkupStripHtml")) return refused<std::u16string>("PurpleMarkupStripHtml");
    // The real client crashes on an empty text.
    if (html.empty()) return refused<std::u16string>("PurpleMarkupStripHtml of an empty text");
    const auto found = stripped.find(html);
    return Result<std::u16string>::of(found == stripped.end() ? html : found->second);
}

Result<std::vector<PurpleId>> FakePurpleService::PurpleGetIms() {
    if (fails("PurpleGetIms")) return refused<std::vector<PurpleId>>("PurpleGetIms");
    std::vector<PurpleId> ids;
    for (const Conversation& c : conversations) ids.push_back(c.id);
    return Result<std::vector<PurpleId>>::of(ids);
}

Result<std::u16string> FakePurpleService::PurpleConversationGetTitle(PurpleId id) {
    if (fails("PurpleConversationGetTitle")) return refused<std::u16string>("PurpleConversationGetTitle");
    const Conversation* c = conversation(id);
    if (c == nullptr) return refused<std::u16string>("PurpleConversationGetTitle");
    return Result<std::u16string>::of(c->title);
}

Result<std::u16string> FakePurpleService::PurpleConversationGetName(PurpleId id) {
    if (fails("PurpleConversationGetName")) return refused<std::u16string>("PurpleConversationGetName");
    const Conversation* c = conversation(id);
    if (c == nullptr) return refused<std::u16string>("PurpleConversationGetName");
    return Result<std::u16string>::of(c->contact);
}

Result<PurpleId> FakePurpleService::PurpleConversationGetAccount(PurpleId id) {
    if (fails("PurpleConversationGetAccount")) return refused<PurpleId>("PurpleConversationGetAccount");
    const Conversation* c = conversation(id);
    if (c == nullptr) return refused<PurpleId>("PurpleConversationGetAccount");
    return Result<PurpleId>::of(c->account);
}

Result<bool> FakePurpleService::PurpleConversationHasFocus(PurpleId id) {
    if (fails("PurpleConversationHasFocus")) return refused<bool>("PurpleConversationHasFocus");
    const Conversation* c = conversation(id);
    if (c == nullptr) return refused<bool>("PurpleConversationHasFocus");
    return Result<bool>::of(c->focused);
}

Result<std::vector<PurpleId>> FakePurpleService::PurpleConversationGetMessageHistory(PurpleId id) {
    if (fails("PurpleConversationGetMessageHistory"))
        return refused<std::vector<PurpleId>>("PurpleConversationGetMessageHistory");
    const Conversation* c = conversation(id);
    if (c == nullptr) return refused<std::vector<PurpleId>>("PurpleConversationGetMessageHistory");
    // One message, numbered after its conversation.
    if (c->lastMessage == 0) return Result<std::vector<PurpleId>>::of({});
    return Result<std::vector<PurpleId>>::of({c->id * 10});
}

// Undoes the numbering of PurpleConversationGetMessageHistory(): message 5000 belongs to
// conversation 500, as 5000 / 10 is 500 with no remainder. Message 5003 would divide to the same
// conversation, so the remainder is checked too.
Result<PurpleId> FakePurpleService::PurpleConversationMessageGetTimestamp(PurpleId message) {
    if (fails("PurpleConversationMessageGetTimestamp"))
        return refused<PurpleId>("PurpleConversationMessageGetTimestamp");
    const Conversation* c = conversation(message / 10);
    if (c == nullptr || message % 10 != 0) return refused<PurpleId>("PurpleConversationMessageGetTimestamp");
    return Result<PurpleId>::of(c->lastMessage);
}

// For an IM both names are normalized before they are compared, so "ann@host/Home" finds the
// conversation with "ann@host", while two occupants of an open room stay apart. Of several matches
// the first in the list wins. A type that is neither chat nor IM finds nothing.
Result<PurpleId> FakePurpleService::PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                                      PurpleId account) {
    if (fails("PurpleFindConversationWithAccount")) return refused<PurpleId>("PurpleFindConversationWithAccount");
    if (type == kPurpleConvChat) {
        for (const Room& r : rooms)
            if (r.account == account && foldedName(r.address) == foldedName(name)) return Result<PurpleId>::of(r.id);
        return Result<PurpleId>::of(0);
    }
    if (type != kPurpleConvIm) return Result<PurpleId>::of(0);
    for (const Conversation& c : conversations)
        if (c.account == account && normalized(account, c.contact) == normalized(account, name))
            return Result<PurpleId>::of(c.id);
    return Result<PurpleId>::of(0);
}

// Does not look for an open conversation with the same contact: a second call with the same name
// makes a second one. Callers that want to reuse one ask PurpleFindConversationWithAccount()
// first.
Result<PurpleId> FakePurpleService::PurpleConversationNew(PurpleId type, PurpleId account,
                                                          const std::u16string& name) {
    if (fails("PurpleConversationNew")) return refused<PurpleId>("PurpleConversationNew");
    if (type != kPurpleConvIm) return Result<PurpleId>::of(0);
    const std::u16string contact = normalized(account, name);
    // The newest first, as the client lists them (put last and turned to the front: an insert at the front
    // is taken by GCC 12, optimising, for a null dereference).
    conversations.push_back({nextConversation, account, contact, contact});
    // In reverse order the new entry comes first and is moved to the end, which is the front of
    // the list: A, B, C with C new becomes C, A, B.
    std::rotate(conversations.rbegin(), conversations.rbegin() + 1, conversations.rend());
    return Result<PurpleId>::of(nextConversation++);
}

// The same conversation gets the same IM until a restart. A conversation no longer in the list is
// refused even if it was given an IM earlier.
Result<PurpleId> FakePurpleService::PurpleConvIm(PurpleId id) {
    if (fails("PurpleConvIm")) return refused<PurpleId>("PurpleConvIm");
    if (conversation(id) == nullptr) return refused<PurpleId>("PurpleConvIm of a closed conversation");
    auto [at, made] = ims_.try_emplace(id, 0);
    // The 0 put in by try_emplace is only a placeholder. Numbers are used up for new entries
    // alone: the first two conversations asked about get 7000 and 7001, and asking again changes
    // nothing.
    if (made) at->second = nextIm_++;
    return Result<PurpleId>::of(at->second);
}

Outcome FakePurpleService::PurpleConvImSend(PurpleId im, const std::u16string& html) {
    if (fails("PurpleConvImSend")) return Outcome::failure("PurpleConvImSend refused");
    if (html.empty()) return Outcome::failure("PurpleConvImSend of an empty text");
    const PurpleId id = conversationOfIm(im);
    // Two cases: an IM number not handed out in this run gives id 0, and a known IM may belong to
    // a conversation that has since been taken from the list.
    if (id == 0 || conversation(id) == nullptr) return Outcome::failure("PurpleConvImSend into a closed conversation");
    // Recorded under the conversation's id, not the IM's, so a test can compare it with the ids in
    // conversations.
    sent.push_back({id, html});
    return Outcome::success();
}

// The name asked for is made bare, but the stored one is compared as it is, so tests must store
// buddies by bare name. Open rooms play no part here.
Result<PurpleId> FakePurpleService::PurpleFindBuddy(PurpleId account, const std::u16string& name) {
    if (fails("PurpleFindBuddy")) return refused<PurpleId>("PurpleFindBuddy");
    for (const Buddy& b : buddies)
        if (b.account == account && b.name == bareAccountName(name)) return Result<PurpleId>::of(b.id);
    return Result<PurpleId>::of(0);
}

Result<std::u16string> FakePurpleService::PurpleBuddyGetLocalBuddyAlias(PurpleId buddy) {
    if (fails("PurpleBuddyGetLocalBuddyAlias")) return refused<std::u16string>("PurpleBuddyGetLocalBuddyAlias");
    for (const Buddy& b : buddies)
        if (b.id == buddy) return Result<std::u16string>::of(b.alias);
    return refused<std::u16string>("PurpleBuddyGetLocalBuddyAlias");
}

// Passes its arguments on unchecked and opens nothing: a test that wants the conversation to exist
// must add it to the list itself.
void FakePurpleService::receive(PurpleId account, const std::u16string& sender, const std::u16string& html,
                                PurpleId conversationId, std::uint32_t flags) {
    if (listener != nullptr) listener->ReceivedImMsg(account, sender, html, conversationId, flags);
}

void FakePurpleService::back() {
    if (listener != nullptr) listener->clientBack();
}

// Each task is taken out before it runs, because it may call later() and so change the vector.
// Tasks added that way run in the same settle(), after those already waiting.
void FakePurpleService::settle() {
    while (!tasks.empty()) {
        auto task = std::move(tasks.front());
        tasks.erase(tasks.begin());
        task();
    }
}

// The alias is stored before the listener hears of it, so a listener that reads it back from
// within the callback gets the new one.
void FakePurpleService::userSetsAlias(PurpleId account, const std::u16string& alias) {
    for (Account& a : accounts)
        if (a.id == account) a.alias = alias;
    if (listener != nullptr) listener->aliasChangedElsewhere(account);
}

// Leaves activatedTypes alone, so that list holds only what was activated through the service.
void FakePurpleService::userSetsStatus(PurpleId type) {
    currentStatusType = type;
    if (listener != nullptr) listener->statusChangedElsewhere();
}

// References move along with the ids they point to: with an offset of 1000, account 1 becomes 1001
// and its conversation 500 becomes 1500, still on account 1001. Saved statuses keep their ids. The
// listener is not told; that takes a call to back().
void FakePurpleService::restart(PurpleId offset) {
    ++runCount;
    for (Account& a : accounts) a.id += offset;
    for (Conversation& c : conversations) {
        c.id += offset;
        c.account += offset;
    }
    for (Room& r : rooms) {
        r.id += offset;
        r.account += offset;
    }
    for (Buddy& b : buddies) {
        b.id += offset;
        b.account += offset;
    }
    // The new client's IMs are its own, numbered on from where the old one stopped: none is the same.
    ims_.clear();
    // After 7000 and 7001 the next number is 7102, so an IM kept from before the restart is not
    // found by conversationOfIm().
    nextIm_ += 100;
}

}  // namespace quib::fakes
