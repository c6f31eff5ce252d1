// Reads the text of the settings file. Each line is "key = value", a "#"
// comment or blank. A line that cannot be read (no "=", an unknown key, a bad
// value, a key given a second time, text that is not UTF-8) is left out with
// a problem naming its line; every other line applies.
//
//   mute = NAME, NAME, ...         never answered (lines of it add up)
//   answer-only = NAME, ...        only these are answered (lines of it add up)
//   once-per = DURATION            30s, 10m, 1h, or 0 (every message)
//   quiet-hours = HH:MM-HH:MM      local time (H:MM too); may run past midnight; 24:00 ends a span
//   reply = TRIGGER => TEXT        the user's own row (lines of it add up); {name} in TEXT
//   no-reply = TRIGGER             that built-in row answers nothing (lines of it add up)
//   away-message = TEXT            the reply to a message no row answers
//   away-once-per = DURATION       at most one away message per contact in it; at least 1m, 1h unless given
//   xmpp-jid, xmpp-password-file, xmpp-server, xmpp-ca = TEXT
// In TRIGGER and TEXT "\n" is a line break and "\\" a backslash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/Settings.h"

namespace quib {

struct SettingsProblem {
    int line = 0;  // counted from 1; 0 for the file as a whole
    std::string message;
    bool operator==(const SettingsProblem&) const = default;
};

struct ReadSettings {
    Settings settings;
    std::vector<SettingsProblem> problems;
};

ReadSettings readSettings(std::string_view text);
// Every key the reader takes, in the order the documentation gives them.
std::vector<std::string_view> settingsKeys();

// "FILE:LINE: message", or "FILE: message" for the file as a whole.
std::string problemText(std::string_view file, const SettingsProblem& problem);

}  // namespace quib
