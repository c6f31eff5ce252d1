// libstrophe, opened the first time the program signs in to XMPP rather than
// when it starts. Linked in, it and the TLS libraries it needs were loaded,
// relocated and bound at every start of quib and quib-console, on whichever
// messenger they ran: about a tenth of quib's start-up, for a session most runs
// never open. The functions Quib calls are reached through a table that is
// filled when the library is opened; their names and types are libstrophe's.
#pragma once

#include <strophe.h>

#include "common/Outcome.h"

namespace quib::xmpp {

#define QUIB_STROPHE_FUNCTIONS(X)                                                                                 \
    X(xmpp_initialize)                                                                                            \
    X(xmpp_ctx_new) X(xmpp_ctx_free) X(xmpp_run_once)                                                            \
    X(xmpp_conn_new) X(xmpp_conn_release) X(xmpp_conn_set_flags) X(xmpp_conn_set_jid) X(xmpp_conn_set_pass)     \
    X(xmpp_conn_set_cafile) X(xmpp_conn_set_certfail_handler) X(xmpp_conn_set_sockopt_callback)                   \
    X(xmpp_conn_send_queue_len) X(xmpp_conn_get_bound_jid) X(xmpp_conn_is_connecting) X(xmpp_conn_is_secured) X(xmpp_connect_client)      \
    X(xmpp_disconnect) X(xmpp_handler_add) X(xmpp_send) X(xmpp_sockopt_cb_keepalive) X(xmpp_tlscert_get_conn)    \
    X(xmpp_stanza_new) X(xmpp_stanza_release) X(xmpp_stanza_set_name) X(xmpp_stanza_set_attribute)               \
    X(xmpp_stanza_set_text_with_size) X(xmpp_stanza_add_child_ex) X(xmpp_stanza_get_name)                         \
    X(xmpp_stanza_get_attribute_count) X(xmpp_stanza_get_attributes) X(xmpp_stanza_get_ns)                        \
    X(xmpp_stanza_get_children) X(xmpp_stanza_get_next) X(xmpp_stanza_is_text) X(xmpp_stanza_is_tag)             \
    X(xmpp_stanza_get_text_ptr) X(xmpp_stanza_get_from)

struct StropheCalls {
#define QUIB_STROPHE_MEMBER(name) decltype(&::name) name = nullptr;
    QUIB_STROPHE_FUNCTIONS(QUIB_STROPHE_MEMBER)
#undef QUIB_STROPHE_MEMBER
};

// Opens libstrophe and finds every function of the table, once; the failure
// says what is missing. What the program does first with XMPP.
Outcome openStrophe();

// The table; opened here if it was not yet, and the program ends with the
// reason where it cannot be (a caller that may fail asks openStrophe first).
const StropheCalls& strophe();

}  // namespace quib::xmpp
