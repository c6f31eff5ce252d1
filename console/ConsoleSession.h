// Quib in a terminal, without the terminal: the session owns the main window's
// state (quib::Quib) on a backend's client and windows, takes input one line
// at a time and tells an EventSink what happens. It stands in for the window's
// toolkit: it is the bar's canvas (the EmotionBar rectangle of the main
// window), watches the mood and the reply log, and has a Clear box. Whoever
// owns the session reads the lines (a stdin loop, an event loop) and decides
// what to do when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/Quib.h"
#include "console/Command.h"
#include "console/ConsoleBackend.h"
#include "console/EventSink.h"
#include "console/Options.h"
#include "reply/ReplyTable.h"
#include "settings/UserSettings.h"

namespace quib::console {

// What to do after a line.
struct LineOutcome {
    enum class Next : std::uint8_t { Continue, Quit, Stop };
    Next next = Next::Continue;
    std::string error;  // for Stop: why the program ends
};

class ConsoleSession final : private BarCanvas,
                             private EmotionWatcher,
                             private HoldWatcher,
                             private ReplyLog::Observer {
public:
    // The contact is whom plain lines are written as until /from says otherwise.
    ConsoleSession(ConsoleBackend& backend, EventSink& sink, InputMode mode, std::u16string contact,
                   const ReplyTable& table = replyTable());
    ~ConsoleSession() override;
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Reads the user's settings from there, now and whenever asked from here
    // on; their problems are told to the report. Without it the session has
    // no settings, and mute commands have nowhere to be kept.
    void useSettings(const SettingsPlace& place, UserSettings::ProblemReport report);
    // The settings file may have changed on disk; it is read if it did.
    void settingsMayHaveChanged();
    // The user asks for the settings to be read again; false when there are none to read.
    bool readSettingsAgain();
    const UserSettings* settings() const { return settings_ ? &*settings_ : nullptr; }

    // No input is read (--no-input): start-up then speaks of no commands.
    void readNoInput() { noInput_ = true; }

    // The start-up sequence, then the bar's first drawing as the window's first
    // activation does. A failure stops there: the program should end with it.
    Outcome start();
    // One line in the session's input mode.
    LineOutcome handleLine(std::string_view line);
    // What the line asks for, without doing it.
    Command parseLine(std::string_view line) const;
    LineOutcome run(const Command& command);

    const std::u16string& currentContact() const { return contact_; }
    const Quib& quib() const { return quib_; }

private:
    bool noInput_ = false;
    // The Clear check box: unchecking a checked box raises its Click again, as the toolkit does.
    class ClearBox final : public quib::ClearBox {
    public:
        explicit ClearBox(Quib& quib) : quib_(quib) {}
        void click();
        void setUnchecked() override;

    private:
        Quib& quib_;
        bool checked_ = false;
    };

    // What the current redraw has drawn so far.
    struct Drawing {
        int fills = 0;
        float barTop = 0;
        float barBottom = 0;
        float fillTop = 0;
        Rgb colour;
        std::optional<std::u16string> caption;
    };

    Result<BarRect> emotionBarRect() override;
    Outcome setPersistentDrawing(bool on) override;
    Outcome fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) override;
    Outcome setStatLevelCaption(const std::u16string& caption) override;
    void emotionSet(std::int16_t level) override;
    void held(const std::u16string& from, HoldReason reason) override { sink_.skipped(from, reason); }
    void lineAppended(std::size_t index) override;
    void cleared() override;
    void tellMood(std::int16_t level);
    void setMuted(const std::u16string& contact, bool muted);

    ConsoleBackend& backend_;
    EventSink& sink_;
    InputMode mode_;
    std::u16string contact_;
    Quib quib_;
    std::optional<UserSettings> settings_;
    ClearBox check1_{quib_};
    Drawing drawing_;
    bool clearing_ = false;
};

}  // namespace quib::console
