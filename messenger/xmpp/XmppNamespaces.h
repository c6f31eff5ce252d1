// The XML namespaces of the XMPP extensions Quib's own session speaks.
#pragma once

#include <string_view>

namespace quib::xmpp::ns {

// Namespace names are compared character by character, so a changed letter or an added slash in
// any of these names a different protocol.
inline constexpr std::string_view kClient = "jabber:client";
inline constexpr std::string_view kRoster = "jabber:iq:roster";
// condition() looks for the error's defined condition in this namespace, which keeps an
// application's own condition beside it from being taken instead.
inline constexpr std::string_view kStanzas = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr std::string_view kPubsub = "http://jabber.org/protocol/pubsub";
// Differs from kPubsub: requests and their answers use that one, while notifications a server
// pushes unasked come in this one.
inline constexpr std::string_view kPubsubEvent = "http://jabber.org/protocol/pubsub#event";
inline constexpr std::string_view kNick = "http://jabber.org/protocol/nick";  // XEP-0172, also its PEP node
inline constexpr std::string_view kDelay = "urn:xmpp:delay";                   // XEP-0203
// The older form of the delay stamp, in a different time format from kDelay's.
inline constexpr std::string_view kLegacyDelay = "jabber:x:delay";             // XEP-0091
inline constexpr std::string_view kCarbons = "urn:xmpp:carbons:2";             // XEP-0280
// A carbon copy holds the original message inside an element of this namespace.
inline constexpr std::string_view kForward = "urn:xmpp:forward:0";             // XEP-0297
inline constexpr std::string_view kPing = "urn:xmpp:ping";                     // XEP-0199
inline constexpr std::string_view kMucUser = "http://jabber.org/protocol/muc#user";  // XEP-0045
inline constexpr std::string_view kConference = "jabber:x:conference";                // XEP-0249
inline constexpr std::string_view kDiscoInfo = "http://jabber.org/protocol/disco#info";
inline constexpr std::string_view kDiscoItems = "http://jabber.org/protocol/disco#items";
inline constexpr std::string_view kOffline = "http://jabber.org/protocol/offline";  // XEP-0013

}  // namespace quib::xmpp::ns
