/*
 * Runs the whole program through runQuib() against a fake or built-in messenger and checks its
 * exit code, its message boxes and what it leaves behind. As runQuib() returns only when the
 * program ends, each test first builds a Script, whose timers work inside the program's event
 * loop, press its actions and close its boxes. The steps write what they see into the test's
 * locals, which are checked after the return. Those locals and the factory must therefore outlive
 * the Script.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "window/Controls.h"
#include "window/BuiltinMessenger.h"
#include "window/FailureBox.h"
#include "window/Startup.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::FakeFactory;
using testing::visibleWindows;

// Drives the running program from its own event loop: each step waits for its
// condition, then acts. A program that does not end in time is ended with 99.
class Script {
public:
    // ready is asked again on each tick until it holds, so it should only look; act runs once.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    // Nothing fires until an event loop runs, so the script is built before runQuib() is called.
    // The ten seconds count from here, not from the first step.
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            // Acting outside the tick: a step that opens a message box waits in
            // it, and the tick must go on to reach the next step.
            if (next_ < steps_.size() && !acting_ && steps_[next_].ready()) {
                // Keeps a later tick from queuing the same step twice before the queued call has
                // run.
                acting_ = true;
                // With tick_ as its context, a call still queued when the script is destroyed is
                // dropped and never touches the dead object.
                QTimer::singleShot(0, &tick_, [this] {
                    acting_ = false;
                    // Both members change before act() is entered. If step 0 opens a box and waits
                    // in it, next_ is already 1, and the ticks inside the box's own loop can reach
                    // the step that closes it.
                    steps_[next_++].act();
                });
            }
        });
        tick_.start(10);
        QTimer::singleShot(10000, &tick_, [] { QCoreApplication::exit(99); });
    }
    // Tells that the last step was started, as next_ moves on before the step acts.
    bool finished() const { return next_ == steps_.size(); }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acting_ = false;
    QTimer tick_;
};

QWidget* shownWindow(const char* name) {
    const QList<QWidget*> found = visibleWindows(name);
    return found.isEmpty() ? nullptr : found.front();
}

// Null when no modal window is open and also when the open one is not a message box.
QMessageBox* messageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// QIcon has no equality, so the rendered pixels are compared. The null check matters because two
// empty icons would give equal empty images.
bool isQuibsIcon(const QIcon& icon) {
    return !icon.isNull() && icon.pixmap(32, 32).toImage() == quibIcon().pixmap(32, 32).toImage();
}

// QFontInfo names the font really in use, not the one asked for. Liberation Sans has Arial's
// metrics and commonly replaces it on Linux.
bool isQuibsFace(const QFont& font) {
    const QString family = QFontInfo(font).family();
    return family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans");
}

// Reads the message box's text, checks that it is Quib's own box, and closes it.
Script::Step closeMessageBox(QString& text) {
    return {[] { return messageBox() != nullptr; },
            [&text] {
                text = messageBox()->text();
                EXPECT_TRUE(isQuibsIcon(messageBox()->windowIcon())) << "the box carries Quib's icon";
                EXPECT_TRUE(isQuibsFace(messageBox()->font())) << QFontInfo(messageBox()->font()).family().toStdString();
                EXPECT_GE(messageBox()->width(), titleBarWidthFor(*messageBox())) << "wide enough for its title";
                // The checks above are EXPECTs, so a failed one still gets here; otherwise the box
                // would hold the program until the time limit.
                messageBox()->accept();
            }};
}

TEST(Startup, AShortReasonsBoxIsWideEnoughForItsWholeTitle) {
    // The reasons go down to an empty one, where the reason's own text adds nothing to the box's
    // width.
    for (const char* reason : {"Quib is already running beside this messenger", "no", ""}) {
        const auto box = failureBox(nullptr, Outcome::failure(reason));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_EQ(box->windowTitle(), quibCaption());
        EXPECT_GE(box->width(), titleBarWidthFor(*box)) << reason << ": " << box->width();
        box->close();
    }
}

struct FailingStep {
    const char* name;
    std::function<void(FakeFactory&)> breakIt;
    const char* reason;
};

TEST(Startup, AFailedStepIsReportedAndEndsTheProgramWithEarlierStepsDone) {
    const std::vector<FailingStep> steps = {
        {"create", [](FakeFactory& f) { f.fail = true; }, "the messenger is not installed"},
        {"localNickname", [](FakeFactory& f) { f.client->failLocalNicknameFromCall = 2; }, "nickname unreadable"},
        {"setStatus", [](FakeFactory& f) { f.client->failSetStatus = true; }, "status refused"},
    };
    for (const FailingStep& step : steps) {
        SCOPED_TRACE(step.name);
        FakeFactory factory;
        factory.client->nickname = u"Sam";
        step.breakIt(factory);
        fakes::NoWindows windows;
        QString shown;
        // Starts as true so that the check below also fails if the step never ran.
        bool answeringBehindTheBox = true;
        Script script({{[] { return messageBox() != nullptr; },
                        [&] {
                            // Has to be read while the box is open: after runQuib() returns, a
                            // missing handler would not show when it went.
                            answeringBehindTheBox = factory.client->handler != nullptr;
                            shown = messageBox()->text();
                            messageBox()->accept();
                        }}});

        EXPECT_EQ(runQuib(factory, windows), 1);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(answeringBehindTheBox) << "an ending program answers no more messages";
        EXPECT_TRUE(shown.contains(QString::fromLatin1(step.reason))) << shown.toStdString();
        EXPECT_EQ(shownWindow("Quib"), nullptr) << "the main window is never shown";
        // Only in this case is the tag already set when the step fails, and it is not taken back.
        if (std::string(step.name) == "setStatus") {
            EXPECT_EQ(factory.client->nickname, u"Sam [Quib Loaded]") << "the tag set before stays";
        }
    }
}

TEST(Startup, AFailedRestoreIsReportedAndEndsTheProgram) {
    FakeFactory factory;
    factory.client->nickname = u"Sam";
    fakes::NoWindows windows;
    QString shown;
    Script script({
        {[] { return shownWindow("Quib") != nullptr; },
         [&] {
             // Set only once the main window is up, so the setStatus call at startup succeeds and
             // the one caused by RON fails.
             factory.client->failSetStatus = true;
             shownWindow("Quib")->findChild<QAction*>("RON")->trigger();
         }},
        closeMessageBox(shown),
    });

    EXPECT_EQ(runQuib(factory, windows), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(shown.contains("status refused")) << shown.toStdString();
    EXPECT_EQ(factory.client->nickname, u"Sam") << "the nickname restored before the failure stays";
}

TEST(Startup, TheProgramEndsWhenItsLastOwnWindowCloses) {
    // The built-in messenger's window stays open throughout: it belongs to the
    // messenger, which runs beside Quib, and keeps nothing running.
    const auto messenger = builtinMessenger();
    // Becomes null by itself if the window is deleted, so the last step can tell a closed About
    // window from a dangling pointer.
    QPointer<QWidget> about;
    bool stillRunningWithAbout = false;
    bool messengerOpen = false;
    Script script({
        {[] { return shownWindow("Quib") != nullptr; },
         [&] { shownWindow("Quib")->findChild<QAction*>("About")->trigger(); }},
        {[] { return shownWindow("About1") != nullptr; },
         [&] {
             about = shownWindow("About1");
             shownWindow("Quib")->findChild<QAction*>("Exit")->trigger();
         }},
        {[] { return shownWindow("Quib") == nullptr; },
         [&] {
             // Read once: the About window may be gone already, and then there is nothing to close.
             QWidget* const shown = about.data();
             stillRunningWithAbout = shown != nullptr && shown->isVisible();
             // Read before About is closed, since that close may end the program.
             messengerOpen = shownWindow("BuiltinMessenger") != nullptr;
             if (shown) shown->close();
         }},
    });

    // A result of 0 and not 99 shows that the program ended by itself although the messenger's
    // window was still open.
    EXPECT_EQ(runQuib(messenger->factory(), messenger->windows()), 0);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(stillRunningWithAbout);
    EXPECT_TRUE(messengerOpen) << "open when the last of Quib's windows closed";
}

}  // namespace
}  // namespace quib::window
