/*
 * Copies XML trees in both directions between libstrophe's linked stanzas and XmlElement, a node
 * at a time. One helper for each direction copies a single node without its child elements, and
 * the two public functions supply the order of the walk, depth first, with a vector holding the
 * path from the root to the node in hand. Going out, a node is attached to its parent before its
 * own children are made; coming in, an element joins its parent only once it is complete.
 */
#include "messenger/xmpp/StropheStanza.h"

#include <utility>
#include <vector>

#include "messenger/xmpp/StropheLibrary.h"

namespace quib::xmpp {

namespace {

// The element's own parts: its name, attributes and namespace; children and text come later.
XmlElement shallowCopy(xmpp_stanza_t* stanza) {
    XmlElement element;
    if (const char* name = strophe().xmpp_stanza_get_name(stanza)) element.name = name;
    const int count = strophe().xmpp_stanza_get_attribute_count(stanza);
    if (count > 0) {
        // Names and values alternate, so 3 attributes need 6 slots.
        std::vector<const char*> pairs(static_cast<std::size_t>(count) * 2);
        const int filled = strophe().xmpp_stanza_get_attributes(stanza, pairs.data(), count * 2);
        for (int i = 0; i + 1 < filled; i += 2)
            element.attributes.emplace_back(pairs[static_cast<std::size_t>(i)],
                                            pairs[static_cast<std::size_t>(i) + 1]);
    }
    // A namespace already copied as an attribute is kept, so the element never gets a second
    // xmlns.
    if (element.attribute("xmlns") == nullptr)
        if (const char* ns = strophe().xmpp_stanza_get_ns(stanza)) element.set("xmlns", ns);
    return element;
}

xmpp_stanza_t* shallowStanza(xmpp_ctx_t* context, const XmlElement& element) {
    xmpp_stanza_t* stanza = strophe().xmpp_stanza_new(context);
    strophe().xmpp_stanza_set_name(stanza, element.name.c_str());
    for (const auto& [key, value] : element.attributes)
        strophe().xmpp_stanza_set_attribute(stanza, key.c_str(), value.c_str());
    // Text goes in ahead of the child elements: an element read from a<b/>c holds the text "ac"
    // and is written as ac<b/>.
    if (!element.text.empty()) {
        xmpp_stanza_t* text = strophe().xmpp_stanza_new(context);
        strophe().xmpp_stanza_set_text_with_size(text, element.text.data(), element.text.size());
        // The 0 means no clone: the parent takes over this reference, so the text is not released
        // here and goes when the root is released.
        strophe().xmpp_stanza_add_child_ex(stanza, text, 0);
    }
    return stanza;
}

}  // namespace

xmpp_stanza_t* toStanza(xmpp_ctx_t* context, const XmlElement& element) {
    struct Open {
        const XmlElement* element;
        xmpp_stanza_t* stanza;
        std::size_t next;  // the next child to make
    };
    xmpp_stanza_t* root = shallowStanza(context, element);
    std::vector<Open> path{{&element, root, 0}};
    while (!path.empty()) {
        Open& open = path.back();
        if (open.next == open.element->children.size()) {
            path.pop_back();
            continue;
        }
        // The index moves on before the push below, which may relocate the vector and leave open
        // dangling; child stays valid because it lives in the caller's tree.
        const XmlElement& child = open.element->children[open.next++];
        xmpp_stanza_t* made = shallowStanza(context, child);
        strophe().xmpp_stanza_add_child_ex(open.stanza, made, 0);
        path.push_back({&child, made, 0});
    }
    return root;
}

std::optional<XmlElement> fromStanza(xmpp_stanza_t* stanza) {
    // The elements under way from the stanza down, each with the next of its library children to read.
    struct Open {
        XmlElement element;
        xmpp_stanza_t* next;
    };
    std::vector<Open> path;
    path.push_back({shallowCopy(stanza), strophe().xmpp_stanza_get_children(stanza)});
    for (;;) {
        Open& open = path.back();
        xmpp_stanza_t* child = open.next;
        if (child == nullptr) {
            if (path.size() == 1) return std::move(path.back().element);
            // Moved out first, since pop_back destroys the entry open refers to.
            XmlElement done = std::move(open.element);
            path.pop_back();
            path.back().element.children.push_back(std::move(done));
            continue;
        }
        open.next = strophe().xmpp_stanza_get_next(child);
        if (strophe().xmpp_stanza_is_text(child)) {
            if (const char* text = strophe().xmpp_stanza_get_text_ptr(child)) open.element.text += text;
        } else if (strophe().xmpp_stanza_is_tag(child)) {
            // The path counts the stanza itself, so with 256 elements open a further child element
            // gives up the whole stanza, while text at that depth is still taken.
            if (path.size() == kDeepestStanza) return std::nullopt;
            path.push_back({shallowCopy(child), strophe().xmpp_stanza_get_children(child)});
        }
    }
}

}  // namespace quib::xmpp
