// The console on Quib's own XMPP session: the user's account signed in with
// a resource of Quib's own, and what Quib does there told to the event sink
// once the server has taken it. The contacts are people at their own
// programs, so the console cannot write for them; there is no conversation
// window, so no greeting is typed.
#pragma once

#include <string>

#include "console/ConsoleBackend.h"
#include "messenger/xmpp/XmppMessenger.h"

namespace quib::console {

class XmppBackend final : public ConsoleBackend, private MessengerFactory {
public:
    explicit XmppBackend(xmpp::XmppAccount account) : xmpp_(std::move(account), "quib-console") {}

    MessengerFactory& factory() override { return *this; }
    WindowMessages& windows() override { return xmpp_.windows(); }
    // The sink must outlive the client that factory() creates, or be set to null before it goes.
    void setEventSink(EventSink* sink) override { sink_ = sink; }
    Outcome contactSends(const std::u16string& from, const std::u16string& text) override;

    xmpp::XmppMessenger& messenger() { return xmpp_; }

private:
    Result<std::shared_ptr<MessengerClient>> create() override;

    xmpp::XmppMessenger xmpp_;
    EventSink* sink_ = nullptr;
};

}  // namespace quib::console
