// Texts on their way from Quib onto an XMPP stream. XML cannot carry most
// control characters, and a stream that receives one is closed by the
// server, so they never reach it: a form feed (which the menu replies use
// between their options) becomes a line break, the other controls but tab,
// line feed and carriage return go, and so do the two non-characters XML
// excludes (U+FFFE, U+FFFF). A lone surrogate becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace quib::xmpp {

std::string xmlText(std::u16string_view text);

}  // namespace quib::xmpp
