// Starting Quib as its main window.
#pragma once

#include <functional>
#include <optional>

#include "app/Quib.h"
#include "common/Outcome.h"
#include "settings/SettingsFile.h"

namespace quib::window {

class QuibWindow;

// Creates and loads the main window, shows it, and runs until the program's
// last window closes. A failed load is reported and ends the program at once,
// with whatever the earlier steps did left as it is; failed, if given, hears
// of it before the message box shows. The settings, if given, are read before
// the load; created, if given, is handed the window as soon as it is made.
// Gives the exit code.
int runQuib(MessengerFactory& messenger, WindowMessages& windows,
            const std::function<void(const Outcome&)>& failed = {},
            const std::optional<SettingsPlace>& settings = std::nullopt,
            const std::function<void(QuibWindow&)>& created = {});

}  // namespace quib::window
