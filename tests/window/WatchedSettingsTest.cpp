// quib's settings file as the window keeps it: read again when a folder of
// its path is replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <string>

#include "tests/fakes/TempFolder.h"
#include "tests/window/WindowTestSupport.h"
#include "window/QuibWindow.h"

namespace quib::window {
namespace {

namespace fs = std::filesystem;
using fakes::writeFile;

class WatchedSettingsTest : public ::testing::Test {
protected:
    void open(const fs::path& path) {
        window = new QuibWindow(factory, windows);
        window->useSettings({path, true});
        ASSERT_TRUE(window->load().ok());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override {
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool muted(const char16_t* name) { return window->core().gate().muted(name, u""); }

    testing::FakeFactory factory;
    fakes::NoWindows windows;
    fakes::TempFolder folder;
    QuibWindow* window = nullptr;
};

TEST_F(WatchedSettingsTest, TheFileIsReadAgainWhenAFolderOfItsPathIsReplaced) {
    const fs::path config = folder.path() / "config";
    const fs::path file = config / "quib" / "quib.conf";
    fs::create_directories(file.parent_path());
    writeFile(file, "mute = Ann\n");
    open(file);
    ASSERT_TRUE(muted(u"Ann"));
    // The config folder renamed away and a new one made with the file.
    fs::rename(config, config.string() + ".old");
    fs::create_directories(file.parent_path());
    writeFile(file, "mute = Bob\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return muted(u"Bob"); }, 10000));
    // A config folder made elsewhere renamed into its place.
    const fs::path fresh = folder.path() / "fresh";
    fs::create_directories(fresh / "quib");
    writeFile(fresh / "quib" / "quib.conf", "mute = Carol\n");
    fs::rename(config, config.string() + ".older");
    fs::rename(fresh, config);
    EXPECT_TRUE(QTest::qWaitFor([&] { return muted(u"Carol"); }, 10000));
    // And the new file is the one watched.
    writeFile(file, "mute = Dave\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return muted(u"Dave"); }, 10000));
}

}  // namespace
}  // namespace quib::window
