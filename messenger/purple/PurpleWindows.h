// The client's open IM conversations seen as conversation windows, so the
// greeting is typed into them the way it is typed into any messenger's:
// each conversation is an "IMWindowClass" window with a history rich edit,
// an input rich edit and a Send button, in that order. WM_SETTEXT on the input
// box sets the text waiting to be sent; the space key going down and up on the
// button sends it into the conversation.
//
// FindWindowA finds the conversation the user has in front, as the window
// system finds the window on top: the client's focused conversation, else
// the one of them with the newest message (the client's own order, newest
// opened first, deciding between equals). A conversation whose account is
// not signed in could not send what is typed, and a private conversation
// with an occupant of a chat room is a whisper into someone else's room:
// neither is a window unless it is the one in front, and the first never.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "messenger/WindowMessages.h"
#include "messenger/purple/PurpleRunMemo.h"
#include "messenger/purple/PurpleService.h"

namespace quib {

class PurpleWindows final : public WindowMessages {
public:
    explicit PurpleWindows(std::shared_ptr<PurpleService> service);

    WindowHandle FindWindowA(const char* lpClassName, const char* lpWindowName) override;
    WindowHandle FindWindowExA(WindowHandle hWndParent, WindowHandle hWndChildAfter, const char* lpszClass,
                               const char* lpszWindow) override;
    // Waits at most `wait` for each call to the client.
    MessageAnswer SendMessageA(WindowHandle hWnd, std::uint32_t Msg, std::uintptr_t wParam, std::intptr_t lParam,
                               std::chrono::milliseconds wait) override;

    enum class Part : std::uint8_t { Window = 1, History = 2, Input = 3, SendButton = 4 };

    // Told what was typed and sent, with the conversation's title as the client shows it.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void typed(const std::u16string& conversation, const std::u16string& text) = 0;
        virtual void said(const std::u16string& conversation, const std::u16string& text) = 0;
    };
    void setObserver(Observer* observer) { observer_ = observer; }
    // Told when typing failed because the client did not answer, or start-up took too long: the user
    // would wait for a greeting that never comes. Said once until typing works again.
    void setNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

private:
    std::u16string titleOf(PurpleId conversation);
    Result<bool> signedIn(PurpleId account);
    MessageAnswer failed(const std::string& error);

    std::shared_ptr<PurpleService> service_;
    PurpleRunMemo memo_;
    std::map<std::uint64_t, std::u16string> pendingText_;  // by input box
    WindowHandle pressed_;                                 // the button the space key went down on
    Observer* observer_ = nullptr;
    std::function<void(const std::string&)> notice_;
    bool failureSaid_ = false;
};

}  // namespace quib
