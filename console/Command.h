// What one line of input asks the console for, whichever way it was written.
#pragma once

#include <string>
#include <variant>

namespace quib::console {

// A contact writes to the user.
struct ContactSends {
    std::u16string from;
    std::u16string text;
    friend bool operator==(const ContactSends&, const ContactSends&) = default;
};
struct RestoreNickname {
    friend bool operator==(const RestoreNickname&, const RestoreNickname&) = default;
};
struct ClearLog {
    friend bool operator==(const ClearLog&, const ClearLog&) = default;
};
// For people: write as another contact from now on.
struct WriteAs {
    std::u16string contact;
    friend bool operator==(const WriteAs&, const WriteAs&) = default;
};
// Stop answering the contact, or answer it again; saved to the settings file.
struct Mute {
    std::u16string contact;
    friend bool operator==(const Mute&, const Mute&) = default;
};
struct Unmute {
    std::u16string contact;
    friend bool operator==(const Unmute&, const Unmute&) = default;
};
struct ShowHelp {
    friend bool operator==(const ShowHelp&, const ShowHelp&) = default;
};
struct Quit {
    friend bool operator==(const Quit&, const Quit&) = default;
};
// A blank line.
struct NoCommand {
    friend bool operator==(const NoCommand&, const NoCommand&) = default;
};
struct NotUnderstood {
    std::string message;
    friend bool operator==(const NotUnderstood&, const NotUnderstood&) = default;
};

using Command = std::variant<ContactSends, RestoreNickname, ClearLog, WriteAs, Mute, Unmute, ShowHelp, Quit, NoCommand,
                             NotUnderstood>;

}  // namespace quib::console
