// Stanzas between libstrophe and the session's elements: what goes out is
// escaped as XML wants, and what comes in keeps its namespaces, attributes
// and text, whatever prefixes the sender used.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "messenger/xmpp/StropheStanza.h"

namespace quib::xmpp {
namespace {

// A message whose body is followed by elements nested that deep, the message itself the first.
std::string nested(std::size_t depth) {
    std::string wire = "<message xmlns='jabber:client' from='x@evil.test/r'><body>hi</body>";
    std::string closing = "</message>";
    // The message counts as level 1, so a depth of 3 adds two elements and ends in
    // </a></a></message>.
    for (std::size_t level = 1; level < depth; ++level) {
        wire += "<a>";
        closing.insert(0, "</a>");
    }
    return wire + closing;
}

class StropheStanzaTest : public ::testing::Test {
protected:
    StropheStanzaTest() {
        xmpp_initialize();
        // Null for memory and log selects libstrophe's own allocator and no logging.
        context = xmpp_ctx_new(nullptr, nullptr);
    }
    ~StropheStanzaTest() override { xmpp_ctx_free(context); }

    std::string text(const XmlElement& element) {
        xmpp_stanza_t* stanza = toStanza(context, element);
        char* buffer = nullptr;
        std::size_t length = 0;
        EXPECT_EQ(xmpp_stanza_to_text(stanza, &buffer, &length), XMPP_EOK);
        // The text is copied out first, because the buffer belongs to libstrophe and has to go
        // back through xmpp_free with the same context.
        std::string out(buffer, length);
        xmpp_free(context, buffer);
        xmpp_stanza_release(stanza);
        return out;
    }

    XmlElement parsed(const char* wire) {
        xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context, wire);
        EXPECT_NE(stanza, nullptr);
        // The element is used after the stanza is released, so it must hold its own copies and
        // point to nothing inside it.
        std::optional<XmlElement> element = fromStanza(stanza);
        xmpp_stanza_release(stanza);
        EXPECT_TRUE(element.has_value());
        // A refused stanza yields an empty element, so the test fails on its checks and does not
        // read an absent value.
        return element.value_or(XmlElement());
    }

    xmpp_ctx_t* context = nullptr;
};

TEST_F(StropheStanzaTest, WhatGoesOutIsEscaped) {
    XmlElement message("message");
    // The address holds both kinds of quote, so one of them clashes with whichever quote encloses
    // the attribute. The read back below is what checks it.
    message.set("to", "ann@example.org/a'b\"c").set("type", "chat");
    message.addText("body", "I Love You Too :> & <3");
    const std::string wire = text(message);
    EXPECT_NE(wire.find("I Love You Too :&gt; &amp; &lt;3"), std::string::npos) << wire;
    // The escaped form &lt;3 does not contain this text, so a match would mean a raw bracket went
    // out.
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
    // The xhtml part has a body of its own one level down, and the lookup must give the message's
    // direct child.
    EXPECT_EQ(message.child("body")->text, "one & two");
    // The element is asked for by its local name and namespace, without the prefix d that the wire
    // used.
    ASSERT_NE(message.child("delay", "urn:xmpp:delay"), nullptr) << "a prefixed namespace is still its namespace";
    EXPECT_EQ(message.child("delay", "urn:xmpp:delay")->get("stamp"), "2024-01-01T00:00:00Z");
    EXPECT_NE(message.child("html", "http://jabber.org/protocol/xhtml-im"), nullptr);
}

TEST_F(StropheStanzaTest, AStanzaIsTakenDownToTheBoundAndRefusedBeyondItWithoutRunningOutOfStack) {
    struct Case {
        std::size_t depth;
        bool taken;
    };
    // Far deeper than the stack holds for a conversion by recursion, and still less than libstrophe's own.
    const Case cases[] = {{kDeepestStanza - 1, true}, {kDeepestStanza, true}, {kDeepestStanza + 1, false},
                          {60000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string wire = nested(c.depth);
        xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context, wire.c_str());
        // The parser itself takes even the deepest case. The refusal is fromStanza's, shown by an
        // empty optional.
        ASSERT_NE(stanza, nullptr);
        const std::optional<XmlElement> element = fromStanza(stanza);
        // Released before the assertion, which would leave the function and leak the stanza on
        // failure.
        xmpp_stanza_release(stanza);
        ASSERT_EQ(element.has_value(), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(element->child("body")->text, "hi");
        // Starts at 1 for the message, as nested() counts, and each step down adds one.
        std::size_t depth = 1;
        for (const XmlElement* at = element->child("a"); at != nullptr; at = at->child("a")) ++depth;
        EXPECT_EQ(depth, c.depth);
        // And it goes out again as deep as it came.
        const std::string out = text(*element);
        std::size_t opened = 0;
        // Closing tags begin with </ and do not match, while an empty innermost element written as
        // <a/> still does. The message is not counted here, hence one less than the depth.
        for (std::size_t at = out.find("<a"); at != std::string::npos; at = out.find("<a", at + 1)) ++opened;
        EXPECT_EQ(opened, c.depth - 1);
    }
}

}  // namespace
}  // namespace quib::xmpp
