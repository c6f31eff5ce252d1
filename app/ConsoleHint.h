// How quib's line for a missing display names Quib in a terminal, as the user
// has it: the quib-console installed beside quib (by its name when PATH finds
// that very one, else by its path), scripts/run-console when quib runs from a
// build of the project, and both when neither can be told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quib {

struct ProgramPlace {
    // quib-console in quib's own folder, as installed together; empty when there is none.
    std::optional<std::string> consoleBeside;
    // PATH finds that same quib-console by its name.
    bool besideOnPath = false;
    // quib runs from a build folder of the project (the CMake cache one folder up).
    bool inBuild = false;
};

// Looks at the files: `executable` is quib's own path, `path` the PATH variable.
ProgramPlace programPlace(std::string_view executable, std::string_view path);

// "quib-console", "/home/me/.local/bin/quib-console", "scripts/run-console in the project folder", or both names.
std::string consoleCommand(const ProgramPlace& place);

// The whole line, with its line break.
std::string noDisplayLine(const ProgramPlace& place);

}  // namespace quib
