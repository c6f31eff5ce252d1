#include "console/ConsoleSession.h"

#include <type_traits>

#include "common/BuildSettings.h"
#include "common/Utf.h"
#include "console/JsonInput.h"
#include "console/Joined.h"
#include "console/PlainText.h"
#include "process/FlockFile.h"

namespace quib::console {

// The mark is set before the handler runs, so a setUnchecked() made from inside it finds the box
// checked and raises the nested Click.
void ConsoleSession::ClearBox::click() {
    checked_ = true;
    quib_.Check1_Click(*this);
}

void ConsoleSession::ClearBox::setUnchecked() {
    // Ends the recursion: the nested Click may uncheck again, but the mark is already gone by
    // then.
    if (!checked_) return;
    checked_ = false;
    quib_.Check1_Click(*this);
}

ConsoleSession::ConsoleSession(ConsoleBackend& backend, EventSink& sink, InputMode mode, std::u16string contact,
                               const ReplyTable& table)
    : backend_(backend),
      sink_(sink),
      mode_(mode),
      contact_(std::move(contact)),
      quib_(table, fromUtf8(build::kSiteAddress), backend.factory(), backend.windows(), *this) {
    backend_.setEventSink(&sink_);
    quib_.setEmotionWatcher(this);
    quib_.setHoldWatcher(this);
    quib_.List1().setObserver(this);
}

// The backend is used here, so it must outlive the session. Detaching in the body, while all
// members still exist, keeps callbacks from reaching a half-destroyed session.
ConsoleSession::~ConsoleSession() {
    quib_.List1().setObserver(nullptr);
    quib_.setHoldWatcher(nullptr);
    quib_.setEmotionWatcher(nullptr);
    backend_.setEventSink(nullptr);
}

void ConsoleSession::useSettings(const SettingsPlace& place, UserSettings::ProblemReport report) {
    settings_.emplace(SettingsFile(place.path), flockLocks(), place.named, quib_.gate(), std::move(report));
    settings_->read();
}

void ConsoleSession::settingsMayHaveChanged() {
    if (settings_) settings_->readIfChanged();
}

bool ConsoleSession::readSettingsAgain() {
    if (!settings_ || !settings_->present()) return false;
    settings_->read();
    return true;
}

void ConsoleSession::setMuted(const std::u16string& contact, bool muted) {
    if (!settings_) {
        sink_.error("there is no settings file to keep it in (HOME is not set; --config names one)");
        return;
    }
    // An unfit name is refused before anything is saved or a muted event is told.
    if (const auto unfit = UserSettings::unfitName(contact)) {
        sink_.error(*unfit);
        return;
    }
    const std::u16string names[] = {contact};
    if (const Outcome saved = muted ? settings_->mute(contact) : settings_->unmute(names); !saved)
        sink_.error(saved.error());
    // Saved or not, it applies from now on.
    sink_.muted(contact, muted);
}

Outcome ConsoleSession::start() {
    if (auto loaded = quib_.Form_Load(); !loaded) return loaded;
    const Outcome drawn = quib_.Form_Activate();
    tellMood(quib_.emotionLevel());
    if (!drawn) return drawn;
    if (mode_ == InputMode::Plain) {
        // On a real messenger the contacts type in their own clients; there is nobody to type as.
        sink_.note(noInput_ ? std::string("Quib is answering your contacts.")
                   : contact_.empty()
                       ? std::string("Quib is answering your contacts; /help lists the commands.")
                       : joined({"Quib is running. Type what ", toUtf8(contact_), " sends you; /help lists the commands."}));
    }
    return Outcome::success();
}

LineOutcome ConsoleSession::handleLine(std::string_view line) { return run(parseLine(line)); }

Command ConsoleSession::parseLine(std::string_view line) const {
    // contact_ matters for plain lines only, so /from has no effect on how JSON lines are read.
    return mode_ == InputMode::Json ? parseJsonLine(line) : parsePlainLine(line, contact_);
}

LineOutcome ConsoleSession::run(const Command& command) {
    return std::visit(
        [this](const auto& c) -> LineOutcome {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, ContactSends>) {
                // An undelivered text is only an error event; the session goes on with the next
                // line, unlike after a failed restore.
                if (auto delivered = backend_.contactSends(c.from, c.text); !delivered)
                    sink_.error(joined({"could not deliver the text: ", delivered.error()}));
            } else if constexpr (std::is_same_v<C, RestoreNickname>) {
                // As in the window, a failed restore ends the program.
                if (auto restored = quib_.RON_Click(); !restored)
                    return {LineOutcome::Next::Stop, restored.error()};
            } else if constexpr (std::is_same_v<C, ClearLog>) {
                // The box's nested Click empties the log twice; that is one clear to the reader.
                clearing_ = true;
                // While clearing_ is set, cleared() stays silent, so the one event comes from the
                // line after the click.
                check1_.click();
                clearing_ = false;
                sink_.cleared();
            } else if constexpr (std::is_same_v<C, WriteAs>) {
                contact_ = c.contact;
                sink_.note(joined({"You now write as ", toUtf8(contact_), "."}));
            } else if constexpr (std::is_same_v<C, Mute>) {
                setMuted(c.contact, true);
            } else if constexpr (std::is_same_v<C, Unmute>) {
                setMuted(c.contact, false);
            } else if constexpr (std::is_same_v<C, ShowHelp>) {
                sink_.note(plainHelp());
            } else if constexpr (std::is_same_v<C, Quit>) {
                return {LineOutcome::Next::Quit, {}};
            } else if constexpr (std::is_same_v<C, NoCommand>) {
            } else {
                // Makes a new Command alternative without a branch here fail to compile instead of
                // passing as a misunderstood line.
                static_assert(std::is_same_v<C, NotUnderstood>);
                sink_.error(c.message);
            }
            return {};
        },
        command);
}

Result<BarRect> ConsoleSession::emotionBarRect() {
    // Every redraw starts by reading the rectangle, so a given-up one leaves nothing behind.
    drawing_ = {};
    return Result<BarRect>::of(kEmotionBarShape);
}

// Nothing is painted here, so there is nothing to keep; success lets the redraw go on.
Outcome ConsoleSession::setPersistentDrawing(bool) { return Outcome::success(); }

// Only the heights are kept. In both fills the first corner is the bottom edge and the opposite
// one the top. A third fill would overwrite the second's values, but the count of 3 makes tellMood
// drop the picture.
Outcome ConsoleSession::fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) {
    // The first fill is the white box over the whole bar, the second the mood's fill.
    if (++drawing_.fills == 1) {
        drawing_.barBottom = corner.y;
        drawing_.barTop = opposite.y;
    } else {
        drawing_.fillTop = opposite.y;
        drawing_.colour = colour;
    }
    return Outcome::success();
}

Outcome ConsoleSession::setStatLevelCaption(const std::u16string& caption) {
    drawing_.caption = caption;
    return Outcome::success();
}

void ConsoleSession::emotionSet(std::int16_t level) { tellMood(level); }

void ConsoleSession::tellMood(std::int16_t level) {
    std::optional<MoodPicture> picture;
    if (drawing_.fills == 2 && drawing_.caption)
        picture = MoodPicture{std::move(*drawing_.caption), drawing_.barTop, drawing_.barBottom, drawing_.fillTop,
                              drawing_.colour};
    drawing_ = {};
    sink_.mood(level, picture);
}

void ConsoleSession::lineAppended(std::size_t index) { sink_.logged(quib_.List1().line(index)); }

// Clears that do not come from the ClearLog command are told from here.
void ConsoleSession::cleared() {
    if (!clearing_) sink_.cleared();
}

}  // namespace quib::console
