#include "messenger/purple/PurpleClient.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/Utf.h"
#include "messenger/purple/PurpleText.h"

namespace quib {

namespace {

constexpr const char* kRestarted = "Pidgin/Finch has restarted since this conversation began";

// A change whose call ran out of time was still handed to the client, which may carry it out once it
// answers again: the user must not take it for undone.
Outcome mayStillHappen(PurpleService& service, Outcome failed) {
    if (failed || service.answering()) return failed;
    return Outcome::failure("Pidgin/Finch did not answer in time and may still carry out part of the change (" +
                            failed.error() + ")");
}

// Names compared as the protocols compare them: letters of either case alike.
std::u16string folded(std::u16string name) {
    for (char16_t& c : name)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return name;
}

void toNoOne(const std::string&) {}

}  // namespace

PurpleSession::PurpleSession(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo,
                             PurpleId account, std::u16string contact, PurpleId conversation)
    : service_(std::move(service)),
      memo_(std::move(memo)),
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

std::u16string PurpleSession::conversationKey() const {
    const std::string account = std::to_string(account_);
    return std::u16string(account.begin(), account.end()) + u'/' + contact_;
}

Outcome PurpleSession::sendText(const std::u16string& /*header*/, const std::u16string& text) {
    if (service_->run() != run_) return Outcome::failure(kRestarted);
    // The client would send nothing for an empty text, and it rejects an empty one over D-Bus.
    if (text.empty()) return Outcome::success();
    auto conv = conversation();
    if (!conv) return conv.outcome();
    auto im = memo_->imOf(conv.value());
    if (!im) return im.outcome();
    if (im.value() == 0) return Outcome::failure("the conversation is not an instant-message conversation");
    return service_->PurpleConvImSend(im.value(), purpleHtmlFromPlain(text));
}

PurpleUser::PurpleUser(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo, PurpleId account,
                       std::u16string name)
    : service_(std::move(service)),
      memo_(std::move(memo)),
      run_(service_->run()),
      account_(account),
      name_(std::move(name)) {}

Result<std::u16string> PurpleUser::userName() {
    if (service_->run() != run_) return Result<std::u16string>::failure(kRestarted);
    if (known_) return Result<std::u16string>::of(*known_);
    auto name = askName();
    if (name) known_ = name.value();
    return name;
}

Result<std::u16string> PurpleUser::askName() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto buddy = memo_->buddyOf(account_, name_);
        if (!buddy) return Result<std::u16string>::failure(buddy.error());
        if (buddy.value() == 0) break;
        auto alias = service_->PurpleBuddyGetAlias(buddy.value());
        if (alias) {
            if (!alias.value().empty()) return alias;
            break;
        }
        // A buddy kept from an earlier message may have left the roster since: looked up once more.
        if (!service_->answering()) return alias;
        memo_->forgetBuddy(account_, name_);
    }
    return Result<std::u16string>::of(bareAccountName(name_));
}

Result<std::shared_ptr<PurpleClient>> PurpleClient::attach(std::shared_ptr<PurpleService> service, Notice notice) {
    using Attached = Result<std::shared_ptr<PurpleClient>>;
    auto accounts = service->PurpleAccountsGetAllActive();
    if (!accounts) return Attached::failure(accounts.error());
    if (accounts.value().empty()) return Attached::failure("Pidgin/Finch has no enabled account");
    const PurpleId first = accounts.value().front();
    auto protocol = service->PurpleAccountGetProtocolId(first);
    if (!protocol) return Attached::failure(protocol.error());
    auto username = service->PurpleAccountGetUsername(first);
    if (!username) return Attached::failure(username.error());
    if (!notice) notice = toNoOne;
    auto client = std::shared_ptr<PurpleClient>(new PurpleClient(
        std::move(service), first, Identity{std::move(protocol).value(), std::move(username).value()},
        std::move(notice)));
    client->learnOwnNames();
    return Attached::of(std::move(client));
}

PurpleClient::PurpleClient(std::shared_ptr<PurpleService> service, PurpleId account, Identity identity,
                           Notice notice)
    : service_(std::move(service)),
      memo_(std::make_shared<PurpleRunMemo>(service_)),
      identity_(std::move(identity)),
      accountRun_(service_->run()),
      account_(account),
      notice_(std::move(notice)) {
    service_->setListener(this);
}

PurpleClient::~PurpleClient() { service_->setListener(nullptr); }

Result<PurpleId> PurpleClient::account() {
    if (service_->run() != accountRun_) {
        auto found = service_->PurpleAccountsFind(identity_.username, identity_.protocol);
        if (!found) return found;
        if (found.value() == 0)
            return Result<PurpleId>::failure("Pidgin/Finch no longer has the account " + toUtf8(identity_.username));
        account_ = found.value();
        accountRun_ = service_->run();
    }
    return Result<PurpleId>::of(account_);
}

Result<std::u16string> PurpleClient::localNickname() {
    auto account = this->account();
    if (!account) return Result<std::u16string>::failure(account.error());
    auto alias = service_->PurpleAccountGetAlias(account.value());
    if (!alias) return alias;
    auto shown = service_->PurpleAccountGetNameForDisplay(account.value());
    if (!shown) return shown;
    if (alias.value().empty()) {
        unaliasedName_ = shown.value();
    } else {
        unaliasedName_.reset();
    }
    return shown;
}

Outcome PurpleClient::setNickname(const std::u16string& nickname) {
    auto account = this->account();
    if (!account) return account.outcome();
    const std::u16string alias = unaliasedName_ == nickname ? std::u16string() : nickname;
    Outcome set = service_->PurpleAccountSetAlias(account.value(), alias);
    if (!set) return mayStillHappen(*service_, std::move(set));
    aliasSet_ = alias;
    return set;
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
    Outcome activated = service_->PurpleSavedstatusActivate(saved.value());
    if (!activated) return mayStillHappen(*service_, std::move(activated));
    statusSet_ = code;
    return activated;
}

Result<bool> PurpleClient::isAway() {
    auto away = service_->PurplePrimitiveGetTypeFromId(u"away");
    if (!away) return Result<bool>::failure(away.error());
    auto current = service_->PurpleSavedstatusGetCurrent();
    if (!current) return Result<bool>::failure(current.error());
    auto type = service_->PurpleSavedstatusGetType(current.value());
    if (!type) return Result<bool>::failure(type.error());
    return Result<bool>::of(type.value() == away.value());
}

void PurpleClient::clientBack() {
    learnOwnNames();
    // Quib's marks hold from Away at start-up until Restore sets Available.
    if (statusSet_ != StatusCode::Away) return;
    auto account = this->account();
    if (!account) {
        notice_("Pidgin/Finch is back, but its account cannot be found: " + account.error());
        return;
    }
    if (aliasSet_) {
        auto alias = service_->PurpleAccountGetAlias(account.value());
        if (alias && alias.value() != *aliasSet_) {
            const Outcome set = service_->PurpleAccountSetAlias(account.value(), *aliasSet_);
            notice_(set ? "Pidgin/Finch came back without the nickname Quib set; it is set again"
                        : "Pidgin/Finch came back without the nickname Quib set, which could not be set again: " +
                              set.error());
        }
    }
    auto away = isAway();
    if (away && !away.value()) {
        const Outcome set = setStatus(StatusCode::Away);
        notice_(set ? "Pidgin/Finch came back without Away; it is set again"
                    : "Pidgin/Finch came back without Away, which could not be set again: " + set.error());
    }
}

void PurpleClient::learnOwnNames() {
    const std::uint64_t run = service_->run();
    std::vector<std::u16string> names{folded(bareAccountName(identity_.username))};
    auto accounts = service_->PurpleAccountsGetAllActive();
    if (!accounts) return;  // asked again with the next message
    for (const PurpleId account : accounts.value()) {
        auto username = service_->PurpleAccountGetUsername(account);
        if (!username) return;
        names.push_back(folded(bareAccountName(username.value())));
    }
    ownNames_ = std::move(names);
    ownNamesRun_ = run;
}

bool PurpleClient::fromTheUser(const std::u16string& sender) {
    if (ownNamesRun_ != service_->run()) learnOwnNames();
    const std::u16string name = folded(bareAccountName(sender));
    if (name == folded(bareAccountName(identity_.username))) return true;
    return std::find(ownNames_.begin(), ownNames_.end(), name) != ownNames_.end();
}

void PurpleClient::ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                                 PurpleId conversation, std::uint32_t flags) {
    // The user's own words, typed on another device, echoed back by the
    // server or written to the user's own address, are no incoming text:
    // answering them would answer the user, and then Quib's own echo.
    if (handler_ == nullptr || (flags & (kPurpleMessageSend | kPurpleMessageRemoteSend)) != 0) return;
    if (fromTheUser(sender)) return;
    // The contact's text as typed: the client turns its own HTML back (entities, line breaks, markup).
    // A text without tags or entities is already plain, and needs no call.
    std::u16string text = message;
    if (message.find_first_of(u"<&") != std::u16string::npos) {
        auto plain = service_->PurpleMarkupStripHtml(message);
        if (!plain) return;
        text = std::move(plain).value();
    }
    auto session = std::make_shared<PurpleSession>(service_, memo_, account, sender, conversation);
    auto user = std::make_shared<PurpleUser>(service_, memo_, account, sender);
    bool enableDefault = true;
    (void)handler_->MSN_OnTextReceived(std::move(session), std::move(user), std::u16string(), &text, &enableDefault);
}

}  // namespace quib
