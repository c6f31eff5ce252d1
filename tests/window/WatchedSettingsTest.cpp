// quib's settings file as the window keeps it: read again when a folder of
// its path is replaced, and its problems shown in a box that fits the screen
// however many there are, its OK button in reach.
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

QMessageBox* problemsBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("SettingsProblems") && w->isVisible()) return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

TEST_F(WatchedSettingsTest, TwentyThousandProblemsFitTheScreenWithTheOkButtonInReach) {
    const fs::path file = folder.path() / "quib.conf";
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "shout" + std::to_string(i) + " = yes\n";
    writeFile(file, text);
    open(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return problemsBox() != nullptr; }, 10000));
    QMessageBox* box = problemsBox();
    testing::settle();
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->frameGeometry().height(), screen.height());
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    const auto okInReach = [&] {
        const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        EXPECT_TRUE(screen.contains(okOnScreen)) << "OK at " << okOnScreen.y() << ", screen to " << screen.bottom();
    };
    okInReach();
    // With every problem shown under the details as well.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::ActionRole) QTest::mouseClick(button, Qt::LeftButton);
    testing::settle();
    okInReach();
    // Every problem is still there to read, the last one too.
    EXPECT_TRUE(box->detailedText().contains(QStringLiteral(":20000: unknown key \"shout19999\"")) ||
                box->text().contains(QStringLiteral(":20000: unknown key \"shout19999\"")));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return problemsBox() == nullptr; }, 10000));
}

}  // namespace
}  // namespace quib::window
