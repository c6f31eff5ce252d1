// The account of Quib's own XMPP session, given the same way to both
// programs: --jid USER@DOMAIN --password-file FILE [--xmpp-server HOST:PORT]
// [--xmpp-ca FILE], or in the settings file as xmpp-jid, xmpp-password-file,
// xmpp-server and xmpp-ca. The password itself is never taken on the command
// line, where every user of the machine can read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MessengerChoice.h"
#include "common/Outcome.h"
#include "settings/Settings.h"

namespace quib {

struct XmppAccountOptions {
    std::string jid;
    std::string passwordFile;
    std::string host;  // empty: the server the address's domain names
    std::uint16_t port = 0;
    std::string caFile;

    // An account to sign in with: what --messenger auto looks for.
    bool configured() const { return !jid.empty(); }
};

// The options setting the account; --password is refused with the way to give one.
std::vector<CommandOption> xmppOptions(XmppAccountOptions& account);
// "HOST:PORT", the host also as "[IPv6]"; a failure says what is wrong.
Outcome parseXmppServer(std::string_view text, XmppAccountOptions& account);
// The settings file's account where the command line gave none (no --jid): its keys fill what the
// command line left empty. Files named relative to the settings file's folder are found there. A
// failure names the key.
Outcome takeSettingsAccount(XmppAccountOptions& account, const XmppAccountKeys& keys,
                            const std::filesystem::path& settingsFolder);
// The same from the settings file the program reads (the one named, else the default one); no file or
// one without the keys leaves the account as it is. The file's other problems are said where its
// other settings are read.
Outcome readSettingsAccount(XmppAccountOptions& account, const std::optional<std::string>& namedFile);
// What the chosen messenger lacks of the account: --messenger xmpp (or auto with a --jid) needs both the
// address and the password file.
Outcome checkXmppAccount(const XmppAccountOptions& account, MessengerChoice choice);

}  // namespace quib
