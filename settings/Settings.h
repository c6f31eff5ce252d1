// What the user's settings file says, as read: whom Quib leaves alone, whom
// alone it answers, how often and when, and what it answers beside its rows. No file means every field as it
// stands here, and Quib answers every message as it always has.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quib {

// A span of the day in local time, in minutes since midnight: from start
// (inside) to end (outside). It runs past midnight when end comes before
// start; an end of 1440 is midnight at the end of the day.
struct QuietHours {
    int start = 0;
    int end = 0;

    bool contains(int minuteOfDay) const {
        return start < end ? minuteOfDay >= start && minuteOfDay < end : minuteOfDay >= start || minuteOfDay < end;
    }
    bool operator==(const QuietHours&) const = default;
};

// The account of Quib's own XMPP session, kept as written; read here so that
// one file holds all of the user's settings.
struct XmppAccountKeys {
    std::string jid;           // xmpp-jid
    std::string passwordFile;  // xmpp-password-file
    std::string server;        // xmpp-server
    std::string ca;            // xmpp-ca
    bool operator==(const XmppAccountKeys&) const = default;
};

// One of the user's own rows: the whole message text that fires it, as the
// built-in rows' triggers are matched, and the reply. The reply holds "{name}"
// where the contact's name goes, and line breaks as they are sent.
struct OwnReply {
    std::u16string trigger;
    std::u16string text;
    bool operator==(const OwnReply&) const = default;
};

// The shortest time between two away messages to one contact: with none, two
// assistants' away messages would answer each other for ever.
inline constexpr std::chrono::seconds kShortestAwayPeriod{60};

// The longest message either program takes, in UTF-8 bytes; no longer trigger could ever fire.
inline constexpr std::size_t kLongestMessageBytes = 1024 * 1024;

struct Settings {
    // Never answered; names as written, in the order given.
    std::vector<std::u16string> mute;
    // When given, nobody else is answered.
    std::optional<std::vector<std::u16string>> answerOnly;
    // A contact answered is not answered again before this has passed; 0 answers every message.
    std::chrono::seconds oncePer{0};
    // Nobody is answered inside them.
    std::optional<QuietHours> quietHours;
    // The user's own rows, in the order given; one replaces a built-in row of the same trigger.
    std::vector<OwnReply> replies;
    // Built-in rows' triggers that answer nothing.
    std::vector<std::u16string> noReply;
    // Sent to a message that no row answers, once per contact per awayOncePer.
    std::optional<std::u16string> awayMessage;
    std::chrono::seconds awayOncePer{3600};
    XmppAccountKeys xmpp;
    bool operator==(const Settings&) const = default;
};

}  // namespace quib
