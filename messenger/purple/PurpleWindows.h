// The client's open IM conversations seen as conversation windows, so the
// greeting is typed into them the way it is typed into any messenger's:
// each conversation is an "IMWindowClass" window with a history rich edit,
// an input rich edit and a Send button, in that order. WM_SETTEXT on the input
// box sets the text waiting to be sent; the space key going down and up on the
// button sends it into the conversation. FindWindowA finds the conversation
// the client lists first, its most recently opened one, much as the window
// system finds the topmost window first; with none open it finds nothing.
// A conversation whose account is not signed in could not send what is typed,
// so it is no window at all.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "messenger/WindowMessages.h"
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

private:
    std::u16string titleOf(PurpleId conversation);
    bool signedIn(PurpleId conversation);

    std::shared_ptr<PurpleService> service_;
    std::map<std::uint64_t, std::u16string> pendingText_;  // by input box
    WindowHandle pressed_;                                 // the button the space key went down on
    Observer* observer_ = nullptr;
};

}  // namespace quib
