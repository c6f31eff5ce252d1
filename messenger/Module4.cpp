/*
 * Finds the conversation window by class anew in each method and drives it with bounded messages
 * whose answers are dropped, SendChatText filling the input box before PressSendButton makes the
 * window send it.
 */
#include "messenger/Module4.h"

#include <bit>

#include "messenger/CodePage.h"

namespace quib {

namespace {

// The classes Quib looks for, spelt as it asks for them; window classes match
// without regard to case.
constexpr const char* kConversationWanted = "imwindowclass";
constexpr const char* kRichEditWanted = "richedit20a";
constexpr const char* kButtonWanted = "button";

}  // namespace

void Module4::SendChatText(std::u16string& text) {
    const WindowHandle conversation = windows_.FindWindowA(kConversationWanted, nullptr);
    WindowHandle inputBox;
    if (conversation) {
        const WindowHandle history = windows_.FindWindowExA(conversation, {}, kRichEditWanted, nullptr);
        // Starting after the history makes the search give the second rich-edit child instead of
        // the first.
        if (history) inputBox = windows_.FindWindowExA(conversation, history, kRichEditWanted, nullptr);
    }
    const std::string ansi = toAnsi(text);
    if (inputBox)
        (void)windows_.SendMessageA(inputBox, WM_SETTEXT, 0, std::bit_cast<std::intptr_t>(ansi.c_str()), wait_);
    // Done even when no window was found, so a character outside the code page, say U+4E2D, comes
    // back as "?" either way.
    text = fromAnsi(ansi);
    PressSendButton();
}

void Module4::PressSendButton() {
    const WindowHandle conversation = windows_.FindWindowA(kConversationWanted, nullptr);
    if (!conversation) return;
    const WindowHandle button = windows_.FindWindowExA(conversation, {}, kButtonWanted, nullptr);
    if (!button) return;
    (void)windows_.SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0, wait_);
    (void)windows_.SendMessageA(button, WM_KEYUP, VK_SPACE, 0, wait_);
}

}  // namespace quib
