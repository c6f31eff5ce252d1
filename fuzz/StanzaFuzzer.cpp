// Drives what Quib's own XMPP session takes from the server with arbitrary
// bytes: libstrophe reads them as a stanza, which is converted to the
// session's element, read as a message and handed to the session itself,
// which answers it through a stand-in for the connection. Aborts when a
// promise breaks: a stanza is refused only when it nests deeper than the
// bound, what is taken goes out and comes back the same, and a message read
// as answerable has a sender with an address and a body.
#include <strophe.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "messenger/MessengerClient.h"
#include "messenger/ShownName.h"
#include "messenger/xmpp/IncomingMessage.h"
#include "messenger/xmpp/StropheStanza.h"
#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppClient.h"
#include "tests/fakes/FakeXmppConnection.h"

namespace {

using namespace quib;
using namespace quib::xmpp;

[[noreturn]] void violated(const char* promise, int line) {
    std::fprintf(stderr, "stanza fuzzer: broken promise at line %d: %s\n", line, promise);
    std::abort();
}

#define EXPECT_PROMISE(condition) \
    do {                           \
        if (!(condition)) violated(#condition, __LINE__); \
    } while (false)

constexpr const char* kOwn = "me@example.org/quib";

// How deep the library's stanza nests elements, the stanza itself the first; walked without recursion.
std::size_t depthOf(xmpp_stanza_t* stanza) {
    std::size_t deepest = 0;
    std::vector<std::pair<xmpp_stanza_t*, std::size_t>> open{{stanza, 1}};
    while (!open.empty()) {
        auto [at, depth] = open.back();
        open.pop_back();
        if (!xmpp_stanza_is_tag(at)) continue;
        deepest = std::max(deepest, depth);
        for (xmpp_stanza_t* child = xmpp_stanza_get_children(at); child != nullptr; child = xmpp_stanza_get_next(child))
            open.emplace_back(child, depth + 1);
    }
    return deepest;
}

bool same(const XmlElement& a, const XmlElement& b) {
    std::vector<std::pair<const XmlElement*, const XmlElement*>> open{{&a, &b}};
    while (!open.empty()) {
        auto [x, y] = open.back();
        open.pop_back();
        // libstrophe keeps attributes in a hash table: their order is its own.
        auto xs = x->attributes;
        auto ys = y->attributes;
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        if (x->name != y->name || xs != ys || x->text != y->text || x->children.size() != y->children.size())
            return false;
        for (std::size_t i = 0; i < x->children.size(); ++i) open.emplace_back(&x->children[i], &y->children[i]);
    }
    return true;
}

// Answers every message a rule would, through what Quib asks of a sender and a conversation.
class Answering final : public TextReceivedHandler {
public:
    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession, std::shared_ptr<MessengerUser> pSourceUser,
                               const std::u16string& /*bstrMsgHeader*/, const std::u16string* bstrMsgText,
                               bool* /*pfEnableDefault*/) override {
        EXPECT_PROMISE(bstrMsgText != nullptr && !bstrMsgText->empty());
        auto name = pSourceUser->userName();
        EXPECT_PROMISE(name.ok());
        const std::u16string shown = shownName(*pSourceUser, name.value());
        EXPECT_PROMISE(shown.size() >= name.value().size());
        EXPECT_PROMISE(!pSourceUser->address().empty());
        EXPECT_PROMISE(!pIMSession->conversationKey().empty());
        (void)pIMSession->sendText(u"", u"Hello " + name.value());
        ++answered;
        return Outcome::success();
    }
    int answered = 0;
};

xmpp_ctx_t* context() {
    static xmpp_ctx_t* const made = [] {
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string wire(reinterpret_cast<const char*>(data), size);
    if (wire.find('\0') != std::string::npos) return 0;  // libstrophe takes a C string
    xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context(), wire.c_str());
    if (stanza == nullptr) return 0;
    std::optional<XmlElement> element = fromStanza(stanza);
    const std::size_t depth = depthOf(stanza);
    xmpp_stanza_release(stanza);
    EXPECT_PROMISE(element.has_value() == (depth <= kDeepestStanza));
    if (!element) return 0;

    // What is taken goes out as it came and reads back the same.
    xmpp_stanza_t* made = toStanza(context(), *element);
    std::optional<XmlElement> back = fromStanza(made);
    xmpp_stanza_release(made);
    EXPECT_PROMISE(back.has_value() && same(*element, *back));

    const auto read = readMessage(*element, kOwn);
    if (const auto* answerable = std::get_if<Answerable>(&read)) {
        EXPECT_PROMISE(!answerable->body.empty());
        EXPECT_PROMISE(bareOf(answerable->from).find('@') != std::string::npos);
        EXPECT_PROMISE(answerable->type == "chat" || answerable->type == "normal");
    }

    // The session takes it as the server's, then answers what it may.
    fakes::FakeXmppConnection server;
    server.roster = {{"ann@example.org", "Ann"}};
    server.contactNicks = {{"bob@example.net", "Bobby"}};
    auto client = std::make_shared<XmppClient>(server, XmppAddress{"me", "example.org", "quib"},
                                               [](const std::string&) {});
    Answering handler;
    client->subscribe(&handler);
    EXPECT_PROMISE(client->start().ok());
    const std::size_t sentBefore = server.sentOf("message").size();
    server.deliver(*element);
    server.pump();
    client->tick();
    EXPECT_PROMISE(handler.answered <= 1);
    EXPECT_PROMISE(server.sentOf("message").size() == sentBefore + static_cast<std::size_t>(handler.answered));
    if (handler.answered == 1) EXPECT_PROMISE(std::holds_alternative<Answerable>(read));
    client->subscribe(nullptr);
    return 0;
}
