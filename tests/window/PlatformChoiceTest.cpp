// Which display server Quib's windows go to, from the environment alone.
#include <gtest/gtest.h>

#include <vector>

#include "window/PlatformChoice.h"

namespace quib::window {
namespace {

// One row of the table: an environment and the two answers expected for it. Variables a row does
// not name keep their defaults, and those it names must stand in the order the members are
// declared.
struct ChoiceCase {
    const char* name;
    DisplayEnvironment environment;
    const char* platform;  // what Quib asks the toolkit for; "" leaves the toolkit's own choice
    // Whether the environment names a display that the platform in force can use. With
    // "wayland;xcb" and just an X display ":0", the xcb entry will do, so this is true; with
    // "wayland" alone it is false.
    bool named;
};

// The toolkit's choice is overridden in the rows that have an X display under Wayland and no
// platform set by the user.
TEST(PlatformChoice, AWaylandSessionWithXWaylandUsesItUnlessTheUserChoseElseNatively) {
    const std::vector<ChoiceCase> cases = {
        {"X11 session", {.display = ":0", .sessionType = "x11"}, "", true},
        {"Wayland with XWayland", {.display = ":0", .waylandDisplay = "wayland-0", .sessionType = "wayland"},
         "xcb;wayland", true},
        {"Wayland with XWayland, no session type", {.display = ":1", .waylandDisplay = "wayland-1"}, "xcb;wayland",
         true},
        {"Wayland session type and only an X display", {.display = ":0", .sessionType = "wayland"}, "xcb", true},
        {"Wayland without an X server: native", {.waylandDisplay = "wayland-0", .sessionType = "wayland"}, "", true},
        {"the user's own choice stands",
         {.platform = "wayland", .display = ":0", .waylandDisplay = "wayland-0", .sessionType = "wayland"}, "",
         true},
        {"no display at all", {}, "", false},
        {"a session type but no display", {.sessionType = "wayland"}, "", false},
        {"xcb asked for without an X display", {.platform = "xcb", .waylandDisplay = "wayland-0"}, "", false},
        {"wayland asked for without a compositor", {.platform = "wayland", .display = ":0"}, "", false},
        {"a list: one usable entry is enough", {.platform = "wayland;xcb", .display = ":0"}, "", true},
        {"an option after the name", {.platform = "xcb:nograb", .display = ":0"}, "", true},
        {"offscreen needs no display", {.platform = "offscreen"}, "", true},
    };
    for (const ChoiceCase& c : cases) {
        // Names the row in a failure message. The checks are EXPECTs, so one wrong row does not
        // hide those after it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chosenPlatform(c.environment), c.platform);
        EXPECT_EQ(displayNamed(c.environment), c.named);
    }
}

}  // namespace
}  // namespace quib::window
