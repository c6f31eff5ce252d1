/*
 * Converts element trees to libstrophe stanzas and back, each function calling itself for the
 * child elements. An element keeps its text in one string, so the place of text between children
 * is not kept: toStanza() writes the text first, then the children.
 */
#include "messenger/xmpp/StropheStanza.h"

#include <vector>

#include "messenger/xmpp/StropheLibrary.h"

namespace quib::xmpp {

xmpp_stanza_t* toStanza(xmpp_ctx_t* context, const XmlElement& element) {
    xmpp_stanza_t* stanza = strophe().xmpp_stanza_new(context);
    strophe().xmpp_stanza_set_name(stanza, element.name.c_str());
    for (const auto& [key, value] : element.attributes) strophe().xmpp_stanza_set_attribute(stanza, key.c_str(), value.c_str());
    if (!element.text.empty()) {
        xmpp_stanza_t* text = strophe().xmpp_stanza_new(context);
        strophe().xmpp_stanza_set_text_with_size(text, element.text.data(), element.text.size());
        // With 0 the parent takes over the caller's reference instead of adding one, so the text
        // and the children below are freed with the parent and must not be released here.
        strophe().xmpp_stanza_add_child_ex(stanza, text, 0);
    }
    for (const XmlElement& child : element.children) strophe().xmpp_stanza_add_child_ex(stanza, toStanza(context, child), 0);
    return stanza;
}

XmlElement fromStanza(xmpp_stanza_t* stanza) {
    XmlElement element;
    if (const char* name = strophe().xmpp_stanza_get_name(stanza)) element.name = name;
    const int count = strophe().xmpp_stanza_get_attribute_count(stanza);
    if (count > 0) {
        // Names and values alternate in the array, so 3 attributes need 6 slots.
        std::vector<const char*> pairs(static_cast<std::size_t>(count) * 2);
        const int filled = strophe().xmpp_stanza_get_attributes(stanza, pairs.data(), count * 2);
        for (int i = 0; i + 1 < filled; i += 2)
            element.attributes.emplace_back(pairs[static_cast<std::size_t>(i)],
                                            pairs[static_cast<std::size_t>(i) + 1]);
    }
    // XmlElement::child() compares namespaces through the xmlns attribute, so the namespace has to
    // stand among the attributes.
    if (element.attribute("xmlns") == nullptr)
        if (const char* ns = strophe().xmpp_stanza_get_ns(stanza)) element.set("xmlns", ns);
    for (xmpp_stanza_t* child = strophe().xmpp_stanza_get_children(stanza); child != nullptr;
         child = strophe().xmpp_stanza_get_next(child)) {
        if (strophe().xmpp_stanza_is_text(child)) {
            if (const char* text = strophe().xmpp_stanza_get_text_ptr(child)) element.text += text;
        } else if (strophe().xmpp_stanza_is_tag(child)) {
            element.children.push_back(fromStanza(child));
        }
    }
    return element;
}

}  // namespace quib::xmpp
