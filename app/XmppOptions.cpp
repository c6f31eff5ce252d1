/*
 * Gathers the XMPP account from two sources and checks that it is complete. The command line's
 * options write into the account first; the settings file then supplies the address and fills what
 * is still empty, but only if no address was given. checkXmppAccount has to come last, since
 * before that a missing field may still be filled. Both sources share parseXmppServer, so a server
 * is written the same way in each.
 */
#include "app/XmppOptions.h"

#include <charconv>

#include "settings/SettingsFile.h"
#include "settings/SettingsReader.h"

namespace quib {

// The account is written only after every check has passed, so a failure leaves host and port as
// they were.
Outcome parseXmppServer(std::string_view text, XmppAccountOptions& account) {
    const auto bad = [&](const std::string& why) {
        return Outcome::failure("--xmpp-server needs HOST:PORT (" + why + ": \"" + std::string(text) + "\")");
    };
    std::string_view host;
    std::string_view port;
    if (text.starts_with('[')) {
        // In "[::1]:5222" the bracket closes at 4, so the host is the 3 characters from 1, "::1",
        // and the port starts at 6. The size is checked before the character after the bracket is
        // read.
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return bad("an IPv6 address in brackets, then a colon and the port");
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // Splitting at the last colon lets a bare IPv6 address be recognised: "::1:5222" leaves
        // the host "::1", which still has a colon and is refused.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) return bad("no port");
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) return bad("an IPv6 address goes in brackets");
    }
    if (host.empty()) return bad("no host");
    unsigned value = 0;
    // from_chars takes no leading space or plus sign, and fails on an empty port. Comparing end
    // refuses "5222x", and the wide type lets 70000 be seen as too large before the cast to 16
    // bits.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
        return bad("the port must be a number from 1 to 65535");
    account.host = std::string(host);
    account.port = static_cast<std::uint16_t>(value);
    return Outcome::success();
}

std::vector<CommandOption> xmppOptions(XmppAccountOptions& account) {
    return {
        {"--jid", {}, "an address (USER@DOMAIN)",
         [&account](std::string_view jid) {
             if (jid.find('@') == std::string_view::npos) return Outcome::failure("--jid needs USER@DOMAIN");
             account.jid = std::string(jid);
             return Outcome::success();
         }},
        {"--password-file", {}, "a file",
         [&account](std::string_view file) {
             if (file.empty()) return Outcome::failure("--password-file needs a file");
             account.passwordFile = std::string(file);
             return Outcome::success();
         }},
        {"--xmpp-server", {}, "HOST:PORT",
         [&account](std::string_view server) { return parseXmppServer(server, account); }},
        {"--xmpp-ca", {}, "a certificate file",
         [&account](std::string_view file) {
             if (file.empty()) return Outcome::failure("--xmpp-ca needs a certificate file");
             account.caFile = std::string(file);
             return Outcome::success();
         }},
        {"--password", {}, "a password",
         [](std::string_view) {
             // This option exists only to refuse. As an unknown option, "--password=..." would be
             // quoted whole in the error, password included; here the value is dropped unrepeated.
             return Outcome::failure("--password: the password is never given on the command line, where others "
                                     "can see it; put it in a file only you can read and give --password-file");
         }},
    };
}

Outcome takeSettingsAccount(XmppAccountOptions& account, const XmppAccountKeys& keys,
                            const std::filesystem::path& settingsFolder) {
    // An address from the command line shuts out the file's account altogether, so one account's
    // password file is not paired with another's address.
    if (!account.jid.empty() || keys.jid.empty()) return Outcome::success();
    if (keys.jid.find('@') == std::string::npos) return Outcome::failure("xmpp-jid in the settings file needs USER@DOMAIN");
    // A relative path counts from the settings file's folder, not the working directory: "pw.txt"
    // beside "/etc/q/settings" becomes "/etc/q/pw.txt".
    const auto inFolder = [&](const std::string& file) {
        const std::filesystem::path path(file);
        return path.is_relative() ? (settingsFolder / path).string() : file;
    };
    account.jid = keys.jid;
    if (account.passwordFile.empty() && !keys.passwordFile.empty()) account.passwordFile = inFolder(keys.passwordFile);
    if (account.caFile.empty() && !keys.ca.empty()) account.caFile = inFolder(keys.ca);
    // An empty host means no server was given, as parseXmppServer refuses one; host and port are
    // always set together.
    if (account.host.empty() && !keys.server.empty()) {
        if (Outcome parsed = parseXmppServer(keys.server, account); !parsed)
            return Outcome::failure("xmpp-server in the settings file: " + parsed.error());
    }
    return Outcome::success();
}

Outcome readSettingsAccount(XmppAccountOptions& account, const std::optional<std::string>& namedFile) {
    const auto place = settingsPlace(namedFile);
    if (!place) return Outcome::success();
    const auto text = SettingsFile(place->path).read();
    // A file that is absent or cannot be read adds nothing and is no failure here;
    // checkXmppAccount reports what is then missing.
    if (!text || !text.value().exists) return Outcome::success();
    return takeSettingsAccount(account, readSettings(text.value().text).settings.xmpp, place->path.parent_path());
}

Outcome checkXmppAccount(const XmppAccountOptions& account, MessengerChoice choice) {
    // With Builtin or Purple chosen, a half-given account is ignored. Auto checks it only when it
    // counts as configured.
    const bool wanted = choice == MessengerChoice::Xmpp || (choice == MessengerChoice::Auto && account.configured());
    if (!wanted) return Outcome::success();
    if (account.jid.empty())
        return Outcome::failure("--messenger xmpp needs --jid USER@DOMAIN (or xmpp-jid in the settings file)");
    if (account.passwordFile.empty())
        return Outcome::failure("--jid needs --password-file FILE as well (or xmpp-password-file in the settings file)");
    return Outcome::success();
}

}  // namespace quib
