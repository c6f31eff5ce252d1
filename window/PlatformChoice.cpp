#include "window/PlatformChoice.h"

#include <cstdlib>
#include <string_view>

namespace quib::window {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool waylandSession(const DisplayEnvironment& e) { return !e.waylandDisplay.empty() || e.sessionType == "wayland"; }

}  // namespace

DisplayEnvironment displayEnvironment() {
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE")};
}

std::string chosenPlatform(const DisplayEnvironment& e) {
    if (!e.platform.empty()) return {};
    // XWayland first, for the fixed places; the compositor itself if the X
    // server cannot be reached after all.
    if (waylandSession(e) && !e.display.empty()) return e.waylandDisplay.empty() ? "xcb" : "xcb;wayland";
    return {};
}

bool displayNamed(const DisplayEnvironment& e) {
    if (e.platform.empty()) return !e.display.empty() || !e.waylandDisplay.empty();
    // A list such as "wayland;xcb" is tried in order, so one usable entry is enough.
    std::string_view platforms = e.platform;
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        std::string_view platform = platforms.substr(0, end);
        platform = platform.substr(0, platform.find(':'));  // "xcb:option=value"
        if (platform == "xcb" ? !e.display.empty()
                              : platform.starts_with("wayland") ? !e.waylandDisplay.empty() : true)
            return true;
        if (end == std::string_view::npos) break;
        platforms.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace quib::window
