// The requests Quib's own session sends to servers, and what it reads from
// their answers.
#pragma once

#include <string>
#include <string_view>

#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

// The bare address with ASCII letters folded, as addresses are compared.
std::string folded(std::string_view address);
XmlElement iq(std::string_view type, std::string_view to = {});
// The request for the latest item of a contact's (or the user's) nickname node.
XmlElement nicknameQuery(std::string_view owner);
// The error's condition ("item-not-found"), or "" when the stanza carries none.
std::string condition(const XmlElement& stanza);
// "the server answered with an error (forbidden)".
std::string refusal(const XmlElement& answer);
// The text of the last item's nickname in a nickname-node answer; "" for none.
std::string nicknameIn(const XmlElement& answer);
std::string localPart(std::string_view address);
// Whether a service discovery answer lists the feature.
bool offers(const XmlElement& discoInfo, std::string_view feature);

}  // namespace quib::xmpp
