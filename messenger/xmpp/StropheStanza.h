// Stanzas between libstrophe and the session logic's XmlElement.
#pragma once

#include <strophe.h>

#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

// A new stanza, released by the caller with xmpp_stanza_release().
xmpp_stanza_t* toStanza(xmpp_ctx_t* context, const XmlElement& element);
// The element with its attributes (the namespace as "xmlns"), its children and its text nodes joined.
XmlElement fromStanza(xmpp_stanza_t* stanza);

}  // namespace quib::xmpp
