#include "console/PurpleBackend.h"

#include <utility>

#include "console/ReportedClient.h"

namespace quib::console {

PurpleBackend::PurpleBackend() { purple_.windows().setObserver(this); }

PurpleBackend::~PurpleBackend() { purple_.windows().setObserver(nullptr); }

Result<std::shared_ptr<MessengerClient>> PurpleBackend::create() {
    auto client = purple_.create();
    if (!client) return client;
    return Result<std::shared_ptr<MessengerClient>>::of(reportedClient(std::move(client).value(), sink_));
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
