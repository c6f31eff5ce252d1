/*
 * Checks that sending a chat text becomes the right window messages in the right order.
 * ScriptedWindows plays the desktop: a test fills its list of windows, lets Module4 search and
 * address them, then reads back the recorded messages. Handles are computed from list positions,
 * so a recorded number tells which window or child was addressed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messenger/Module4.h"

namespace quib {
namespace {

// Windows as plain data; every message is recorded with the text it carried.
class ScriptedWindows final : public WindowMessages {
public:
    struct Window {
        std::string className;
        std::vector<std::string> children;  // class names, in creation order
    };
    struct Sent {
        std::uint64_t window;
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::string text;
        std::chrono::milliseconds wait;
    };

    // Handles: top-level window i is 100 * (i + 1); its child j is that plus j + 1.
    WindowHandle FindWindowA(const char* cls, const char* title) override {
        EXPECT_EQ(title, nullptr);
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (sameClassName(windows[i].className, cls)) return {100 * (i + 1)};
        return {};
    }
    WindowHandle FindWindowExA(WindowHandle parent, WindowHandle after, const char* cls, const char* title) override {
        EXPECT_EQ(title, nullptr);
        // Undoes the numbering: 200 / 100 - 1 is window 1. A null parent wraps round to a huge
        // index, which at() rejects by throwing.
        const std::size_t top = parent.id / 100 - 1;
        // A child's offset is its index plus one, so it is already the index to go on from: after
        // 201 under 200 the walk starts at 1.
        const std::size_t from = after ? after.id - parent.id : 0;
        const auto& children = windows.at(top).children;
        for (std::size_t j = from; j < children.size(); ++j)
            if (sameClassName(children[j], cls)) return {parent.id + j + 1};
        return {};
    }
    MessageAnswer SendMessageA(WindowHandle w, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                               std::chrono::milliseconds wait) override {
        std::string text;
        // For WM_SETTEXT the lParam is a pointer to the sender's text, copied here because that
        // buffer need not outlive the call.
        if (msg == WM_SETTEXT) text = reinterpret_cast<const char*>(lParam);
        sent.push_back({w.id, msg, wParam, text, wait});
        return MessageAnswer::Handled;
    }

    std::vector<Window> windows;
    std::vector<Sent> sent;
};

const ScriptedWindows::Window kConversation{"IMWindowClass", {"RichEdit20A", "RichEdit20A", "Button"}};

TEST(SendChatText, TypesIntoTheSecondRichEditThenPressesTheFirstButtonWithSpace) {
    ScriptedWindows windows;
    // The first window has a button but the wrong class, and the third is a second match, so only
    // handles in the 200s prove that the first conversation window was chosen.
    windows.windows = {{"Other", {"Button"}}, kConversation, kConversation};
    Module4 module4(windows, std::chrono::milliseconds(250));
    std::u16string text = u"Hello I Am Quib, An Msn Messenger Assistant";
    module4.SendChatText(text);

    ASSERT_EQ(windows.sent.size(), 3u);
    EXPECT_EQ(windows.sent[0].window, 202u) << "the input box of the first conversation window";
    EXPECT_EQ(windows.sent[0].msg, WM_SETTEXT);
    EXPECT_EQ(windows.sent[0].wParam, 0u);
    EXPECT_EQ(windows.sent[0].text, "Hello I Am Quib, An Msn Messenger Assistant");
    EXPECT_EQ(windows.sent[1].window, 203u);
    EXPECT_EQ(windows.sent[1].msg, WM_KEYDOWN);
    EXPECT_EQ(windows.sent[1].wParam, VK_SPACE);
    EXPECT_EQ(windows.sent[2].msg, WM_KEYUP);
    EXPECT_EQ(windows.sent[2].wParam, VK_SPACE);
    for (const auto& s : windows.sent) EXPECT_EQ(s.wait, std::chrono::milliseconds(250)) << "every wait is bounded";
}

// The input box and the button are looked up independently: without a second rich edit only the
// key presses go out, and without a button only the text. The last case shows that the button
// search does not start after the input box.
TEST(SendChatText, WhatIsMissingIsNotAddressed) {
    struct Case {
        const char* name;
        std::vector<ScriptedWindows::Window> windows;
        std::vector<std::uint32_t> messages;
    };
    const Case cases[] = {
        {"no conversation window", {}, {}},
        {"only one rich edit", {{"imwindowclass", {"richedit20a", "button"}}}, {WM_KEYDOWN, WM_KEYUP}},
        {"no button", {{"IMWINDOWCLASS", {"RICHEDIT20A", "RICHEDIT20A"}}}, {WM_SETTEXT}},
        {"button before the rich edits", {{"IMWindowClass", {"Button", "RichEdit20A", "RichEdit20A"}}},
         {WM_SETTEXT, WM_KEYDOWN, WM_KEYUP}},
    };
    for (const auto& c : cases) {
        ScriptedWindows windows;
        windows.windows = c.windows;
        Module4 module4(windows);
        std::u16string text = u"hello";
        module4.SendChatText(text);
        std::vector<std::uint32_t> messages;
        for (const auto& s : windows.sent) messages.push_back(s.msg);
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(text, u"hello") << c.name;
    }
}

// SendChatText writes to its argument: the caller gets back what the code page could hold, with
// one "?" for the surrogate pair.
TEST(SendChatText, TheCallersTextComesBackThroughTheCodePage) {
    ScriptedWindows windows;
    windows.windows = {kConversation};
    Module4 module4(windows);
    std::u16string text = u"Visit \u0141\u00f3d\u017e \U0001F600";
    module4.SendChatText(text);
    EXPECT_EQ(text, u"Visit ?\u00f3d\u017e ?");
    ASSERT_FALSE(windows.sent.empty());
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // \xf3 escape.
    EXPECT_EQ(windows.sent[0].text, "Visit ?\xf3" "d\x9e ?");
}

}  // namespace
}  // namespace quib
