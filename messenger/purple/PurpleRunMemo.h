// Quib's memory of the client's objects.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "messenger/purple/PurpleService.h"

namespace quib {

// What the client told about its objects, kept so that a message costs as few
// calls as it can: the IM of each conversation, the buddy of each sender (or
// that it has none) and the buddy's name in the roster, whether a sender is an
// occupant of a chat room, and what a conversation is. Everything is kept with
// the run it came from and is asked again once the client has restarted; what
// is known of the roster is asked again once the client tells of a change to it.
class PurpleRunMemo {
public:
    explicit PurpleRunMemo(std::shared_ptr<PurpleService> service) : service_(std::move(service)) {}
    // The IM of the conversation, asked once per conversation and run.
    Result<PurpleId> imOf(PurpleId conversation);
    // The roster buddy of the sender, or 0 when the sender is not in the roster.
    Result<PurpleId> buddyOf(PurpleId account, const std::u16string& sender);
    // The buddy's name in the roster, "" when it has none.
    Result<std::u16string> aliasOf(PurpleId buddy);
    // A buddy that has gone from the roster.
    void forgetBuddy(PurpleId account, const std::u16string& sender);
    // A buddy was added, removed or renamed.
    void forgetRoster();
    // Whether the sender ("room@conference.example/Nick") is an occupant of a chat room the account is in:
    // a sender with a resource whose bare address is one of the account's open chats.
    Result<bool> isRoomOccupant(PurpleId account, const std::u16string& sender);

    // A conversation as it stays for its whole life: its account, and whether its other side is an
    // occupant of a chat room.
    struct Conversation {
        PurpleId account = 0;
        bool roomOccupant = false;
    };
    Result<Conversation> conversation(PurpleId id);

private:
    // The value kept for the key, if it is of the present run; a value of an earlier run is dropped.
    template <class Key, class T>
    std::optional<T> kept(std::map<Key, InRun<T>>& values, const Key& key);

    std::shared_ptr<PurpleService> service_;
    std::map<PurpleId, RunId> ims_;
    std::map<std::pair<PurpleId, std::u16string>, RunId> buddies_;  // 0: not in the roster
    std::map<PurpleId, InRun<std::u16string>> aliases_;             // by buddy
    // By account and bare address: whether the address is a chat room.
    std::map<std::pair<PurpleId, std::u16string>, InRun<bool>> rooms_;
    std::map<PurpleId, InRun<Conversation>> conversations_;
};

}  // namespace quib
