/*
 * Connects the Purple messenger to the console's event sink. The constructor registers this object
 * for window events and client events, and the handlers read sink_ at each event, so whatever
 * comes while it is null is dropped. Notices and the loss of the client go to standard error
 * whether or not there is a sink.
 */
#include "console/PurpleBackend.h"

#include <iostream>
#include <utility>

#include "console/ReportedClient.h"

namespace quib::console {

namespace {

void toStandardError(const std::string& text) { std::cerr << "quib-console: " << text << '\n'; }

}  // namespace

PurpleBackend::PurpleBackend() {
    purple_.windows().setObserver(this);
    PurpleClientEvents events;
    events.notice = toStandardError;
    events.nicknameSet = [this](const std::u16string& nickname) {
        if (sink_ != nullptr) sink_->nickname(nickname);
    };
    events.statusSet = [this](StatusCode code) {
        if (sink_ != nullptr) sink_->status(code);
    };
    events.lost = [this](const std::string& why) {
        toStandardError(why);
        // onLost() may have been given an empty function, and calling one would throw.
        if (lost_) lost_();
    };
    purple_.setEvents(std::move(events));
}

// The body runs before the members are destroyed, so purple_ still exists here and lets go of its
// pointer to this object first.
PurpleBackend::~PurpleBackend() { purple_.windows().setObserver(nullptr); }

// ByTheClient matters because the constructor's nicknameSet and statusSet handlers already tell of
// these changes; with WhenTaken they could be told twice.
Result<std::shared_ptr<MessengerClient>> PurpleBackend::create() {
    auto client = purple_.create();
    if (!client) return client;
    // The client tells what it set, when it has set it.
    return Result<std::shared_ptr<MessengerClient>>::of(
        reportedClient(std::move(client).value(), sink_, ChangesTold::ByTheClient));
}

Outcome PurpleBackend::contactSends(const std::u16string& /*from*/, const std::u16string& /*text*/) {
    return Outcome::failure("on Pidgin/Finch the contacts write from their own programs");
}

void PurpleBackend::typed(const std::u16string& conversation, const std::u16string& text) {
    if (sink_ != nullptr) sink_->typed(conversation, text);
}

void PurpleBackend::said(const std::u16string& conversation, const std::u16string& text) {
    if (sink_ != nullptr) sink_->said(conversation, text);
}

}  // namespace quib::console
