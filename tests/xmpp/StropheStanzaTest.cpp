// Stanzas between libstrophe and the session's elements: what goes out is
// escaped as XML wants, and what comes in keeps its namespaces, attributes
// and text, whatever prefixes the sender used.
#include <gtest/gtest.h>

#include <string>

#include "messenger/xmpp/StropheStanza.h"

namespace quib::xmpp {
namespace {

// Each test gets a libstrophe context of its own. text and parsed cover the two directions, so a
// test can send an element out and read its own output back.
class StropheStanzaTest : public ::testing::Test {
protected:
    StropheStanzaTest() {
        xmpp_initialize();
        // The library has to be initialised before a context is made. The two null arguments
        // choose the default memory functions and no logging.
        context = xmpp_ctx_new(nullptr, nullptr);
    }
    ~StropheStanzaTest() override { xmpp_ctx_free(context); }

    // The caller owns both the stanza and the text buffer. The text is copied into a string first,
    // then the buffer goes back to the context that allocated it and the stanza is released.
    std::string text(const XmlElement& element) {
        xmpp_stanza_t* stanza = toStanza(context, element);
        char* buffer = nullptr;
        std::size_t length = 0;
        EXPECT_EQ(xmpp_stanza_to_text(stanza, &buffer, &length), XMPP_EOK);
        std::string out(buffer, length);
        xmpp_free(context, buffer);
        xmpp_stanza_release(stanza);
        return out;
    }

    // The stanza is released before the element is returned, so the element must hold its own
    // copies of names, attributes and text.
    XmlElement parsed(const char* wire) {
        xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context, wire);
        EXPECT_NE(stanza, nullptr);
        XmlElement element = fromStanza(stanza);
        xmpp_stanza_release(stanza);
        return element;
    }

    xmpp_ctx_t* context = nullptr;
};

// The address carries both kinds of quote, so whichever one the writer puts round the attribute,
// the other test of it is the reading back: an unescaped quote would end the value early.
TEST_F(StropheStanzaTest, WhatGoesOutIsEscaped) {
    XmlElement message("message");
    message.set("to", "ann@example.org/a'b\"c").set("type", "chat");
    message.addText("body", "I Love You Too :> & <3");
    const std::string wire = text(message);
    // Traced by character: ">" becomes "&gt;", "&" becomes "&amp;" and "<" becomes "&lt;", while
    // the rest of the text is left as it was.
    EXPECT_NE(wire.find("I Love You Too :&gt; &amp; &lt;3"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("<3"), std::string::npos) << wire;
    // And it reads back as it was.
    const XmlElement back = parsed(wire.c_str());
    EXPECT_EQ(back.child("body")->text, "I Love You Too :> & <3");
    EXPECT_EQ(back.get("to"), "ann@example.org/a'b\"c");
}

TEST_F(StropheStanzaTest, WhatComesInKeepsNamespacesAttributesAndText) {
    const XmlElement message = parsed(
        "<message xmlns='jabber:client' from='ann@example.org/x' type='chat'>"
        "<body>one &amp; two</body>"
        "<d:delay xmlns:d='urn:xmpp:delay' stamp='2024-01-01T00:00:00Z'/>"
        "<html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'>"
        "<p>one <b>&amp;</b> two</p></body></html></message>");
    EXPECT_EQ(message.name, "message");
    EXPECT_EQ(message.get("from"), "ann@example.org/x");
    ASSERT_NE(message.child("body"), nullptr);
    // The XHTML part has a body too, but it lies inside html. Looking among the message's direct
    // children finds the plain one.
    EXPECT_EQ(message.child("body")->text, "one & two");
    // The lookup uses the local name "delay" and the namespace the prefix d is bound to, so the
    // prefix plays no part in it.
    ASSERT_NE(message.child("delay", "urn:xmpp:delay"), nullptr) << "a prefixed namespace is still its namespace";
    EXPECT_EQ(message.child("delay", "urn:xmpp:delay")->get("stamp"), "2024-01-01T00:00:00Z");
    EXPECT_NE(message.child("html", "http://jabber.org/protocol/xhtml-im"), nullptr);
}

}  // namespace
}  // namespace quib::xmpp
