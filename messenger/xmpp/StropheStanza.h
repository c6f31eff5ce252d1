// Stanzas between libstrophe and the session logic's XmlElement. Both ways
// walk the tree with a stack of their own, never by recursion, so no stanza
// however deep runs the program out of stack; what comes in is taken only
// down to a bound far beyond any stanza XMPP needs.
#pragma once

#include <strophe.h>

#include <cstddef>
#include <optional>

#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

// Elements nested deeper than this in one stanza (the stanza itself the first) are refused: XMPP's
// deepest (a pubsub item in an event, XHTML-IM markup) nest a few dozen at most.
inline constexpr std::size_t kDeepestStanza = 256;

// A new stanza, released by the caller with xmpp_stanza_release().
xmpp_stanza_t* toStanza(xmpp_ctx_t* context, const XmlElement& element);
// The element with its attributes (the namespace as "xmlns"), its children and its text nodes joined;
// nothing when it nests elements deeper than kDeepestStanza.
std::optional<XmlElement> fromStanza(xmpp_stanza_t* stanza);

}  // namespace quib::xmpp
