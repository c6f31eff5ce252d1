// The user's settings while Quib runs: the file read at start and again when
// it changes or the user asks, applied to the gate; and mute changes made in
// the running program, applied at once and saved to the file. Lines that
// cannot be read are reported as "FILE:LINE: what is wrong" (FILE as the
// path was given) and left out; the rest applies.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Outcome.h"
#include "settings/AnswerGate.h"
#include "settings/FileLock.h"
#include "settings/SettingsFile.h"

namespace quib {

class UserSettings {
public:
    // Hears the problems of each text read that is new to the program, one line each.
    using ProblemReport = std::function<void(const std::vector<std::string>& lines)>;

    // named: the user named the file (--config), so a file that is not there is said;
    // the default file may well not be there. The file is locked by the locks
    // while a change is saved; they outlive the settings.
    UserSettings(SettingsFile file, const FileLocks& locks, bool named, AnswerGate& gate, ProblemReport report);

    const SettingsFile& file() const { return file_; }
    // Whether there are settings to read: the file (named or the default one) is there.
    bool present() const;

    // Reads the file and applies it, reporting its problems: at start and when the user asks.
    void read();
    // The same when the file may have changed; nothing happens when its text is what was read last.
    void readIfChanged();

    // Names that cannot go into the file's lists: empty, holding a comma or a
    // control character. Gives why, or nothing for a name that can.
    static std::optional<std::string> unfitName(std::u16string_view name);
    // Mutes the name now; the failure of saving it says so (the mute applies all the same).
    Outcome mute(std::u16string_view name);
    // Takes every muted name that matches one of these off the list, now and in the file.
    Outcome unmute(std::span<const std::u16string> names);
    bool muted(std::u16string_view name, std::u16string_view address) const { return gate_.muted(name, address); }

private:
    // What read() and readIfChanged() found: applied and reported, or, when the file could not be read,
    // said while what applied stays.
    void takeRead(const Result<FileText>& text);
    // Applies a text read from the file; problems are reported when told to.
    void take(const FileText& text, bool report);
    Outcome edit(const std::function<std::string(std::string_view)>& change);
    void report(std::vector<std::string> lines) const;

    SettingsFile file_;
    const FileLocks& locks_;
    bool named_;
    AnswerGate& gate_;
    ProblemReport report_;
    std::optional<FileText> last_;  // what was read or written last
};

}  // namespace quib
