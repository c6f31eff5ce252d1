// The settings file on disk: where it is, its text, and writing a new text in
// its place. The default place follows the XDG base directories,
// $XDG_CONFIG_HOME/quib/quib.conf, else ~/.config/quib/quib.conf.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/Outcome.h"

namespace quib {

// The default file for these environment values (null when unset); nothing
// without a usable home. A relative XDG_CONFIG_HOME is ignored, as the XDG
// base directories say.
std::optional<std::filesystem::path> defaultSettingsPath(const char* xdgConfigHome, const char* home);
// The same for the program's own environment.
std::optional<std::filesystem::path> defaultSettingsPath();

// Where the settings are: the file the user named (--config), else the
// default one; nothing when there is neither.
struct SettingsPlace {
    std::filesystem::path path;
    bool named = false;
};
std::optional<SettingsPlace> settingsPlace(const std::optional<std::string>& named);

struct FileText {
    bool exists = false;
    std::string text;
    bool operator==(const FileText&) const = default;
};

class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    // The text, or no file; a failure says why it could not be read.
    Result<FileText> read() const;
    // Puts the text in the file's place at once, so that a reader never sees
    // half of it: written beside it and renamed over it, with the folders
    // made as needed, its permissions kept and a link followed to its file.
    Outcome write(std::string_view text) const;

private:
    std::filesystem::path path_;
};

}  // namespace quib
