/*
 * Gives the console a client on the XMPP session, wrapped so that its events reach sink_.
 */
#include "console/XmppBackend.h"

#include "console/ReportedClient.h"

namespace quib::console {

Result<std::shared_ptr<MessengerClient>> XmppBackend::create() {
    auto client = xmpp_.create();
    if (!client) return client;
    // The default, WhenTaken, applies: the wrapper itself tells of nickname and status once they
    // are set.
    return Result<std::shared_ptr<MessengerClient>>::of(reportedClient(std::move(client).value(), sink_));
}

Outcome XmppBackend::contactSends(const std::u16string& /*from*/, const std::u16string& /*text*/) {
    return Outcome::failure("on XMPP the contacts write from their own programs");
}

}  // namespace quib::console
