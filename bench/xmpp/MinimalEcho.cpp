// The least an XMPP client does to answer a message as Quib's own session
// does: libstrophe alone, signed in over verified TLS with a resource of its
// own at priority 127, and every chat message with a body answered with the
// same fixed text to the address it came from, from libstrophe's own loop.
// It prints "listening" once signed in.
//
//   bench_xmpp_echo JID PASSWORD-FILE HOST PORT CA-FILE REPLY
#include <strophe.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Echo {
    std::string reply;
};

int onMessage(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
    const auto* echo = static_cast<const Echo*>(userdata);
    const char* type = xmpp_stanza_get_type(stanza);
    const char* from = xmpp_stanza_get_from(stanza);
    if (type == nullptr || std::string(type) != "chat" || from == nullptr) return 1;
    if (xmpp_stanza_get_child_by_name(stanza, "body") == nullptr) return 1;
    xmpp_stanza_t* answer = xmpp_message_new(xmpp_conn_get_context(conn), "chat", from, nullptr);
    xmpp_message_set_body(answer, echo->reply.c_str());
    xmpp_send(conn, answer);
    xmpp_stanza_release(answer);
    return 1;
}

void onConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int /*error*/, xmpp_stream_error_t* /*stream*/,
                  void* /*userdata*/) {
    if (event != XMPP_CONN_CONNECT) {
        std::fputs("disconnected\n", stderr);
        std::exit(1);
    }
    xmpp_stanza_t* presence = xmpp_presence_new(xmpp_conn_get_context(conn));
    xmpp_stanza_t* priority = xmpp_stanza_new(xmpp_conn_get_context(conn));
    xmpp_stanza_set_name(priority, "priority");
    xmpp_stanza_t* text = xmpp_stanza_new(xmpp_conn_get_context(conn));
    xmpp_stanza_set_text(text, "127");
    xmpp_stanza_add_child_ex(priority, text, 0);
    xmpp_stanza_add_child_ex(presence, priority, 0);
    xmpp_send(conn, presence);
    xmpp_stanza_release(presence);
    std::puts("listening");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fputs("usage: bench_xmpp_echo JID PASSWORD-FILE HOST PORT CA-FILE REPLY\n", stderr);
        return 2;
    }
    std::string password;
    std::getline(std::ifstream(argv[2]), password);
    Echo echo{argv[6]};
    xmpp_initialize();
    xmpp_ctx_t* context = xmpp_ctx_new(nullptr, nullptr);
    xmpp_conn_t* conn = xmpp_conn_new(context);
    xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_MANDATORY_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    xmpp_conn_set_jid(conn, argv[1]);
    xmpp_conn_set_pass(conn, password.c_str());
    xmpp_conn_set_cafile(conn, argv[5]);
    xmpp_handler_add(conn, onMessage, nullptr, "message", nullptr, &echo);
    if (xmpp_connect_client(conn, argv[3], static_cast<unsigned short>(std::atoi(argv[4])), onConnection, nullptr) !=
        XMPP_EOK)
        return 1;
    xmpp_run(context);
    xmpp_conn_release(conn);
    xmpp_ctx_free(context);
    xmpp_shutdown();
    return 0;
}
