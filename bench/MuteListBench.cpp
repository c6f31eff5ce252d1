// One answered message through Quib's core on the built-in messenger, the
// whole of it (the gate, the dispatcher, the reply sent into the session),
// with a short and with a long mute list that does not name the sender: the
// cost of an answered message must not grow with the user's list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/Quib.h"
#include "common/Utf.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"
#include "reply/ReplyTable.h"
#include "settings/Settings.h"

namespace {

// A bar that takes every drawing and keeps nothing.
class NoCanvas final : public quib::BarCanvas {
public:
    quib::Result<quib::BarRect> emotionBarRect() override { return quib::Result<quib::BarRect>::of({0, 0, 100, 1000}); }
    quib::Outcome setPersistentDrawing(bool) override { return quib::Outcome::success(); }
    quib::Outcome fillRect(quib::TwipPoint, quib::TwipPoint, quib::Rgb) override { return quib::Outcome::success(); }
    quib::Outcome setStatLevelCaption(const std::u16string&) override { return quib::Outcome::success(); }
};

// Two triggers whose rows move the mood by as much up as down: by turns they
// can be repeated for millions of iterations without walking the mood out of
// its range (each logs a line, and the log is emptied now and then, untimed).
std::pair<std::u16string, std::u16string> balancedTriggers() {
    const auto& rules = quib::replyTable().rules();
    for (const auto& up : rules) {
        if (up.moodDelta.value_or(0) <= 0) continue;
        for (const auto& down : rules)
            if (down.moodDelta.value_or(0) == -*up.moodDelta) return {up.trigger, down.trigger};
    }
    std::fputs("bench_mute_list: no two rows undo each other's mood\n", stderr);
    std::abort();
}

constexpr std::size_t kLogLinesKept = 1 << 16;

void answered(benchmark::State& state) {
    auto messenger = std::make_shared<quib::local::LocalMessenger>(u"Me");
    quib::local::LocalMessengerFactory factory(messenger);
    NoCanvas canvas;
    quib::Quib quib(quib::replyTable(), u"https://example.org", factory, *messenger, canvas);
    if (!quib.Form_Load()) std::abort();
    quib::Settings settings;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        settings.mute.push_back(u"someone " + quib::fromUtf8(std::to_string(i)));
    quib.gate().apply(settings);
    // Five senders by turns: the loop guard and the history see a conversation each, as in use.
    const std::u16string senders[] = {u"Ann", u"Bob", u"Cleo", u"Dev", u"Eve"};
    for (const auto& s : senders) messenger->addContact(s);
    const auto [up, down] = balancedTriggers();
    std::size_t turn = 0;
    bool rising = true;
    for (auto _ : state) {
        const quib::Outcome done = messenger->contactSends(senders[turn], rising ? up : down);
        rising = !rising;
        if (quib.List1().size() >= kLogLinesKept) {
            state.PauseTiming();
            quib.List1().clear();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(done);
        turn = turn == 4 ? 0 : turn + 1;
    }
    const auto lines = messenger->conversation(u"Ann");
    if (lines.empty() || lines.back().speaker != quib::local::Speaker::Assistant)
        state.SkipWithError("the message was not answered");
}

}  // namespace

BENCHMARK(answered)->Name("answered message/mute names")->Arg(10)->Arg(100000);
BENCHMARK_MAIN();
