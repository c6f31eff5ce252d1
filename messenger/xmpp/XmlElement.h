// One XML element of an XMPP stream, as the session logic reads and writes
// stanzas: a name, its attributes in order, child elements and the text it
// holds (its text nodes joined). Texts are UTF-8, as on the wire. The
// connection turns these into its library's stanzas and back, so the logic
// never sees the library.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quib::xmpp {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    std::string text;

    XmlElement() = default;
    explicit XmlElement(std::string elementName) : name(std::move(elementName)) {}

    // The attribute's value, or null when it is not there.
    const std::string* attribute(std::string_view key) const;
    // The value, or "" when the attribute is not there.
    std::string_view get(std::string_view key) const;
    // Adds or replaces the attribute; returns the element, for building.
    XmlElement& set(std::string_view key, std::string_view value);
    // The xmlns attribute.
    std::string_view ns() const { return get("xmlns"); }

    // The first child of that name (and namespace, when one is given), or null.
    const XmlElement* child(std::string_view childName, std::string_view childNs = {}) const;
    // Appends the child and gives it back, for building further.
    XmlElement& add(XmlElement element);
    // Appends a child that holds only the text.
    XmlElement& addText(std::string childName, std::string childText);
};

}  // namespace quib::xmpp
