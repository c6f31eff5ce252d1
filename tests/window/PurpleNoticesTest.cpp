// What the Pidgin/Finch backend tells the user reaches the window program's
// reply log, where a desktop user looks. The backend runs here without a
// client on the bus, so typing the greeting fails the way a client that
// cannot be reached makes it fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Utf.h"
#include "window/PurpleMessenger.h"
#include "window/QuibWindow.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::FakeFactory;

TEST(PurpleNotices, GoIntoTheReplyLogOfTheWindowShown) {
    const std::unique_ptr<PurpleMessenger> purple = purpleMessenger();
    FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow window(factory, windows);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.load().ok());
    purple->showNoticesIn(window);
    const std::size_t before = window.core().List1().size();

    EXPECT_FALSE(purple->windows().FindWindowA("imwindowclass", nullptr));
    ASSERT_EQ(window.core().List1().size(), before + 1);
    const std::string line = toUtf8(std::u16string(window.core().List1().line(before)));
    EXPECT_EQ(line.rfind("Quib: The greeting could not be typed: ", 0), 0u) << line;
}

}  // namespace
}  // namespace quib::window
