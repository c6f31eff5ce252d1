// What Quib's own XMPP session waits for between two of its runs, for the
// program's own loop to wait on: its socket, readable or writable, and a time
// by which it must run anyway. With nothing to send and no timer running
// (signed in and idle), the loop sleeps until the server writes.
#pragma once

#include <chrono>
#include <optional>

namespace quib::xmpp {

struct XmppWait {
    int fd = -1;  // -1: no socket
    bool read = false;
    bool write = false;
    // Run again after this at the latest; nothing: only when the socket is ready.
    std::optional<std::chrono::milliseconds> timeout;
};

// The sooner of two time-outs, where nothing is "never".
inline std::optional<std::chrono::milliseconds> sooner(std::optional<std::chrono::milliseconds> a,
                                                       std::optional<std::chrono::milliseconds> b) {
    if (!a) return b;
    if (!b) return a;
    return *a < *b ? a : b;
}

}  // namespace quib::xmpp
