// The handler of the client's incoming-text event: looks the whole text up
// in the reply table and carries the matching row out, Send, Log and Level,
// each step absorbing its own failure so the next one still runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/Outcome.h"
#include "messenger/MessengerClient.h"
#include "reply/ReplyTable.h"

namespace quib {

// The part of the main window's state that the dispatcher works on.
class DispatcherHost {
public:
    virtual ~DispatcherHost() = default;
    // The main window's Ses: the session of the message being handled; null releases it.
    virtual void setSes(std::shared_ptr<ImSession> session) = 0;
    virtual Outcome appendToList1(std::u16string line) = 0;
    virtual std::int16_t emotionLevel() const = 0;
    virtual Outcome SetEmotion(std::int16_t newLvl) = 0;
};

// Always answers success to the client, whatever failed inside.
Outcome MSN_OnTextReceived(const ReplyTable& table, DispatcherHost& host, std::shared_ptr<ImSession> pIMSession,
                           std::shared_ptr<MessengerUser> pSourceUser, const std::u16string& bstrMsgHeader,
                           const std::u16string* bstrMsgText, bool* pfEnableDefault);

}  // namespace quib
