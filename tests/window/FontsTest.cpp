// Every window of Quib's, and the built-in messenger's beside it, in a face
// that Quib names and installs, so that it looks the same on a machine that
// has nothing more than Quib's own set-up.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>

#include "window/About1.h"
#include "window/Help1.h"
#include "window/BuiltinMessenger.h"
#include "window/QuibWindow.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::visibleWindows;

// Arial, or the face installed under its name where Arial itself is missing.
void expectQuibsFace(const QWidget* widget) {
    const QString family = QFontInfo(widget->font()).family();
    EXPECT_TRUE(family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans"))
        << widget->objectName().toStdString() << " (" << widget->metaObject()->className() << ") in "
        << family.toStdString();
}

void expectQuibsFaceThroughout(const QWidget* window) {
    SCOPED_TRACE(window->objectName().toStdString());
    expectQuibsFace(window);
    for (const QWidget* child : window->findChildren<QWidget*>()) expectQuibsFace(child);
}

TEST(Fonts, EveryWindowIsInAFaceThatQuibInstalls) {
    const auto messenger = builtinMessenger();
    const QList<QWidget*> conversation = visibleWindows("BuiltinMessenger");
    ASSERT_EQ(conversation.size(), 1);
    expectQuibsFaceThroughout(conversation.front());

    fakes::FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow main(factory, windows);
    main.setAttribute(Qt::WA_DeleteOnClose, false);
    for (QWidget* child : main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QMenuBar*>(child)) expectQuibsFaceThroughout(child);
    expectQuibsFace(main.menuBar());
    for (const QAction* entry : main.menuBar()->actions())
        if (entry->menu() != nullptr) expectQuibsFaceThroughout(entry->menu());
    About1 about;
    expectQuibsFaceThroughout(&about);
    Help1 help;
    expectQuibsFaceThroughout(&help);
}

}  // namespace
}  // namespace quib::window
