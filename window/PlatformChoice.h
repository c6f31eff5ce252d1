// Which of the desktop's display servers Quib's windows go to, decided from
// the environment before the toolkit starts; free of the toolkit itself.
//
// Quib's windows open at fixed places, and a Wayland compositor places every
// window where it likes: there is no request to put one at a point. So in a
// Wayland session that also offers an X server (XWayland), Quib goes there,
// unless the user named a platform; without an X server it runs natively,
// the places left to the compositor.
#pragma once

#include <string>

namespace quib::window {

struct DisplayEnvironment {
    std::string platform = {};        // QT_QPA_PLATFORM: the user's own choice
    std::string display = {};         // DISPLAY: an X server
    std::string waylandDisplay = {};  // WAYLAND_DISPLAY: a Wayland compositor
    std::string sessionType = {};     // XDG_SESSION_TYPE: "wayland", "x11", ...
};

DisplayEnvironment displayEnvironment();

// The platforms to ask for, in the order to try them, or empty for the
// toolkit's own choice.
std::string chosenPlatform(const DisplayEnvironment& environment);

// Whether a display is named that the platform chosen (the user's, or the
// toolkit's) would use; platforms that draw without a display server
// (offscreen, the frame buffer) are taken on trust. A display named but
// unreachable is found out only when the toolkit tries it.
bool displayNamed(const DisplayEnvironment& environment);

}  // namespace quib::window
