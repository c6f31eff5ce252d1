// What one line of input asks the console for, whichever way it was written.
#pragma once

#include <string>
#include <variant>

namespace quib::console {

// A contact writes to the user.
struct ContactSends {
    std::u16string from;
    std::u16string text;
};
struct RestoreNickname {};
struct ClearLog {};
// For people: write as another contact from now on.
struct WriteAs {
    std::u16string contact;
};
// Stop answering the contact, or answer it again; saved to the settings file.
struct Mute {
    std::u16string contact;
};
struct Unmute {
    std::u16string contact;
};
struct ShowHelp {};
struct Quit {};
// A blank line.
struct NoCommand {};
struct NotUnderstood {
    std::string message;
};

using Command = std::variant<ContactSends, RestoreNickname, ClearLog, WriteAs, Mute, Unmute, ShowHelp, Quit, NoCommand,
                             NotUnderstood>;

}  // namespace quib::console
