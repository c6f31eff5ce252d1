// Preloaded into a program to end it the moment its windows have been shown
// and painted, so that a start-up can be timed from outside without the
// program knowing. The windows are the top-level widgets whose object names
// are in QUIB_BENCH_WINDOW, separated by commas (set by the timing script,
// read only here); the program ends once every one of them has painted. Qt calls the start-up hook of its tool interface
// (qtHookData, the table debuggers attach through) once the application
// object exists; an event filter installed there sees the window's first
// paint, and the exit is queued behind it so the paint is flushed first.
// With QUIB_BENCH_SHOT set to a path prefix, the windows' pixels as the
// window system holds them at that moment are written first, one image a
// window in the order named (PREFIX-0.ppm, ...), so that a program and its
// floor can be shown to put up the same pixels.
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <cstdlib>
#include <unistd.h>

#include "bench/WindowPixels.h"

// Declared by Qt in a private header; the indices are part of its tool interface.
extern "C++" Q_CORE_EXPORT quintptr qtHookData[];

namespace {

constexpr int kStartupHook = 5;

class ShownWatcher final : public QObject {
public:
    explicit ShownWatcher(const QByteArray& names) : names_(names.split(',')), waiting_(names_) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Any widget of the window: a window covered by its children gets no
        // paint of its own. The queued exit runs after the whole paint pass.
        if (waiting_.isEmpty() || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        if (waiting_.removeAll(static_cast<QWidget*>(watched)->window()->objectName().toUtf8()) > 0 &&
            waiting_.isEmpty()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this] { _exit(writeShots() ? 0 : 1); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool writeShots() const {
        const QString prefix = qEnvironmentVariable("QUIB_BENCH_SHOT");
        return prefix.isEmpty() || quib::bench::writeWindowPixels(prefix, names_);
    }

    QList<QByteArray> names_;
    QList<QByteArray> waiting_;
};

void onStartup() {
    const char* name = std::getenv("QUIB_BENCH_WINDOW");
    if (name == nullptr || QCoreApplication::instance() == nullptr) return;
    QCoreApplication::instance()->installEventFilter(new ShownWatcher(name));
}

// The previous hook, if a tool set one, is not chained: nothing else runs under the benchmark.
[[maybe_unused]] const bool installed = [] {
    qtHookData[kStartupHook] = reinterpret_cast<quintptr>(&onStartup);
    return true;
}();

}  // namespace
