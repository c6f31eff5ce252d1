// XMPP addresses (JIDs) as Quib needs them: user@domain/resource, split and
// compared. Local part and domain are compared without regard to the case of
// ASCII letters, as servers compare them; the resource exactly.
#pragma once

#include <string>
#include <string_view>

#include "common/Outcome.h"

namespace quib::xmpp {

struct XmppAddress {
    std::string local;     // empty for a server or service address
    std::string domain;
    std::string resource;  // empty for a bare address

    std::string bare() const;
    std::string full() const;
};

// Splits an address; a failure says what is wrong with it (for --jid).
Result<XmppAddress> parseAddress(std::string_view text);
// The address without its resource; the text itself when it is no address.
std::string bareOf(std::string_view address);
// Whether two addresses name the same account: bare parts alike, resources ignored.
bool sameAccount(std::string_view a, std::string_view b);

}  // namespace quib::xmpp
