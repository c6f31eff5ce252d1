// Quib's memory of the client's objects for one run of the client.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "messenger/purple/PurpleService.h"

namespace quib {

// What the client told about its objects during one run, kept so that a
// message costs as few calls as it can: the IM of each conversation, and the
// buddy of each sender found in the roster. Emptied when the run moves on.
class PurpleRunMemo {
public:
    explicit PurpleRunMemo(std::shared_ptr<PurpleService> service) : service_(std::move(service)) {}
    // The IM of the conversation, asked once per conversation and run.
    Result<PurpleId> imOf(PurpleId conversation);
    // The roster buddy of the sender, or 0; a sender not in the roster is asked about every time, since the
    // user may add them meanwhile.
    Result<PurpleId> buddyOf(PurpleId account, const std::u16string& sender);
    // A buddy that has gone from the roster.
    void forgetBuddy(PurpleId account, const std::u16string& sender);

private:
    void sameRun();

    std::shared_ptr<PurpleService> service_;
    std::uint64_t run_ = 0;
    std::map<PurpleId, PurpleId> ims_;
    std::map<std::pair<PurpleId, std::u16string>, PurpleId> buddies_;
};

}  // namespace quib
