#include "messenger/purple/PurpleSession.h"

#include <utility>

#include "messenger/purple/PurpleText.h"

namespace quib {

PurpleSession::PurpleSession(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo,
                             RunId account, PurpleContact contact, RunId conversation, std::u16string key,
                             bool linesApart)
    : service_(std::move(service)),
      memo_(std::move(memo)),
      account_(account),
      contact_(std::move(contact)),
      conversation_(conversation),
      key_(std::move(key)),
      linesApart_(linesApart) {}

Result<PurpleId> PurpleSession::conversation(PurpleId account) {
    if (conversation_.value != 0) return service_->now(conversation_);
    auto found = service_->PurpleFindConversationWithAccount(kPurpleConvIm, contact_.sender, account);
    if (!found) return found;
    if (found.value() == 0) {
        found = service_->PurpleConversationNew(kPurpleConvIm, account, contact_.sender);
        if (!found) return found;
        if (found.value() == 0) return Result<PurpleId>::failure("Pidgin/Finch has no conversation with the contact");
    }
    conversation_ = service_->keep(found.value());
    return found;
}

Outcome PurpleSession::sendText(const std::u16string& /*header*/, const std::u16string& text) {
    auto account = service_->now(account_);
    if (!account) return account.outcome();
    // An empty line would go out as an empty message of its own where lines are sent apart.
    const std::u16string plain = linesApart_ ? withoutEmptyLines(text) : text;
    // The client would send nothing for an empty text, and it rejects an empty one over D-Bus.
    if (plain.empty()) return Outcome::success();
    auto conv = conversation(account.value());
    if (!conv) return conv.outcome();
    auto im = memo_->imOf(conv.value());
    if (!im) return im.outcome();
    if (im.value() == 0) return Outcome::failure("the conversation is not an instant-message conversation");
    return service_->PurpleConvImSend(im.value(), purpleHtmlFromPlain(plain));
}

PurpleUser::PurpleUser(std::shared_ptr<PurpleService> service, std::shared_ptr<PurpleRunMemo> memo, RunId account,
                       PurpleContact contact)
    : service_(std::move(service)), memo_(std::move(memo)), account_(account), contact_(std::move(contact)) {}

Result<std::u16string> PurpleUser::userName() {
    auto account = service_->now(account_);
    if (!account) return Result<std::u16string>::failure(account.error());
    if (known_) return Result<std::u16string>::of(*known_);
    // In a room the occupant is known by its nick there, the room's address being everyone's.
    auto name = contact_.roomOccupant ? Result<std::u16string>::of(resourceOf(contact_.sender))
                                      : askName(account.value());
    if (name) known_ = name.value();
    return name;
}

Result<std::u16string> PurpleUser::askName(PurpleId account) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto buddy = memo_->buddyOf(account, contact_.sender);
        if (!buddy) return Result<std::u16string>::failure(buddy.error());
        if (buddy.value() == 0) break;
        auto alias = memo_->aliasOf(buddy.value());
        if (alias) {
            if (!alias.value().empty()) return alias;
            break;
        }
        // A buddy kept from an earlier message may have left the roster since: looked up once more.
        if (!service_->answering()) return alias;
        memo_->forgetBuddy(account, contact_.sender);
    }
    return Result<std::u16string>::of(contact_.address);
}

}  // namespace quib
