// A message answered by the user's own row or by the away message, beside one
// answered by a built-in row: the whole handling of the incoming text (the
// choice of what answers, the gate, Send, Log and Level) through the main
// window's state with stand-ins for the messenger and the canvas that do
// nothing. The user's rows number 10 and 10,000: the lookup is a hash map, so
// the two must come within 1.2x of each other. The away message keeps an
// account of whom it answered when, as every answer does with once-per set, so
// a built-in row with once-per is timed beside it. The choice alone is timed too.
// Every case cycles through a set of texts and senders so that neither side is
// timed on one text the branch predictor has learnt.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Quib.h"
#include "common/Utf.h"
#include "reply/ReplyTable.h"
#include "settings/ReplyChoice.h"

namespace {

using namespace quib;

class NoSession final : public ImSession {
public:
    Outcome sendText(const std::u16string&, const std::u16string& text) override {
        benchmark::DoNotOptimize(text.data());
        return Outcome::success();
    }
    std::u16string conversationKey() const override { return key; }
    std::u16string key;
};

class Sender final : public MessengerUser {
public:
    explicit Sender(std::u16string name) : name_(std::move(name)) {}
    Result<std::u16string> userName() override { return Result<std::u16string>::of(name_); }
    std::u16string address() const override { return name_; }

private:
    std::u16string name_;
};

class Client final : public MessengerClient {
public:
    Result<std::u16string> localNickname() override { return Result<std::u16string>::of(u"Me"); }
    Outcome setNickname(const std::u16string&) override { return Outcome::success(); }
    Outcome setStatus(StatusCode) override { return Outcome::success(); }
    void subscribe(TextReceivedHandler* subscriber) override { handler = subscriber; }
    TextReceivedHandler* handler = nullptr;
};

class Factory final : public MessengerFactory {
public:
    Result<std::shared_ptr<MessengerClient>> create() override {
        return Result<std::shared_ptr<MessengerClient>>::of(client);
    }
    std::shared_ptr<Client> client = std::make_shared<Client>();
};

class NoWindows final : public WindowMessages {
public:
    WindowHandle FindWindowA(const char*, const char*) override { return {}; }
    WindowHandle FindWindowExA(WindowHandle, WindowHandle, const char*, const char*) override { return {}; }
    MessageAnswer SendMessageA(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t,
                               std::chrono::milliseconds) override {
        return MessageAnswer::NoWindow;
    }
};

class NoCanvas final : public BarCanvas {
public:
    Result<BarRect> emotionBarRect() override { return Result<BarRect>::of(kEmotionBarShape); }
    Outcome setPersistentDrawing(bool) override { return Outcome::success(); }
    Outcome fillRect(TwipPoint, TwipPoint, Rgb) override { return Outcome::success(); }
    Outcome setStatLevelCaption(const std::u16string&) override { return Outcome::success(); }
};

// Hours pass between any two readings, so that no period holds anybody back
// and the away message answers every time, as a built-in row does.
class PassingClock final : public GateClock {
public:
    std::chrono::steady_clock::time_point now() const override { return at_ += std::chrono::hours(2); }
    int localMinuteOfDay() const override { return 12 * 60; }

private:
    mutable std::chrono::steady_clock::time_point at_{};
};

enum class Answered { BuiltIn, OwnRow, Away };

struct Case {
    const char* name;
    Answered by;
    int ownRows;
    // With once-per set, a built-in row keeps the same account of whom it answered when as the away message does.
    bool oncePer = false;
};

// A row's number as the triggers carry it: all of one length, so that only the rows' number differs.
std::u16string numbered(int i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", i);
    return fromUtf8(digits);
}

// The user's rows: triggers that no built-in row has, and the away message.
Settings settingsWith(const Case& c) {
    const int rows = c.ownRows;
    Settings settings;
    if (c.oncePer) settings.oncePer = std::chrono::minutes(10);
    for (int i = 0; i < rows; ++i)
        settings.replies.push_back({u"can you call me at " + numbered(i),
                                    u"Not now, I will call you back (" + fromUtf8(std::to_string(i)) + u")"});
    settings.awayMessage = u"I am away from my desk; Quib answers for me.";
    return settings;
}

constexpr int kOwnTexts = 10;

// Texts of the kind the case is about.
std::vector<std::u16string> textsFor(const Case& c) {
    std::vector<std::u16string> texts;
    switch (c.by) {
        case Answered::BuiltIn:
            for (const auto& rule : replyTable().rules())
                if (rule.form == ReplyForm::Fixed && rule.logText) texts.push_back(rule.trigger);
            break;
        case Answered::OwnRow:
            // As many texts whatever the number of rows, spread over them: only the rows' number differs.
            for (int i = 0; i < kOwnTexts; ++i)
                texts.push_back(u"can you call me at " + numbered(i * c.ownRows / kOwnTexts));
            break;
        case Answered::Away:
            for (int i = 0; i < 64; ++i) texts.push_back(u"are you there, it is about " + fromUtf8(std::to_string(i)));
            break;
    }
    return texts;
}

constexpr std::size_t kSenders = 16;
// The reply log is emptied this often, the same for every case, so that it stays small.
constexpr std::size_t kClearEvery = 4096;

class ClearBox final : public quib::ClearBox {
public:
    void setUnchecked() override {}
};

void message(benchmark::State& state, const Case* c) {
    Factory factory;
    NoWindows windows;
    NoCanvas canvas;
    PassingClock clock;
    Quib quib(replyTable(), u"https://quib.example.org", factory, windows, canvas, clock);
    if (!quib.Form_Load().ok()) state.SkipWithError("start-up failed");
    quib.gate().apply(settingsWith(*c));
    const auto texts = textsFor(*c);
    std::vector<std::shared_ptr<MessengerUser>> senders;
    std::vector<std::shared_ptr<NoSession>> sessions;
    for (std::size_t i = 0; i < kSenders; ++i) {
        senders.push_back(std::make_shared<Sender>(u"contact " + fromUtf8(std::to_string(i))));
        sessions.push_back(std::make_shared<NoSession>());
        sessions.back()->key = u"builtin/contact " + fromUtf8(std::to_string(i));
    }
    ClearBox clear;
    std::size_t next = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        const std::u16string& text = texts[next % texts.size()];
        (void)factory.client->handler->MSN_OnTextReceived(sessions[next % kSenders], senders[next % kSenders], u"",
                                                          &text, nullptr);
        ++next;
        if (++sent == kClearEvery) {
            quib.Check1_Click(clear);
            sent = 0;
        }
    }
    if (quib.List1().empty() && next > 0 && next < kClearEvery) state.SkipWithError("nothing was answered");
}

void choice(benchmark::State& state, const Case* c) {
    AnswerGate gate;
    gate.apply(settingsWith(*c));
    const ReplyChoice chooser(replyTable(), {});
    const auto texts = textsFor(*c);
    std::size_t next = 0;
    for (auto _ : state) {
        const Answer answer = chooser.answerFor(gate.ownReplies(), texts[next]);
        benchmark::DoNotOptimize(answer);
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const Case kCases[] = {
        {"built-in row", Answered::BuiltIn, 10},
        {"built-in row, once-per set", Answered::BuiltIn, 10, true},
        {"own row, 10 rows", Answered::OwnRow, 10},
        {"own row, 10000 rows", Answered::OwnRow, 10000},
        {"away message", Answered::Away, 10},
    };
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("own replies/message/") + c.name).c_str(), message, &c);
        benchmark::RegisterBenchmark((std::string("own replies/choice/") + c.name).c_str(), choice, &c);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
