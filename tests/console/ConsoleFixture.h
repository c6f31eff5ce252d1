// A console session in JSON mode on the built-in messenger, read back as the
// JSON objects it printed, and the events a reader expects, built from what
// the reply table and the bar's geometry say.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Utf.h"
#include "console/BuiltinBackend.h"
#include "console/ConsoleSession.h"
#include "console/JsonLines.h"
#include "emotion/Emotion.h"
#include "emotion/EmotionBar.h"
#include "messenger/MessageHeader.h"

namespace quib::console::testing {

using Event = nlohmann::ordered_json;
using Events = std::vector<Event>;

class Console {
public:
    explicit Console(const BuiltinSettings& settings = {})
        : backend_(settings), session_(backend_, sink_, InputMode::Json, settings.contact) {}

    Outcome start() { return session_.start(); }
    // A started session with its start-up events read.
    static std::unique_ptr<Console> started(const BuiltinSettings& settings = {}) {
        auto console = std::make_unique<Console>(settings);
        const Outcome ok = console->start();
        EXPECT_TRUE(ok.ok()) << ok.error();
        console->take();
        return console;
    }

    LineOutcome line(std::string_view text) { return session_.handleLine(text); }
    LineOutcome send(const std::u16string& from, const std::u16string& text) {
        return line(Event{{"from", toUtf8(from)}, {"text", toUtf8(text)}}.dump());
    }

    // Every line printed since the last call, each one JSON object.
    Events take() {
        Events events;
        std::istringstream lines(out_.str());
        for (std::string line; std::getline(lines, line);) events.push_back(Event::parse(line));
        out_.str({});
        return events;
    }
    // The exact text printed since the last call.
    std::string takeText() { return std::exchange(out_, std::ostringstream{}).str(); }

    BuiltinBackend& backend() { return backend_; }
    local::LocalMessenger& messenger() { return backend_.messenger(); }
    const Quib& quib() const { return session_.quib(); }
    ConsoleSession& session() { return session_; }

private:
    BuiltinBackend backend_;
    std::ostringstream out_;
    JsonEvents sink_{out_};
    ConsoleSession session_;
};

inline Event sent(const std::u16string& to, const std::u16string& text) {
    return {{"event", "sent"}, {"to", toUtf8(to)}, {"header", toUtf8(MessageHeader)}, {"text", toUtf8(text)}};
}

inline Event logLine(const std::u16string& line) { return {{"event", "log"}, {"line", toUtf8(line)}}; }

inline Event mood(std::int16_t level) {
    Event e{{"event", "mood"}, {"level", level}, {"redrawn", false}};
    if (const auto geometry = barGeometry(level, kEmotionBarShape)) {
        const Rgb colour = fillColour(level);
        e["redrawn"] = true;
        e["word"] = std::string(DescEmot(level));
        e["caption"] = toUtf8(statLevelCaption(level));
        e["fillTop"] = std::lround(geometry->fillTop);
        e["color"] = {colour.red, colour.green, colour.blue};
    }
    return e;
}

// Only the "event" names, where the sequence is what matters.
inline std::vector<std::string> kinds(const Events& events) {
    std::vector<std::string> names;
    for (const Event& e : events) names.push_back(e.at("event").get<std::string>());
    return names;
}

}  // namespace quib::console::testing
