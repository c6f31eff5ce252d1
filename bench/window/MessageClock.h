// Times a message's visible changes the same way for Quib's windows and for
// their floor: the processor time of the whole process (the toolkit's helper
// threads included) from the change to the windows idle again with their
// pixels handed to the window system, plus, on a real X server, the server's
// own processor time for the same messages.
//
//   PROGRAM [WARM [MESSAGES [BATCHES]]]
//
// Prints one JSON object: per batch the mean microseconds of a message in the
// process and in the X server (0 under the offscreen platform), and which
// widgets were painted how often per message (to see what a message redraws).
// The X server is the process whose id is in QUIB_BENCH_XSERVER_PID, set by
// scripts/bench. For profiling only: QUIB_BENCH_UNPAINTED names widget
// classes (separated by commas; CLASS@WINDOW for those in the top-level
// window of that object name only) whose paint events are dropped, to see
// what a message would cost if those widgets were not redrawn. With
// QUIB_BENCH_SHOT set to a path prefix, the windows named in
// QUIB_BENCH_WINDOW (separated by commas) are written as images once every
// message is shown (bench/WindowPixels.h), to be compared with the floor's.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMap>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ProcessCpu.h"
#include "bench/WindowPixels.h"

namespace quib::bench {

// Until nothing is left to do: the posted layouts and repaints, the backing
// store's flush, and a round trip to the window system so that it has taken
// the pixels (which also makes the server's time for them countable).
inline void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QGuiApplication::sync();
}

// Drops the paint events of the named widget classes.
class PaintDropper final : public QObject {
public:
    explicit PaintDropper(const QByteArray& classes) : classes_(classes.split(',')) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        const QByteArray type = watched->metaObject()->className();
        const QByteArray window = static_cast<QWidget*>(watched)->window()->objectName().toUtf8();
        return classes_.contains(type) || classes_.contains(type + '@' + window);
    }

private:
    QList<QByteArray> classes_;
};

// Counts paint events by widget: its class and object name, and its parent's.
class PaintCounter final : public QObject {
public:
    QMap<QString, long> counts;
    QMap<QString, QString> rects;  // the last painted rectangle of each
    bool on = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (on && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QObject* parent = watched->parent();
            QString name = QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ') +
                           watched->objectName();
            if (parent != nullptr)
                name += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className()) +
                        QLatin1Char(' ') + parent->objectName();
            name = name.trimmed();
            ++counts[name];
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            rects[name] = QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        }
        return false;
    }
};

// Runs WARM untimed messages, then BATCHES batches of MESSAGES, and prints
// the means. The message function makes one message's changes; settling after
// it is part of what is timed.
template <class Message>
int timeMessages(int argc, char** argv, Message&& message) {
    const long warm = argc > 1 ? std::atol(argv[1]) : 600;
    const long count = argc > 2 ? std::atol(argv[2]) : 1000;
    const long batches = argc > 3 ? std::atol(argv[3]) : 3;
    if (count < 1 || batches < 1 || warm < 0) {
        std::fprintf(stderr, "usage: %s [WARM [MESSAGES [BATCHES]]]\n", argv[0]);
        return 2;
    }
    const char* server = std::getenv("QUIB_BENCH_XSERVER_PID");
    PaintDropper dropper(qgetenv("QUIB_BENCH_UNPAINTED"));
    if (!qEnvironmentVariableIsEmpty("QUIB_BENCH_UNPAINTED")) qApp->installEventFilter(&dropper);
    settle();
    for (long i = 0; i < warm; ++i) {
        message();
        settle();
    }
    std::vector<double> processUs, serverUs, changeUs;
    // Counted in a batch of its own: the filter's cost stays out of the times.
    PaintCounter painted;
    qApp->installEventFilter(&painted);
    painted.on = true;
    for (long i = 0; i < 100; ++i) {
        message();
        settle();
    }
    painted.on = false;
    qApp->removeEventFilter(&painted);
    for (long b = 0; b < batches; ++b) {
        const double serverStart = otherProcessCpuSeconds(server);
        const double start = processCpuSeconds();
        double changing = 0;
        for (long i = 0; i < count; ++i) {
            const double before = processCpuSeconds();
            message();
            changing += processCpuSeconds() - before;
            settle();
        }
        processUs.push_back((processCpuSeconds() - start) / static_cast<double>(count) * 1e6);
        changeUs.push_back(changing / static_cast<double>(count) * 1e6);
        serverUs.push_back((otherProcessCpuSeconds(server) - serverStart) / static_cast<double>(count) * 1e6);
    }
    if (const QString prefix = qEnvironmentVariable("QUIB_BENCH_SHOT"); !prefix.isEmpty()) {
        settle();
        if (!writeWindowPixels(prefix, qgetenv("QUIB_BENCH_WINDOW").split(','))) {
            std::fprintf(stderr, "%s: the windows' pixels could not be written\n", argv[0]);
            return 1;
        }
    }
    std::printf("{\"platform\": \"%s\", \"messages\": %ld, \"process_us\": [",
                QGuiApplication::platformName().toUtf8().constData(), count);
    for (std::size_t i = 0; i < processUs.size(); ++i) std::printf("%s%.3f", i ? ", " : "", processUs[i]);
    std::printf("], \"server_us\": [");
    for (std::size_t i = 0; i < serverUs.size(); ++i) std::printf("%s%.3f", i ? ", " : "", serverUs[i]);
    std::printf("], \"change_us\": [");
    for (std::size_t i = 0; i < changeUs.size(); ++i) std::printf("%s%.3f", i ? ", " : "", changeUs[i]);
    std::printf("], \"paints_per_message\": {");
    bool first = true;
    for (auto it = painted.counts.cbegin(); it != painted.counts.cend(); ++it, first = false)
        std::printf("%s\"%s\": [%.2f, \"%s\"]", first ? "" : ", ", it.key().toUtf8().constData(),
                    static_cast<double>(it.value()) / 100.0, painted.rects.value(it.key()).toUtf8().constData());
    std::printf("}}\n");
    return 0;
}

}  // namespace quib::bench
