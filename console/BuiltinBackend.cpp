/*
 * Runs a local messenger set up from the settings and passes what it reports on to the console's
 * event sink. The backend registers itself as the messenger's observer, and each callback is
 * forwarded unchanged, or dropped while no sink is set.
 */
#include "console/BuiltinBackend.h"

namespace quib::console {

BuiltinBackend::BuiltinBackend(const BuiltinSettings& settings)
    : messenger_(std::make_shared<local::LocalMessenger>(settings.nickname)), factory_(messenger_) {
    messenger_->addContact(settings.contact);
    if (settings.conversationOpen) (void)messenger_->openConversation(settings.contact);
    // Failures are switched on after the contact and its window are set up, so they cannot upset
    // that setup.
    for (const local::Operation operation : settings.failing) messenger_->setFailing(operation, true);
    messenger_->addObserver(this);
}

// The messenger is shared and may outlive this object, so it must not keep a pointer to it.
BuiltinBackend::~BuiltinBackend() { messenger_->removeObserver(this); }

Outcome BuiltinBackend::contactSends(const std::u16string& from, const std::u16string& text) {
    // Done on every call, for known contacts too.
    messenger_->addContact(from);
    return messenger_->contactSends(from, text);
}

void BuiltinBackend::nicknameSet(const std::u16string& nickname) {
    if (sink_ != nullptr) sink_->nickname(nickname);
}

void BuiltinBackend::statusSet(StatusCode code) {
    if (sink_ != nullptr) sink_->status(code);
}

void BuiltinBackend::typed(const std::u16string& contact, const std::u16string& text) {
    if (sink_ != nullptr) sink_->typed(contact, text);
}

void BuiltinBackend::said(const std::u16string& contact, const std::u16string& text) {
    if (sink_ != nullptr) sink_->said(contact, text);
}

void BuiltinBackend::replySent(const std::u16string& contact, const std::u16string& header,
                               const std::u16string& text) {
    if (sink_ != nullptr) sink_->sent(contact, header, text);
}

void BuiltinBackend::contactSaid(const std::u16string& contact, const std::u16string& text) {
    if (sink_ != nullptr) sink_->contactSaid(contact, text);
}

}  // namespace quib::console
