// Quib's own session has no conversation windows to type into: nothing is
// ever found, so no greeting is typed, as when no conversation is open.
#pragma once

#include "messenger/WindowMessages.h"

namespace quib::xmpp {

class NoConversationWindows final : public WindowMessages {
public:
    WindowHandle FindWindowA(const char* /*lpClassName*/, const char* /*lpWindowName*/) override { return {}; }
    WindowHandle FindWindowExA(WindowHandle /*hWndParent*/, WindowHandle /*hWndChildAfter*/,
                               const char* /*lpszClass*/, const char* /*lpszWindow*/) override {
        return {};
    }
    MessageAnswer SendMessageA(WindowHandle /*hWnd*/, std::uint32_t /*Msg*/, std::uintptr_t /*wParam*/,
                               std::intptr_t /*lParam*/, std::chrono::milliseconds /*wait*/) override {
        return MessageAnswer::NoWindow;
    }
};

}  // namespace quib::xmpp
