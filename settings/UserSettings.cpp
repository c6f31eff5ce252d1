#include "settings/UserSettings.h"

#include <algorithm>

#include "settings/MuteListEdit.h"
#include "settings/SettingsReader.h"

namespace quib {

UserSettings::UserSettings(SettingsFile file, const FileLocks& locks, bool named, AnswerGate& gate,
                           ProblemReport report)
    : file_(std::move(file)), locks_(locks), named_(named), gate_(gate), report_(std::move(report)) {}

void UserSettings::report(std::vector<std::string> lines) const {
    // Calling an empty std::function would throw, so without a report function the problems are
    // dropped.
    if (!lines.empty() && report_) report_(lines);
}

bool UserSettings::present() const {
    // A file named but not there has no settings to read either.
    std::error_code error;
    return std::filesystem::exists(file_.path(), error);
}

void UserSettings::read() { takeRead(file_.read()); }

void UserSettings::readIfChanged() {
    const Result<FileText> text = file_.read();
    // A file that cannot be read gets past this test, so each call reports it again.
    if (text && last_ && text.value() == *last_) return;
    takeRead(text);
}

void UserSettings::takeRead(const Result<FileText>& text) {
    if (!text) {
        // What applied stays: a file briefly unreadable should not lift every limit.
        report({problemText(file_.path().string(), {0, "cannot be read: " + text.error()})});
        return;
    }
    take(text.value(), true);
}

void UserSettings::take(const FileText& text, bool reportProblems) {
    last_ = text;
    const ReadSettings read = readSettings(text.text);
    gate_.apply(read.settings);
    if (!reportProblems) return;
    std::vector<std::string> lines;
    if (!text.exists && named_)
        lines.push_back(problemText(file_.path().string(), {0, "no such file; Quib answers without limits"}));
    for (const SettingsProblem& problem : read.problems) lines.push_back(problemText(file_.path().string(), problem));
    report(std::move(lines));
}

std::optional<std::string> UserSettings::unfitName(std::u16string_view name) {
    // Has to come first: front() and back() below are undefined on an empty name.
    if (name.empty()) return "a name is needed";
    // Commas separate the names in the file, so "Ann,Bob" would read back as two.
    if (name.find(u',') != std::u16string_view::npos) return "a name with a comma cannot be kept in the settings file";
    if (std::any_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x20 || unit == 0x7F; }))
        return "a name with a control character cannot be kept in the settings file";
    if (name.front() == u' ' || name.front() == u'\t' || name.back() == u' ' || name.back() == u'\t')
        return "a name with blanks at either end cannot be kept in the settings file";
    return std::nullopt;
}

Outcome UserSettings::mute(std::u16string_view name) {
    if (const auto unfit = unfitName(name)) return Outcome::failure(*unfit);
    return edit([&](std::string_view text) { return withMuted(text, name); });
}

Outcome UserSettings::unmute(std::span<const std::u16string> names) {
    return edit([&](std::string_view text) { return withUnmuted(text, names); });
}

Outcome UserSettings::edit(const std::function<std::string(std::string_view)>& change) {
    // The file as it is now, so that an edit the program has not read yet is kept; locked while it is changed.
    const SettingsEdit done = file_.edit(locks_, change);
    if (!done.read) {
        // The change applies to what was read last, but cannot be saved.
        const FileText before = last_.value_or(FileText{});
        take({true, change(before.text)}, false);
        last_ = before;
        return Outcome::failure("could not save the settings: " + file_.path().string() + ": " + done.read.error());
    }
    const FileText& current = done.read.value();
    const bool unseen = !last_ || current != *last_;
    if (done.edited == current.text) {
        if (unseen) take(current, true);
        return Outcome::success();
    }
    if (!done.written) {
        take({true, done.edited}, false);
        // Still unsaved: the file's own text is what a later change on disk is compared with.
        last_ = current;
        return Outcome::failure("could not save the settings: " + file_.path().string() + ": " + done.written.error());
    }
    take({true, done.edited}, unseen);
    return Outcome::success();
}

}  // namespace quib
