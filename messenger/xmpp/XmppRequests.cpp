/*
 * Builds the iq requests and reads the answers as plain functions that keep no state. The readers
 * return "" or false when an element they look for is absent, so callers need no check of the
 * answer's shape first.
 */
#include "messenger/xmpp/XmppRequests.h"

#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppNamespaces.h"

namespace quib::xmpp {

std::string folded(std::string_view address) {
    std::string out = bareOf(address);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Sets no id: a caller that sends the stanza itself, as askNickname() does, has to add one.
XmlElement iq(std::string_view type, std::string_view to) {
    XmlElement element("iq");
    element.set("type", type);
    if (!to.empty()) element.set("to", to);
    return element;
}

XmlElement nicknameQuery(std::string_view owner) {
    XmlElement request = iq("get", owner);
    XmlElement& pubsub = request.add(XmlElement("pubsub"));
    pubsub.set("xmlns", ns::kPubsub);
    pubsub.add(XmlElement("items")).set("node", ns::kNick).set("max_items", "1");
    return request;
}

std::string condition(const XmlElement& stanza) {
    const XmlElement* error = stanza.child("error");
    if (error == nullptr) return {};
    // The text element shares the namespace of the condition but holds prose, so it is passed over
    // wherever it stands.
    for (const XmlElement& child : error->children)
        if (child.ns() == ns::kStanzas && child.name != "text") return child.name;
    return {};
}

std::string refusal(const XmlElement& answer) {
    const std::string named = condition(answer);
    return "the server answered with an error" + (named.empty() ? std::string() : " (" + named + ")");
}

std::string nicknameIn(const XmlElement& answer) {
    const XmlElement* pubsub = answer.child("pubsub", ns::kPubsub);
    const XmlElement* items = pubsub != nullptr ? pubsub->child("items") : nullptr;
    if (items == nullptr) return {};
    std::string found;
    for (const XmlElement& item : items->children) {
        if (item.name != "item") continue;
        // A later item replaces an earlier one, even with an empty nickname; an item without a
        // nick element changes nothing.
        if (const XmlElement* nick = item.child("nick", ns::kNick)) found = nick->text;
    }
    return found;
}

std::string localPart(std::string_view address) {
    // The resource goes first because it may itself contain an '@'. An address without a user part
    // comes back as its domain.
    const std::string bare = bareOf(address);
    const std::size_t at = bare.find('@');
    return at == std::string::npos ? bare : bare.substr(0, at);
}


bool offers(const XmlElement& discoInfo, std::string_view feature) {
    const XmlElement* query = discoInfo.child("query", ns::kDiscoInfo);
    // The type is checked too, since an error answer may repeat the query it refuses.
    if (query == nullptr || discoInfo.get("type") != "result") return false;
    for (const XmlElement& child : query->children)
        if (child.name == "feature" && child.get("var") == feature) return true;
    return false;
}

}  // namespace quib::xmpp
