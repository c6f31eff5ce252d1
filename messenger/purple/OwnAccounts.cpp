/*
 * Takes a snapshot of the user's accounts from the client, then answers from it, without further
 * calls, whether a sender is the user. Later changes in the client do not reach the snapshot; it
 * has to be learnt again. Both sides of a comparison go through the same folding function,
 * foldedNick for nicks and foldedName for servers and other names.
 */
#include "messenger/purple/OwnAccounts.h"

#include <algorithm>

#include "messenger/purple/PurpleText.h"

namespace quib {

std::u16string ircNickOf(std::u16string_view username) {
    return std::u16string(username.substr(0, username.find(u'@')));
}

std::u16string ircServerOf(std::u16string_view username) {
    const auto at = username.find(u'@');
    return at == std::u16string_view::npos ? std::u16string() : std::u16string(username.substr(at + 1));
}

Result<OwnAccounts> OwnAccounts::learn(PurpleService& service) {
    auto ids = service.PurpleAccountsGetAll();
    // One failed call fails the whole list, since an account left out would make its messages look
    // like someone else's.
    if (!ids) return Result<OwnAccounts>::failure(ids.error());
    std::vector<Account> accounts;
    for (const PurpleId id : ids.value()) {
        auto protocol = service.PurpleAccountGetProtocolId(id);
        if (!protocol) return Result<OwnAccounts>::failure(protocol.error());
        auto username = service.PurpleAccountGetUsername(id);
        if (!username) return Result<OwnAccounts>::failure(username.error());
        Account account{id, std::move(protocol).value(), std::move(username).value(), {}};
        if (account.protocol == kIrcProtocol) {
            auto connection = service.PurpleAccountGetConnection(id);
            if (!connection) return Result<OwnAccounts>::failure(connection.error());
            // Connection 0 means there is none to ask, so the nick stays empty and isUser goes by
            // the user name alone.
            if (connection.value() != 0) {
                auto nick = service.PurpleConnectionGetDisplayName(connection.value());
                if (!nick) return Result<OwnAccounts>::failure(nick.error());
                account.nick = std::move(nick).value();
            }
        }
        accounts.push_back(std::move(account));
    }
    return Result<OwnAccounts>::of(OwnAccounts(std::move(accounts)));
}

// The pointer leads into accounts_, so it must not outlive this object or its reassignment; null
// means an unknown id.
const OwnAccounts::Account* OwnAccounts::find(PurpleId account) const {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.id == account; });
    return found == accounts_.end() ? nullptr : &*found;
}

bool OwnAccounts::isUser(PurpleId account, std::u16string_view sender) const {
    const Account* receiving = find(account);
    if (receiving != nullptr && receiving->protocol == kIrcProtocol) {
        // A nick names the user on its own network only.
        const std::u16string network = foldedName(ircServerOf(receiving->username));
        const std::u16string nick = foldedNick(sender);
        return std::any_of(accounts_.begin(), accounts_.end(), [&](const Account& own) {
            return own.protocol == kIrcProtocol && foldedName(ircServerOf(own.username)) == network &&
                   (foldedNick(ircNickOf(own.username)) == nick || (!own.nick.empty() && foldedNick(own.nick) == nick));
        });
    }
    // The same name, any resource, on an account of the same protocol (on any, where the receiving
    // account is not known).
    const std::u16string name = foldedName(bareAccountName(sender));
    return std::any_of(accounts_.begin(), accounts_.end(), [&](const Account& own) {
        return (receiving == nullptr || own.protocol == receiving->protocol) &&
               foldedName(bareAccountName(own.username)) == name;
    });
}

}  // namespace quib
