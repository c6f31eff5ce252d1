// A small window-message layer with the semantics of FindWindowA,
// FindWindowExA and SendMessageA, through which Quib types into the client's
// conversation window. Implementations match class names without regard to
// case; every message's wait is bounded so an unanswering window cannot stall.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace quib {

struct WindowHandle {
    std::uint64_t id = 0;  // 0: no window
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uintptr_t VK_SPACE = 0x20;

enum class MessageAnswer : std::uint8_t {
    Handled,     // the window handled the message before the wait ran out
    NoWindow,    // the handle names no window
    TimedOut,    // the window did not answer in time
};

class WindowMessages {
public:
    virtual ~WindowMessages() = default;
    // Class and title are ANSI texts; a null title matches any.
    virtual WindowHandle FindWindowA(const char* lpClassName, const char* lpWindowName) = 0;
    // The next child of the parent after childAfter (from the first when none) whose class matches.
    virtual WindowHandle FindWindowExA(WindowHandle hWndParent, WindowHandle hWndChildAfter, const char* lpszClass,
                                       const char* lpszWindow) = 0;
    // For WM_SETTEXT lParam points at a NUL-terminated ANSI text.
    virtual MessageAnswer SendMessageA(WindowHandle hWnd, std::uint32_t Msg, std::uintptr_t wParam,
                                       std::intptr_t lParam, std::chrono::milliseconds wait) = 0;
};

// Class names are compared as the window system compares them: ASCII letters without regard to case.
inline bool sameClassName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A class or title asked for as null matches every window.
inline bool matchesWanted(const char* wanted, std::string_view actual) {
    return wanted == nullptr || sameClassName(wanted, actual);
}

}  // namespace quib
