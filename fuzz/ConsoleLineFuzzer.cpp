// Feeds arbitrary input lines to a started console session on the built-in
// messenger, in JSON or plain mode, while chosen client calls fail. Aborts
// when the session breaks a promise of its input: a line that is not
// understood gives exactly one error and nothing else; every JSON event line
// it writes is one valid JSON object (texts leave as UTF-8 whatever came in);
// at most one reply goes out per line; Ses is released after every line; an
// error message quotes at most a short start of the line; nothing goes to a
// contact whose name is empty or holds U+0000; simdjson's reading of a JSON
// line and the JSON library's agree.
//
// Input: byte 0 chooses the mode (bit 0: JSON) and the failing calls (bits
// 1-4: sendText, userName, setNickname, setStatus, from after start-up); the
// rest is split at newlines into the lines fed one by one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "console/BuiltinBackend.h"
#include "console/ConsoleSession.h"
#include "console/JsonEvents.h"
#include "console/JsonInput.h"
#include "console/PlainText.h"

namespace {

using namespace quib;
using namespace quib::console;

[[noreturn]] void violated(const char* promise, int line) {
    std::fprintf(stderr, "console fuzzer: broken promise at line %d: %s\n", line, promise);
    std::abort();
}

#define EXPECT_PROMISE(condition) \
    do {                           \
        if (!(condition)) violated(#condition, __LINE__); \
    } while (false)

// Well above the JSON library's longest message (some 200 bytes) with an
// excerpt of 40 bytes and its "...", far below any line worth fuzzing.
constexpr std::size_t kLongestMessage = 400;

bool named(const std::u16string& contact) { return !contact.empty() && contact.find(u'\0') == std::u16string::npos; }

// Counts what the session tells, and passes it on to the real sink.
class Counting final : public EventSink {
public:
    explicit Counting(EventSink& inner) : inner_(inner) {}
    void nickname(const std::u16string& text) override { ++events; inner_.nickname(text); }
    void status(StatusCode code) override { ++events; inner_.status(code); }
    void typed(const std::u16string& contact, const std::u16string& text) override {
        ++events;
        inner_.typed(contact, text);
    }
    void said(const std::u16string& to, const std::u16string& text) override {
        EXPECT_PROMISE(named(to));
        ++events;
        inner_.said(to, text);
    }
    void sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) override {
        EXPECT_PROMISE(named(to));
        ++events;
        ++sends;
        inner_.sent(to, header, text);
    }
    void contactSaid(const std::u16string& from, const std::u16string& text) override {
        inner_.contactSaid(from, text);
    }
    void skipped(const std::u16string& from, HoldReason reason) override {
        ++events;
        inner_.skipped(from, reason);
    }
    void muted(const std::u16string& contact, bool muted) override {
        ++events;
        inner_.muted(contact, muted);
    }
    void logged(std::u16string_view line) override { ++events; inner_.logged(line); }
    void cleared() override { ++events; inner_.cleared(); }
    void mood(std::int16_t level, const std::optional<MoodPicture>& picture) override {
        ++events;
        inner_.mood(level, picture);
    }
    void error(std::string_view message) override {
        // Messages quote at most a short start of the input, whatever its length.
        EXPECT_PROMISE(message.size() <= kLongestMessage);
        ++events;
        ++errors;
        inner_.error(message);
    }
    void note(std::string_view text) override { inner_.note(text); }

    int events = 0;
    int sends = 0;
    int errors = 0;

private:
    EventSink& inner_;
};

void checkJsonOutput(const std::string& written) {
    std::size_t from = 0;
    while (from < written.size()) {
        const std::size_t end = written.find('\n', from);
        EXPECT_PROMISE(end != std::string::npos);  // every event line is ended
        const std::string_view line(written.data() + from, end - from);
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        EXPECT_PROMISE(!parsed.is_discarded());
        EXPECT_PROMISE(parsed.is_object());
        EXPECT_PROMISE(parsed.contains("event"));
        from = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const bool json = (control & 1U) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    BuiltinBackend backend;
    std::ostringstream written;
    JsonEvents jsonSink(written);
    PlainEvents plainSink(written);
    Counting sink(json ? static_cast<EventSink&>(jsonSink) : plainSink);
    ConsoleSession session(backend, sink, json ? InputMode::Json : InputMode::Plain, u"Ann");
    EXPECT_PROMISE(session.start().ok());

    const local::Operation failing[] = {local::Operation::SendText, local::Operation::UserName,
                                        local::Operation::SetNickname, local::Operation::SetStatus};
    for (int bit = 0; bit < 4; ++bit)
        if ((control & (2U << bit)) != 0) backend.messenger().setFailing(failing[bit], true);

    std::size_t from = 0;
    while (from <= input.size()) {
        std::size_t end = input.find('\n', from);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(from, end - from);
        from = end + 1;

        // simdjson's reading of a line and the JSON library's say the same of it.
        if (json) EXPECT_PROMISE(parseJsonLine(line) == parseJsonLineByLibrary(line));
        sink.events = sink.sends = sink.errors = 0;
        const LineOutcome outcome = session.handleLine(line);
        EXPECT_PROMISE(session.quib().Ses() == nullptr);
        EXPECT_PROMISE(sink.sends <= 1);
        EXPECT_PROMISE(sink.errors <= 1);
        if (json && sink.errors == 1) EXPECT_PROMISE(sink.events == 1);
        if (outcome.next != LineOutcome::Next::Continue) break;
    }
    if (json) checkJsonOutput(written.str());
    return 0;
}
