/*
 * Searches attributes and children in order and edits them in place, so the first match wins and a
 * replaced attribute keeps its position.
 */
#include "messenger/xmpp/XmlElement.h"

namespace quib::xmpp {

// The pointer leads into the attributes vector and may dangle once another attribute is added.
const std::string* XmlElement::attribute(std::string_view key) const {
    for (const auto& [attributeName, value] : attributes)
        if (attributeName == key) return &value;
    return nullptr;
}

// An empty attribute and an absent one look alike here; attribute() tells them apart.
std::string_view XmlElement::get(std::string_view key) const {
    const std::string* value = attribute(key);
    return value != nullptr ? std::string_view(*value) : std::string_view();
}

XmlElement& XmlElement::set(std::string_view key, std::string_view value) {
    for (auto& [attributeName, old] : attributes) {
        if (attributeName == key) {
            old = value;
            return *this;
        }
    }
    attributes.emplace_back(key, value);
    return *this;
}

const XmlElement* XmlElement::child(std::string_view childName, std::string_view childNs) const {
    for (const XmlElement& element : children)
        if (element.name == childName && (childNs.empty() || element.ns() == childNs)) return &element;
    return nullptr;
}

// The reference holds until the next child is added to the same element, which may move them all.
XmlElement& XmlElement::add(XmlElement element) {
    children.push_back(std::move(element));
    return children.back();
}

XmlElement& XmlElement::addText(std::string childName, std::string childText) {
    XmlElement& element = add(XmlElement(std::move(childName)));
    element.text = std::move(childText);
    return element;
}

}  // namespace quib::xmpp
