/*
 * Splits address text at its separators, checks the parts, and joins or compares them again.
 * Parsing refuses malformed text, whereas bareOf() and sameAccount() check nothing and work on
 * whatever they are given.
 */
#include "messenger/xmpp/XmppAddress.h"

#include <algorithm>

namespace quib::xmpp {

namespace {

// Changes ASCII letters alone; the bytes of other UTF-8 characters pass unchanged, whatever the
// locale.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Parts that no address may hold: blanks, controls and the characters that separate or quote.
bool acceptablePart(std::string_view part) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // blanks, which would refuse every non-ASCII letter.
    return std::none_of(part.begin(), part.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '@' || c == '/' || c == '"' || c == '&' || c == '\'' ||
               c == '<' || c == '>';
    });
}

}  // namespace

std::string XmppAddress::bare() const { return local.empty() ? domain : local + "@" + domain; }

std::string XmppAddress::full() const { return resource.empty() ? bare() : bare() + "/" + resource; }

Result<XmppAddress> parseAddress(std::string_view text) {
    using Parsed = Result<XmppAddress>;
    XmppAddress address;
    // The resource may itself hold "@" and "/": the first "/" ends the bare part.
    const std::size_t slash = text.find('/');
    // Without a slash the position is npos, and substr() then takes the whole text.
    std::string_view bare = text.substr(0, slash);
    if (slash != std::string_view::npos) {
        address.resource = std::string(text.substr(slash + 1));
        if (address.resource.empty()) return Parsed::failure("the address ends in \"/\" without a resource");
        if (std::any_of(address.resource.begin(), address.resource.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            return Parsed::failure("the resource holds a control character");
    }
    // The first "@" ends the local part. "user@domain/a@b" gives "user", "domain" and "a@b", while
    // "a@b@c" leaves "b@c" as the domain, which acceptablePart() refuses below.
    if (const std::size_t at = bare.find('@'); at != std::string_view::npos) {
        address.local = std::string(bare.substr(0, at));
        if (address.local.empty()) return Parsed::failure("nothing before \"@\"");
        bare.remove_prefix(at + 1);
    }
    address.domain = std::string(bare);
    if (address.domain.empty()) return Parsed::failure("no domain");
    if (!acceptablePart(address.local) || !acceptablePart(address.domain))
        return Parsed::failure("a character that an address cannot hold");
    return Parsed::of(std::move(address));
}

std::string bareOf(std::string_view address) { return std::string(address.substr(0, address.find('/'))); }

bool sameAccount(std::string_view a, std::string_view b) { return folded(bareOf(a)) == folded(bareOf(b)); }

}  // namespace quib::xmpp
