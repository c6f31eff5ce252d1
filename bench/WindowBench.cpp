// The main window under the offscreen platform, on the built-in messenger.
//
// message: one answered message: lookup, reply sent into the built-in
//   messenger, the line appended to List1 (model and view told), the level
//   stored and the bar redrawn into the window's background image. Floor: the
//   two filled rectangles of that redraw, painted into an image of the size of
//   the window's surface.
// log append: one line appended to List1 while the log already holds 10^3,
//   10^5 or 10^6 lines.
// Each is timed twice: the change alone (/0), and the change with the
// window's deferred layout and repaint until it is idle again (/1).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "window/QuibWindow.h"
#include "bench/LogLine.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"

namespace {

using quib::local::LocalMessenger;
using quib::local::LocalMessengerFactory;
using quib::window::QuibWindow;

// The window shown and loaded on a built-in messenger with the contact Ann.
struct ShownWindow {
    ShownWindow() {
        messenger->addContact(u"Ann");
        window = new QuibWindow(factory, *messenger);
        if (!window->load()) std::abort();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }
    ~ShownWindow() { delete window; }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    std::shared_ptr<LocalMessenger> messenger = std::make_shared<LocalMessenger>(u"Me");
    LocalMessengerFactory factory{messenger};
    QuibWindow* window = nullptr;
};

// Whether the window's deferred work (layout of the new row, repaint of what
// changed) is timed with the change, or done after it untimed. Timing it
// shows what a message costs the user; leaving it out shows the handler's
// own cost, which the repaint would otherwise hide.
enum class Repaint : std::int64_t { Untimed = 0, Timed = 1 };

// The thread's own processor time: on a shared machine the wall clock also
// counts whatever else ran meanwhile. The floor is read the same way (the
// script takes Google Benchmark's CPU time for it).
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Change>
void timeChange(benchmark::State& state, Change&& change) {
    const bool repaintTimed = state.range(0) == static_cast<std::int64_t>(Repaint::Timed);
    const double start = threadSeconds();
    change();
    if (repaintTimed) QApplication::processEvents();
    const double took = threadSeconds() - start;
    if (!repaintTimed) QApplication::processEvents();
    state.SetIterationTime(took);
}

// "hi" (+5) and "oops" (-5), Fixed rows with a log line, move the level
// between 5 and 10: the bar's colour and word stay, as for most messages.
const std::u16string kRising = u"hi";
const std::u16string kFalling = u"oops";

void message(benchmark::State& state) {
    ShownWindow shown;
    if (!shown.messenger->contactSends(u"Ann", kRising)) std::abort();
    QApplication::processEvents();
    bool rise = true;
    for (auto _ : state) {
        timeChange(state, [&] {
            if (!shown.messenger->contactSends(u"Ann", rise ? kRising : kFalling)) std::abort();
        });
        rise = !rise;
    }
    if (shown.window->core().List1().size() != static_cast<std::size_t>(state.iterations()) + 1) {
        state.SkipWithError("not every message was answered");
    }
    if (shown.window->core().emotionLevel() != (rise ? 5 : 10)) state.SkipWithError("the level went astray");
}

void messageFloor(benchmark::State& state) {
    // The surface's image as the window allocates it, and the bar of a level
    // between 0 and 5: the white box over the whole bar, then the fill from
    // the bottom edge up to the fill top, both in pixels.
    QImage image(QuibWindow::clientGeometry().size(), QImage::Format_RGB32);
    image.fill(QColor(212, 208, 200));
    // Levels 10 and 5 put the fill top at pixel rows 179 and 183.
    const QRect bar(520, 48, 41, 277);
    const QRect atTen(QPoint(520, 179), QPoint(560, 324));
    const QRect atFive(QPoint(520, 183), QPoint(560, 324));
    bool rise = true;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(bar, QColor(255, 255, 255));
        painter.fillRect(rise ? atTen : atFive, QColor(0, 0, 128));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        rise = !rise;
    }
}

void refill(quib::ReplyLog& log, std::size_t lines) {
    log.clear();
    for (std::size_t i = 0; i < lines; ++i) log.append(quib::bench::logLine(i));
    QApplication::processEvents();
}

void logAppend(benchmark::State& state) {
    const auto held = static_cast<std::size_t>(state.range(1));
    ShownWindow shown;
    quib::ReplyLog& log = shown.window->core().List1();
    refill(log, held);
    // Appending must not change what is measured: the log is put back to its
    // size when it has grown by a twentieth (or by 50 lines for a small one).
    const std::size_t slack = std::max<std::size_t>(50, held / 20);
    std::size_t n = held;
    for (auto _ : state) {
        if (log.size() >= held + slack) {
            refill(log, held);
            n = held;
        }
        const std::u16string line = quib::bench::logLine(n++);
        timeChange(state, [&] { log.append(line); });
    }
    state.counters["lines"] = static_cast<double>(log.size());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fixed counts: the untimed repaint after each change would otherwise make
    // a run take minutes to gather enough timed work.
    for (auto repaint : {Repaint::Untimed, Repaint::Timed}) {
        const auto timed = static_cast<std::int64_t>(repaint);
        const benchmark::IterationCount count = repaint == Repaint::Untimed ? 2000 : 300;
        benchmark::RegisterBenchmark("message", message)->Arg(timed)->UseManualTime()->Iterations(count);
        for (std::int64_t held : {1000, 100000, 1000000})
            benchmark::RegisterBenchmark("log append", logAppend)
                ->Args({timed, held})
                ->UseManualTime()
                ->Iterations(count);
    }
    benchmark::RegisterBenchmark("message floor", messageFloor);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
