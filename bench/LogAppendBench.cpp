// One line appended to List1 while the reply log already holds 10^3, 10^5
// or 10^6 lines, the main window shown on the built-in messenger under the
// offscreen platform: a line appended must cost the same however long the log
// already is. Timed twice: the append alone (/0), and with the window's
// deferred layout and repaint until it is idle again (/1). Beside it, the same
// log shown by Qt's own item views over a model of it, in a window of the
// log's size: a one-column table with fixed row heights and a list with
// uniform item sizes, to see whether either is as fast as Quib's view. Not in
// the table of scripts/bench; run it by hand:
//   QT_QPA_PLATFORM=offscreen build/bench-release/bench/bench_log_append
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/LogLine.h"
#include "bench/ProcessCpu.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"
#include "window/QuibWindow.h"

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
// shows what a line costs the user; leaving it out shows the append's own
// cost, which the repaint would otherwise hide.
enum class Repaint : std::int64_t { Untimed = 0, Timed = 1 };

template <class Change>
void timeChange(benchmark::State& state, Change&& change) {
    const bool repaintTimed = state.range(0) == static_cast<std::int64_t>(Repaint::Timed);
    const double start = quib::bench::processCpuSeconds();
    change();
    if (repaintTimed) QApplication::processEvents();
    const double took = quib::bench::processCpuSeconds() - start;
    if (!repaintTimed) QApplication::processEvents();
    state.SetIterationTime(took);
}

void refill(quib::ReplyLog& log, std::size_t lines) {
    log.clear();
    for (std::size_t i = 0; i < lines; ++i) log.append(quib::bench::logLine(i));
    QApplication::processEvents();
}

// One line appended to the log, which holds `held` lines, in each iteration,
// timed with what `after` does once it is there. Appending must not change
// what is measured: the log is put back to its size when it has grown by a
// twentieth (or by 50 lines for a small one).
template <class After>
void timeAppends(benchmark::State& state, quib::ReplyLog& log, std::size_t held, After&& after) {
    const std::size_t slack = std::max<std::size_t>(50, held / 20);
    std::size_t n = held;
    for (auto _ : state) {
        if (log.size() >= held + slack) {
            refill(log, held);
            n = held;
        }
        const std::u16string line = quib::bench::logLine(n++);
        timeChange(state, [&] {
            log.append(line);
            after();
        });
    }
    state.counters["lines"] = static_cast<double>(log.size());
}

void logAppend(benchmark::State& state) {
    const auto held = static_cast<std::size_t>(state.range(1));
    ShownWindow shown;
    quib::ReplyLog& log = shown.window->core().List1();
    refill(log, held);
    timeAppends(state, log, held, [] {});
}

// The log as a model for Qt's item views, read from the log itself.
class LogModel final : public QAbstractListModel, private quib::ReplyLog::Observer {
public:
    explicit LogModel(quib::ReplyLog& log) : log_(log) { log_.setObserver(this); }
    ~LogModel() override { log_.setObserver(nullptr); }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(std::min<std::size_t>(log_.size(), INT32_MAX));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const std::u16string_view line = log_.line(static_cast<std::size_t>(index.row()));
        return QString(reinterpret_cast<const QChar*>(line.data()), static_cast<qsizetype>(line.size()));
    }

private:
    void lineAppended(std::size_t index) override {
        const int row = static_cast<int>(index);
        beginInsertRows({}, row, row);
        endInsertRows();
    }
    void cleared() override {
        beginResetModel();
        endResetModel();
    }
    quib::ReplyLog& log_;
};

enum class ItemView : std::int64_t { Table = 0, List = 1 };

void itemViewAppend(benchmark::State& state) {
    const auto held = static_cast<std::size_t>(state.range(1));
    quib::ReplyLog log;
    LogModel model(log);
    std::unique_ptr<QAbstractItemView> view;
    if (static_cast<ItemView>(state.range(2)) == ItemView::Table) {
        auto* table = new QTableView;
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height());
        table->setShowGrid(false);
        view.reset(table);
    } else {
        auto* list = new QListView;
        list->setUniformItemSizes(true);
        view.reset(list);
    }
    view->setModel(&model);
    // List1's size, at Quib's place.
    view->setGeometry(132, 180, 513, 277);
    view->show();
    QApplication::processEvents();
    refill(log, held);
    view->scrollToBottom();
    QApplication::processEvents();
    timeAppends(state, log, held, [&] { view->scrollToBottom(); });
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
        for (std::int64_t held : {1000, 100000, 1000000})
            benchmark::RegisterBenchmark("log append", logAppend)
                ->Args({timed, held})
                ->UseManualTime()
                ->Iterations(count);
    }
    for (auto repaint : {Repaint::Untimed, Repaint::Timed}) {
        const auto timed = static_cast<std::int64_t>(repaint);
        const benchmark::IterationCount count = repaint == Repaint::Untimed ? 300 : 100;
        for (auto [kind, name] : {std::pair{ItemView::Table, "table view append"},
                                  std::pair{ItemView::List, "list view append"}})
            for (std::int64_t held : {1000, 100000, 1000000})
                benchmark::RegisterBenchmark(name, itemViewAppend)
                    ->Args({timed, held, static_cast<std::int64_t>(kind)})
                    ->UseManualTime()
                    ->Iterations(count);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
