// quib-console for people. Each line typed is what the current contact sends;
// a line starting with "/" is a command (/help lists them; "//" sends a text
// that starts with "/"). What happens is shown one readable line each:
//   Ann> hi                   the contact's text
//   Quib -> Ann: Hello        what Quib sent
//   You -> Ann: Hello I Am…   what the conversation window's Send button sent
//   typed: …                  what was typed into the window's input box
//   log: Ann: Hello           a reply-log line
//   mood: 5 Ok [=====.....]   the level, its word and the bar, bottom to fill top
// Form feeds and line breaks in a text continue it on an indented next line;
// other characters that would act on the screen (control characters, C1 ones
// too, bidirectional controls, line separators) are shown as escapes, \x85 or
// \u202e, in texts and names alike.
// On a terminal a prompt names the contact ("Ann> "): the line typed after it
// already reads as the contact's text, so it is not shown a second time.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/Command.h"
#include "console/EventSink.h"

namespace quib::console {

Command parsePlainLine(std::string_view line, const std::u16string& currentContact);
std::string_view plainHelp();

class PlainEvents final : public EventSink {
public:
    explicit PlainEvents(std::ostream& out) : out_(out) {}

    void nickname(const std::u16string& text) override;
    void status(StatusCode code) override;
    void typed(const std::u16string& contact, const std::u16string& text) override;
    void said(const std::u16string& to, const std::u16string& text) override;
    void sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) override;
    void contactSaid(const std::u16string& from, const std::u16string& text) override;
    void skipped(const std::u16string& from, HoldReason reason) override;
    void muted(const std::u16string& contact, bool muted) override;
    void logged(std::u16string_view line) override;
    void cleared() override;
    void mood(std::int16_t level, const std::optional<MoodPicture>& picture) override;
    void error(std::string_view message) override;
    void note(std::string_view text) override;

    // Asks for the contact's next line; the contact's text that this line
    // becomes is then left out, being on the screen already.
    void prompt(const std::u16string& contact);

private:
    void line(std::string_view lead, std::u16string_view text);
    std::ostream& out_;
    std::optional<std::u16string> prompted_;
};

}  // namespace quib::console
