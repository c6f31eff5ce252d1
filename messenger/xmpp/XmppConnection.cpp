/*
 * Turns the reason a connection ended into words for people and into the decision to try again;
 * neither switch has a default, so a compiler that warns of unhandled enumerators points at both
 * when XmppLoss grows.
 */
#include "messenger/xmpp/XmppConnection.h"

namespace quib::xmpp {

std::string describe(const XmppEnded& ended) {
    std::string said;
    switch (ended.loss) {
        case XmppLoss::Network: said = "the connection to the server failed"; break;
        case XmppLoss::UntrustedCertificate: said = "the server's certificate is not trusted"; break;
        case XmppLoss::NoTls: said = "the server offers no TLS, and Quib never signs in without it"; break;
        case XmppLoss::NotAuthorized: said = "the server refused the password"; break;
        case XmppLoss::Conflict: said = "another session signed in with Quib's resource and took it over"; break;
        case XmppLoss::ServerShutdown: said = "the server is shutting down"; break;
        case XmppLoss::StreamError: said = "the server ended the stream with an error"; break;
        case XmppLoss::Closed: said = "Quib closed the connection"; break;
    }
    // ServerShutdown with the detail "restart" reads "the server is shutting down (restart)"; an
    // empty detail adds no brackets.
    if (!ended.detail.empty()) said += " (" + ended.detail + ")";
    return said;
}

bool worthRetrying(XmppLoss loss) {
    switch (loss) {
        case XmppLoss::Network:
        case XmppLoss::ServerShutdown: return true;
        case XmppLoss::StreamError:
        case XmppLoss::UntrustedCertificate:
        case XmppLoss::NoTls:
        case XmppLoss::NotAuthorized:
        case XmppLoss::Conflict:
        case XmppLoss::Closed: return false;
    }
    // Reached only by a value that is none of the enumerators, which then counts as not worth
    // another try.
    return false;
}

}  // namespace quib::xmpp
