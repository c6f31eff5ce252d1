#include "window/Startup.h"

#include <QApplication>
#include <QPointer>

#include "app/ProgramExit.h"
#include "window/Controls.h"
#include "window/FailureBox.h"
#include "window/PaintHelpers.h"
#include "window/QuibStyle.h"
#include "window/QuibWindow.h"
#include "window/StyleCacheRelease.h"

namespace quib::window {

int runQuib(MessengerFactory& messenger, WindowMessages& windows, const std::function<void(const Outcome&)>& failed,
            const std::optional<SettingsPlace>& settings, const std::function<void(QuibWindow&)>& created) {
    // Menus, message boxes and anything else without a font of its own: Quib's
    // face, installed with Quib, rather than whatever the desktop falls back to.
    QApplication::setFont(defaultFont());
    useQuibStyle();
    keepPaintHelpers();
    QPointer<QuibWindow> main = new QuibWindow(messenger, windows);
    if (created) created(*main);
    if (settings) main->useSettings(*settings);
    if (auto loaded = main->load(); !loaded) {
        if (failed) failed(loaded);
        reportFailure(nullptr, loaded);
        delete main;
        return kExitFailure;
    }
    main->show();
    // Shown is not yet active where no window manager hands out the focus;
    // the first activation is what draws the bar.
    main->activateWindow();
    // Once the windows are drawn, the style keeps nothing that a timer flushes later.
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) shown.append(window);
    releaseStyleCacheAfterFirstPaint(shown);
    const int code = QApplication::exec();
    // A window closed just before the end may still wait for its deferred deletion.
    delete main;
    return code;
}

}  // namespace quib::window
