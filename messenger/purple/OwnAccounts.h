// The user's own accounts as the client has them in one run, each with the
// name its protocol knows the user by, so that a message from any of them,
// which is the user's own word, is never answered: on XMPP the bare address
// (any resource: another device of the user's), on IRC the nick on the same
// network (an IRC sender is a bare nick, while the account is "nick@server"),
// elsewhere the name without a resource. Disabled accounts count too: the user
// may use one from another program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Outcome.h"
#include "messenger/purple/PurpleService.h"

namespace quib {

inline constexpr std::u16string_view kIrcProtocol = u"prpl-irc";
inline constexpr std::u16string_view kXmppProtocol = u"prpl-jabber";

class OwnAccounts {
public:
    struct Account {
        PurpleId id = 0;
        std::u16string protocol;
        std::u16string username;
        // The nick an IRC account goes by on its network while signed in (the server may have given
        // it another one than its user name says); empty elsewhere.
        std::u16string nick;
    };

    // Asks the client for all of its accounts.
    static Result<OwnAccounts> learn(PurpleService& service);
    explicit OwnAccounts(std::vector<Account> accounts = {}) : accounts_(std::move(accounts)) {}

    const Account* find(PurpleId account) const;
    // Whether the sender of a message that arrived on the account is the user.
    bool isUser(PurpleId account, std::u16string_view sender) const;

private:
    std::vector<Account> accounts_;
};

// The parts of an IRC account's user name "nick@server".
std::u16string ircNickOf(std::u16string_view username);
std::u16string ircServerOf(std::u16string_view username);

}  // namespace quib
