// Typing into the client's open conversation window with window messages:
// the text goes into the window's input box (its second rich-edit child) and
// its first button is pressed with the space key. Neither call reports
// anything; a window that is not there is simply not addressed.
#pragma once

#include <chrono>
#include <string>

#include "messenger/WindowMessages.h"

namespace quib {

class Module4 {
public:
    // How long one message may wait for the conversation window to handle it.
    static constexpr std::chrono::milliseconds kMessageWait{1000};

    explicit Module4(WindowMessages& windows, std::chrono::milliseconds wait = kMessageWait)
        : windows_(windows), wait_(wait) {}

    // Replaces the input box's content with the text and sends it. On return the
    // variable holds the text as it went through the ANSI code page.
    void SendChatText(std::u16string& text);
    void PressSendButton();

private:
    WindowMessages& windows_;
    std::chrono::milliseconds wait_;
};

}  // namespace quib
