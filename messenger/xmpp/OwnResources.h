// The user's other resources on the account, as their presence tells Quib's
// resource (the server sends each of them to every resource of the account):
// the priority Quib's resource takes from them, so that it never outranks the
// user's own clients. A chat to the bare address goes to every resource of the
// highest priority, the user's client as well as Quib, once they are equal.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

class OwnResources {
public:
    // More than any one person runs; a server sending more is not followed further.
    static constexpr std::size_t kMaxResources = 64;

    // A presence from another resource of the user's (never Quib's own); true when Quib's priority changes.
    bool take(const std::string& fullAddress, const XmlElement& presence);
    // The highest priority among the other available resources, 0 when none is; never below 0, since a
    // client at a negative priority asked for no chats to the bare address, which then come to Quib alone.
    int priority() const;
    // Whether another resource of the user's is available at priority 0 or more, and so gets the chats to the
    // bare address beside Quib.
    bool sharesChats() const;
    // The connection ended: what it told is gone.
    void clear() { priorities_.clear(); }

private:
    std::map<std::string, int> priorities_;
};

}  // namespace quib::xmpp
