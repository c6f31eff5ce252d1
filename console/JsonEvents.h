// Writing the event lines of quib-console --json (the contract is in
// console/JsonLines.h).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/EventSink.h"

namespace quib::console {

// Turns events into single lines of compact JSON: begin overwrites line_ with the opening, key,
// text and number append to it, and finish closes the object and writes it out. Because they share
// line_, one event must be finished before the next begins. The stream is neither flushed nor
// checked here and must outlive this object.
class JsonEvents final : public EventSink {
public:
    explicit JsonEvents(std::ostream& out) : out_(out) {}

    void nickname(const std::u16string& text) override;
    void status(StatusCode code) override;
    void typed(const std::u16string& contact, const std::u16string& text) override;
    void said(const std::u16string& to, const std::u16string& text) override;
    void sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) override;
    void contactSaid(const std::u16string&, const std::u16string&) override {}
    void skipped(const std::u16string& from, HoldReason reason) override;
    void muted(const std::u16string& contact, bool muted) override;
    void logged(std::u16string_view line) override;
    void cleared() override;
    void mood(std::int16_t level, const std::optional<MoodPicture>& picture) override;
    void error(std::string_view message) override;
    void note(std::string_view) override {}

private:
    void begin(std::string_view opening);
    void key(std::string_view separatorAndName);
    void text(std::u16string_view text);
    void number(long long value);
    void finish();

    std::ostream& out_;
    std::string line_;  // the line being written, kept for its capacity
    std::u16string headerText_;
    // Includes its quotes, so it is empty only before the first sent; an empty first header is
    // thus still escaped.
    std::string headerJson_;
    // Mood lines already written, by level: a level's slot holds its latest.
    struct MoodLine {
        // Without this, a fresh slot would match level 0 with no picture and write empty bytes.
        bool known = false;
        std::int16_t level = 0;
        bool redrawn = false;
        long fillTop = 0;
        Rgb colour;
        std::u16string caption;
        std::string bytes;
    };
    // Slots wrap: level -1 becomes 65535 % 8192 = 8191, while 0 and 8192 share slot 0, the later
    // replacing the earlier.
    std::vector<MoodLine> moods_ = std::vector<MoodLine>(kMoodLinesKept);
    static constexpr std::size_t kMoodLinesKept = 8192;
};

}  // namespace quib::console
