/*
 * Finds out from the file system how Quib in a terminal can be started, and words the line for a
 * missing display accordingly. programPlace does all the looking and fills a ProgramPlace;
 * consoleCommand and noDisplayLine work from that record alone, so the wording can be had without
 * touching files.
 */
#include "app/ConsoleHint.h"

#include <filesystem>
#include <system_error>

namespace quib {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kConsole = "quib-console";
constexpr std::string_view kFromProject = "scripts/run-console in the project folder";

// A file someone may run: a shell would not take one without an exec bit.
bool runnable(const fs::path& file) {
    std::error_code error;
    // With an error code, a missing or unreadable path gives false instead of an exception.
    const fs::file_status status = fs::status(file, error);
    constexpr fs::perms kExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !error && fs::is_regular_file(status) && (status.permissions() & kExec) != fs::perms::none;
}

// The first quib-console along PATH, as a shell would take it; an empty entry is the current folder.
std::optional<fs::path> onPath(std::string_view path) {
    // "/usr/bin::/bin" is tried as "/usr/bin", "." and "/bin"; the entry without a colon after it
    // is the last.
    while (true) {
        const auto colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        const fs::path candidate = fs::path(entry.empty() ? "." : std::string(entry)) / kConsole;
        if (runnable(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        path.remove_prefix(colon + 1);
    }
}

}  // namespace

ProgramPlace programPlace(std::string_view executable, std::string_view path) {
    ProgramPlace place;
    const fs::path folder = fs::path(executable).parent_path();
    std::error_code error;
    if (const fs::path beside = folder / kConsole; runnable(beside)) {
        place.consoleBeside = beside.string();
        // Compares the files themselves, not their paths, so a link on PATH to the same file
        // counts; an error leaves this false.
        if (const auto found = onPath(path)) place.besideOnPath = fs::equivalent(*found, beside, error);
    }
    place.inBuild = fs::is_regular_file(folder.parent_path() / "CMakeCache.txt", error);
    return place;
}

std::string consoleCommand(const ProgramPlace& place) {
    // The short name is given only when typing it would start this very file.
    if (place.consoleBeside) return place.besideOnPath ? std::string(kConsole) : *place.consoleBeside;
    if (place.inBuild) return std::string(kFromProject);
    return std::string(kConsole) + " (or " + std::string(kFromProject) + ")";
}

std::string noDisplayLine(const ProgramPlace& place) {
    return "quib: cannot open a display; " + consoleCommand(place) + " runs Quib in a terminal\n";
}

}  // namespace quib
