/* The anchor of the round trip through Finch: what a user could load into the
 * client instead of running Quib beside it. A libpurple plugin, inside Finch's
 * own process, that answers the benchmark's message the way Quib does: a text
 * without markup is compared as it is (one with markup is stripped first), and
 * the same reply goes back into the message's conversation. No bus, no second
 * process: the least any answering program could cost.
 *
 * Built against Debian's libpurple headers; loaded by Finch from its user
 * plugin folder when its preferences list it. It answers only while its
 * preference kAnswering is on, which the benchmark switches over the bus, so
 * that it stays quiet while the other programs take their turns; the value is
 * kept at hand rather than asked for each message. The trigger and the reply
 * are the benchmark's: "hi", answered "Hello ". */
#define PURPLE_PLUGINS

#include <glib.h>
#include <string.h>

#include <conversation.h>
#include <plugin.h>
#include <prefs.h>
#include <signals.h>
#include <util.h>
#include <version.h>

static const char kTrigger[] = "hi";
static const char kReply[] = "Hello ";
static const char kPrefs[] = "/plugins/core/quib-bench-answering";
static const char kAnswering[] = "/plugins/core/quib-bench-answering/answering";

static gboolean answering = FALSE;

static void answering_changed(const char *name, PurplePrefType type, gconstpointer value, gpointer data) {
    (void)name;
    (void)type;
    (void)data;
    answering = GPOINTER_TO_INT(value) != 0;
}

static void received(PurpleAccount *account, char *sender, char *message, PurpleConversation *conv,
                     PurpleMessageFlags flags, gpointer data) {
    (void)data;
    if (!answering || (flags & (PURPLE_MESSAGE_SEND | PURPLE_MESSAGE_AUTO_RESP)) != 0) return;
    gboolean matched;
    if (strpbrk(message, "<&") != NULL) {
        char *plain = purple_markup_strip_html(message);
        matched = strcmp(plain, kTrigger) == 0;
        g_free(plain);
    } else {
        matched = strcmp(message, kTrigger) == 0;
    }
    if (!matched) return;
    if (conv == NULL) conv = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, sender, account);
    if (conv == NULL) conv = purple_conversation_new(PURPLE_CONV_TYPE_IM, account, sender);
    if (conv != NULL && purple_conversation_get_type(conv) == PURPLE_CONV_TYPE_IM)
        purple_conv_im_send(PURPLE_CONV_IM(conv), kReply);
}

static gboolean plugin_load(PurplePlugin *plugin) {
    purple_prefs_add_none(kPrefs);
    purple_prefs_add_bool(kAnswering, FALSE);
    answering = purple_prefs_get_bool(kAnswering);
    purple_prefs_connect_callback(plugin, kAnswering, answering_changed, NULL);
    purple_signal_connect(purple_conversations_get_handle(), "received-im-msg", plugin, PURPLE_CALLBACK(received),
                          NULL);
    return TRUE;
}

static PurplePluginInfo info = {
    PURPLE_PLUGIN_MAGIC,
    PURPLE_MAJOR_VERSION,
    PURPLE_MINOR_VERSION,
    PURPLE_PLUGIN_STANDARD,
    NULL,
    0,
    NULL,
    PURPLE_PRIORITY_DEFAULT,
    "core-quib-bench-answering",
    "Quib benchmark: answering plugin",
    "1.0",
    "Answers \"hi\" with \"Hello \" inside the client.",
    "The floor of Quib's round trip through the client: the same answer given from inside its process.",
    "Quib",
    NULL,
    plugin_load,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
};

static void init_plugin(PurplePlugin *plugin) { (void)plugin; }

PURPLE_INIT_PLUGIN(quib_bench_answering, init_plugin, info)
