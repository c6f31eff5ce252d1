#include "messenger/purple/PurpleClient.h"

#include <utility>

#include "common/Utf.h"
#include "messenger/purple/PurpleText.h"

namespace quib {

namespace {

constexpr const char* kRestarted = "Pidgin/Finch has restarted since this conversation began";

}  // namespace

Result<PurpleId> firstConnectedAccount(PurpleService& service) {
    auto accounts = service.PurpleAccountsGetAllActive();
    if (!accounts) return Result<PurpleId>::failure(accounts.error());
    for (const PurpleId account : accounts.value()) {
        auto connected = service.PurpleAccountIsConnected(account);
        if (!connected) return Result<PurpleId>::failure(connected.error());
        if (connected.value()) return Result<PurpleId>::of(account);
    }
    return Result<PurpleId>::failure("Pidgin/Finch has no account signed in");
}

PurpleSession::PurpleSession(std::shared_ptr<PurpleService> service, PurpleId account, std::u16string contact,
                             PurpleId conversation)
    : service_(std::move(service)),
      run_(service_->run()),
      account_(account),
      contact_(std::move(contact)),
      conversation_(conversation) {}

Result<PurpleId> PurpleSession::conversation() {
    if (conversation_ != 0) return Result<PurpleId>::of(conversation_);
    auto found = service_->PurpleFindConversationWithAccount(kPurpleConvIm, contact_, account_);
    if (!found) return found;
    if (found.value() == 0) {
        found = service_->PurpleConversationNew(kPurpleConvIm, account_, contact_);
        if (!found) return found;
        if (found.value() == 0) return Result<PurpleId>::failure("Pidgin/Finch has no conversation with the contact");
    }
    conversation_ = found.value();
    return found;
}

Outcome PurpleSession::sendText(const std::u16string& /*header*/, const std::u16string& text) {
    if (service_->run() != run_) return Outcome::failure(kRestarted);
    // The client would send nothing for an empty text, and it rejects an empty one over D-Bus.
    if (text.empty()) return Outcome::success();
    auto conv = conversation();
    if (!conv) return conv.outcome();
    auto im = service_->PurpleConvIm(conv.value());
    if (!im) return im.outcome();
    if (im.value() == 0) return Outcome::failure("the conversation is not an instant-message conversation");
    return service_->PurpleConvImSend(im.value(), purpleHtmlFromPlain(text));
}

PurpleUser::PurpleUser(std::shared_ptr<PurpleService> service, PurpleId account, std::u16string name)
    : service_(std::move(service)), run_(service_->run()), account_(account), name_(std::move(name)) {}

Result<std::u16string> PurpleUser::userName() {
    if (service_->run() != run_) return Result<std::u16string>::failure(kRestarted);
    auto buddy = service_->PurpleFindBuddy(account_, name_);
    if (!buddy) return Result<std::u16string>::failure(buddy.error());
    if (buddy.value() != 0) {
        auto alias = service_->PurpleBuddyGetAlias(buddy.value());
        if (!alias) return alias;
        if (!alias.value().empty()) return alias;
    }
    return Result<std::u16string>::of(bareAccountName(name_));
}

Result<std::shared_ptr<PurpleClient>> PurpleClient::attach(std::shared_ptr<PurpleService> service) {
    auto account = firstConnectedAccount(*service);
    if (!account) return Result<std::shared_ptr<PurpleClient>>::failure(account.error());
    return Result<std::shared_ptr<PurpleClient>>::of(
        std::shared_ptr<PurpleClient>(new PurpleClient(std::move(service), account.value())));
}

PurpleClient::PurpleClient(std::shared_ptr<PurpleService> service, PurpleId account)
    : service_(std::move(service)), accountRun_(service_->run()), account_(account) {
    service_->setListener(this);
}

PurpleClient::~PurpleClient() { service_->setListener(nullptr); }

Result<PurpleId> PurpleClient::account() {
    if (service_->run() != accountRun_) {
        auto found = firstConnectedAccount(*service_);
        if (!found) return found;
        account_ = found.value();
        accountRun_ = service_->run();
    }
    return Result<PurpleId>::of(account_);
}

Result<std::u16string> PurpleClient::localNickname() {
    auto account = this->account();
    if (!account) return Result<std::u16string>::failure(account.error());
    return service_->PurpleAccountGetNameForDisplay(account.value());
}

Outcome PurpleClient::setNickname(const std::u16string& nickname) {
    auto account = this->account();
    if (!account) return account.outcome();
    return service_->PurpleAccountSetAlias(account.value(), nickname);
}

Outcome PurpleClient::setStatus(StatusCode code) {
    std::u16string primitive;
    switch (code) {
        case StatusCode::Away: primitive = u"away"; break;
        case StatusCode::Online: primitive = u"available"; break;
    }
    if (primitive.empty()) return Outcome::failure("Pidgin/Finch has no status for this code");
    auto type = service_->PurplePrimitiveGetTypeFromId(primitive);
    if (!type) return type.outcome();
    if (type.value() == 0) return Outcome::failure("Pidgin/Finch does not know the status " + toUtf8(primitive));
    // A saved status without a title is the client's transient one, the kind its status selector makes.
    auto saved = service_->PurpleSavedstatusNew(u"", type.value());
    if (!saved) return saved.outcome();
    if (saved.value() == 0) return Outcome::failure("Pidgin/Finch made no saved status");
    return service_->PurpleSavedstatusActivate(saved.value());
}

void PurpleClient::ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                                 PurpleId conversation, std::uint32_t flags) {
    // The user's own words, typed on another device and echoed back by the
    // server, are no incoming text: answering them would answer the user.
    if (handler_ == nullptr || (flags & (kPurpleMessageSend | kPurpleMessageRemoteSend)) != 0) return;
    // The contact's text as typed: the client turns its own HTML back (entities, line breaks, markup).
    std::u16string text;
    if (!message.empty()) {
        auto plain = service_->PurpleMarkupStripHtml(message);
        if (!plain) return;
        text = std::move(plain).value();
    }
    auto session = std::make_shared<PurpleSession>(service_, account, sender, conversation);
    auto user = std::make_shared<PurpleUser>(service_, account, sender);
    bool enableDefault = true;
    (void)handler_->MSN_OnTextReceived(std::move(session), std::move(user), std::u16string(), &text, &enableDefault);
}

}  // namespace quib
