/*
 * Finds the settings file, reads it whole and replaces it whole. A missing file reads as an empty
 * result with exists false, while other trouble comes back as a failure with its reason. Writing
 * goes to a new file in the target's folder first and then renames it over the target, so a
 * failure before the rename leaves the old text in place.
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

namespace quib {

namespace {

std::string reasonFor(const std::error_code& error) { return error.message(); }

std::string errnoReason() { return std::strerror(errno); }

std::string hexSuffix() {
    std::random_device random;
    std::ostringstream out;
    out << std::hex << random() << random();
    return out.str();
}

}  // namespace

std::optional<std::filesystem::path> defaultSettingsPath(const char* xdgConfigHome, const char* home) {
    // An empty value counts as unset, and a relative one falls through to the home folder.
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

std::optional<SettingsPlace> settingsPlace(const std::optional<std::string>& named) {
    if (named) return SettingsPlace{*named, true};
    if (auto path = defaultSettingsPath()) return SettingsPlace{std::move(*path), false};
    return std::nullopt;
}

Result<FileText> SettingsFile::read() const {
    std::error_code error;
    const auto status = std::filesystem::status(path_, error);
    // Checked before the error code, which a missing file may set as well.
    if (status.type() == std::filesystem::file_type::not_found) return Result<FileText>::of({});
    if (error) return Result<FileText>::failure(reasonFor(error));
    // On Linux a stream can open a folder and fail only when reading it.
    if (std::filesystem::is_directory(status)) return Result<FileText>::failure("it is a folder");
    std::ifstream in(path_, std::ios::binary);
    if (!in) return Result<FileText>::failure(errnoReason());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Result<FileText>::failure("it could not be read");
    return Result<FileText>::of({true, std::move(text).str()});
}

Outcome SettingsFile::write(std::string_view text) const {
    std::error_code error;
    std::filesystem::path target = path_;
    if (std::filesystem::is_symlink(path_, error)) {
        // Renaming over the link would replace the link itself, so its final target is written; a
        // link that leads nowhere fails here.
        target = std::filesystem::canonical(path_, error);
        if (error) return Outcome::failure(reasonFor(error));
    }
    const std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent, and there is nothing to create for it.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) return Outcome::failure(reasonFor(error));
    }
    const std::filesystem::path beside = target.string() + ".new-" + hexSuffix();
    // "x": the name must be new, so nothing already there is written through.
    std::FILE* out = std::fopen(beside.c_str(), "wx");
    if (out == nullptr) return Outcome::failure(errnoReason());
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Closing flushes what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::filesystem::remove(beside, error);
        return Outcome::failure("it could not be written");
    }
    if (const auto existing = std::filesystem::status(target, error); std::filesystem::exists(existing))
        std::filesystem::permissions(beside, existing.permissions(), error);
    std::filesystem::rename(beside, target, error);
    if (error) {
        // The reason is taken first because remove reuses the same error code.
        const std::string reason = reasonFor(error);
        std::filesystem::remove(beside, error);
        return Outcome::failure(reason);
    }
    return Outcome::success();
}

}  // namespace quib
