/*
 * Finds, reads and replaces the settings file. Writing and editing both resolve the path to its
 * real target, fill a new file beside it and rename that over the target. An edit also takes a
 * lock and compares the file with what it read just before the rename, starting over when they
 * differ. Failures come back as values with a reason, not as exceptions thrown here.
 */
#include "settings/SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "settings/FileLock.h"

namespace quib {

namespace {

std::string reasonFor(const std::error_code& error) { return error.message(); }

// Reads the errno of the last failed call, so it has to come before any other call that may set
// it.
std::string errnoReason() { return std::strerror(errno); }

// Two random numbers make a clash of names unlikely; opening with "x" catches one that happens all
// the same.
std::string hexSuffix() {
    std::random_device random;
    std::ostringstream out;
    out << std::hex << random() << random();
    return out.str();
}

// The file held is still the one at the path, with the text read.
bool stillAsRead(const HeldFile& held, const FileText& read) {
    // A file written in place is still the same file, so the text has to be compared as well.
    if (!held.stillAtItsPath()) return false;
    const Result<FileText> now = held.text();
    return now && now.value() == read;
}

// Edits begun again because the file changed under them, before one gives up.
constexpr int kEditAttempts = 20;

// The text written to a new file beside the target, with the target's
// permissions if it is there, ready to be renamed over it.
Result<std::filesystem::path> writtenBeside(const std::filesystem::path& target, std::string_view text) {
    std::error_code error;
    const std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent path, and then there is no folder to make.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) return Result<std::filesystem::path>::failure(reasonFor(error));
    }
    // Being in the target's own folder keeps the rename within one file system, where it can
    // replace the file in one step.
    std::filesystem::path beside = target.string() + ".new-" + hexSuffix();
    // "x": the name must be new, so nothing already there is written through.
    std::FILE* out = std::fopen(beside.c_str(), "wx");
    if (out == nullptr) return Result<std::filesystem::path>::failure(errnoReason());
    // Buffered bytes may reach the disk only at fclose, so a full disk can show there first; both
    // results count, and the file is closed even after a short write.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::filesystem::remove(beside, error);
        return Result<std::filesystem::path>::failure("it could not be written");
    }
    if (const auto existing = std::filesystem::status(target, error); std::filesystem::exists(existing))
        std::filesystem::permissions(beside, existing.permissions(), error);
    return Result<std::filesystem::path>::of(std::move(beside));
}

Outcome renamedOver(const std::filesystem::path& beside, const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(beside, target, error);
    if (!error) return Outcome::success();
    // Taken before the removal, which sets the same error variable anew.
    const std::string reason = reasonFor(error);
    std::filesystem::remove(beside, error);
    return Outcome::failure(reason);
}

}  // namespace

// An empty value counts as unset. With "conf" and "/home/u" the relative first value is passed
// over, and the result is /home/u/.config/quib/quib.conf.
std::optional<std::filesystem::path> defaultSettingsPath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && *xdgConfigHome != '\0') {
        const std::filesystem::path config(xdgConfigHome);
        if (config.is_absolute()) return config / "quib" / "quib.conf";
    }
    if (home == nullptr || *home == '\0') return std::nullopt;
    return std::filesystem::path(home) / ".config" / "quib" / "quib.conf";
}

std::optional<std::filesystem::path> defaultSettingsPath() {
    return defaultSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// A named path is taken without looking whether it exists; the flag tells the caller which kind of
// place it got.
std::optional<SettingsPlace> settingsPlace(const std::optional<std::string>& named) {
    if (named) return SettingsPlace{*named, true};
    if (auto path = defaultSettingsPath()) return SettingsPlace{std::move(*path), false};
    return std::nullopt;
}

Result<FileText> SettingsFile::read() const {
    std::error_code error;
    const auto status = std::filesystem::status(path_, error);
    // Tested before the error, which may be set for a missing file too; no file is a successful
    // read with exists false.
    if (status.type() == std::filesystem::file_type::not_found) return Result<FileText>::of({});
    if (error) return Result<FileText>::failure(reasonFor(error));
    if (std::filesystem::is_directory(status)) return Result<FileText>::failure("it is a folder");
    std::ifstream in(path_, std::ios::binary);
    if (!in) return Result<FileText>::failure(errnoReason());
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of the string stream only; it comes out
    // as existing with an empty text, which differs from no file.
    text << in.rdbuf();
    if (in.bad()) return Result<FileText>::failure("it could not be read");
    return Result<FileText>::of({true, std::move(text).str()});
}

// Renaming over a link would put a plain file in the link's place. A path that is missing or no
// link is given back as it is; a link that leads nowhere is a failure.
Result<std::filesystem::path> SettingsFile::target() const {
    std::error_code error;
    if (!std::filesystem::is_symlink(path_, error)) return Result<std::filesystem::path>::of(path_);
    std::filesystem::path target = std::filesystem::canonical(path_, error);
    if (error) return Result<std::filesystem::path>::failure(reasonFor(error));
    return Result<std::filesystem::path>::of(std::move(target));
}

Outcome SettingsFile::write(std::string_view text) const {
    const auto target = this->target();
    if (!target) return target.outcome();
    const auto beside = writtenBeside(target.value(), text);
    if (!beside) return beside.outcome();
    return renamedOver(beside.value(), target.value());
}

// The change may be called once in each attempt, with the text read afresh, so its result should
// depend on its argument alone. Failing to find, lock or read the file is told in read, failing to
// save in written.
SettingsEdit SettingsFile::edit(const FileLocks& locks,
                                const std::function<std::string(std::string_view)>& change) const {
    SettingsEdit edit;
    const auto target = this->target();
    if (!target) {
        edit.read = Result<FileText>::failure(target.error());
        return edit;
    }
    for (int attempt = 0; attempt < kEditAttempts; ++attempt) {
        // Locked anew in each attempt, since a rename by another program leaves the earlier lock
        // on a file that is no longer at the path.
        const auto locked = locks.lock(target.value(), lockWaitSteps_);
        if (!locked) {
            edit.read = Result<FileText>::failure(locked.error());
            return edit;
        }
        const HeldFile& held = *locked.value();
        // Replaced while the lock was awaited: the lock is on a file no longer there.
        if (!held.stillAtItsPath()) continue;
        edit.read = held.text();
        if (!edit.read) return edit;
        const FileText& before = edit.read.value();
        edit.edited = change(before.text);
        // Nothing to save: the file is not touched, and written keeps its initial success.
        if (edit.edited == before.text) return edit;
        const auto beside = writtenBeside(target.value(), edit.edited);
        if (!beside) {
            edit.written = beside.outcome();
            return edit;
        }
        // Written to or saved over by a program that does not lock, since the read: begin again.
        if (!stillAsRead(held, before)) {
            std::error_code ignored;
            std::filesystem::remove(beside.value(), ignored);
            continue;
        }
        edit.written = renamedOver(beside.value(), target.value());
        return edit;
    }
    edit.written = Outcome::failure("it kept changing while it was being saved");
    return edit;
}

}  // namespace quib
