#include "messenger/Module4.h"

#include <bit>

#include "messenger/CodePage.h"

namespace quib {

void Module4::SendChatText(std::u16string& text) {
    const WindowHandle conversation = windows_.FindWindowA("imwindowclass", nullptr);
    WindowHandle inputBox;
    if (conversation) {
        const WindowHandle history = windows_.FindWindowExA(conversation, {}, "richedit20a", nullptr);
        if (history) inputBox = windows_.FindWindowExA(conversation, history, "richedit20a", nullptr);
    }
    const std::string ansi = toAnsi(text);
    if (inputBox)
        (void)windows_.SendMessageA(inputBox, WM_SETTEXT, 0, std::bit_cast<std::intptr_t>(ansi.c_str()), wait_);
    text = fromAnsi(ansi);
    PressSendButton();
}

void Module4::PressSendButton() {
    const WindowHandle conversation = windows_.FindWindowA("imwindowclass", nullptr);
    if (!conversation) return;
    const WindowHandle button = windows_.FindWindowExA(conversation, {}, "button", nullptr);
    if (!button) return;
    (void)windows_.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, wait_);
    (void)windows_.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, wait_);
}

}  // namespace quib
