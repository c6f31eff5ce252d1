/*
 * Answers questions about the client's objects from maps, calling the client only on a miss. A
 * successful answer is stamped with the current run by keep(), and kept() checks that stamp on the
 * next lookup. Failures are passed to the caller and never stored, so the next request asks again.
 * conversation() builds on isRoomOccupant(), and the alias map is keyed by the ids that buddyOf()
 * returns.
 */
#include "messenger/purple/PurpleRunMemo.h"

#include "messenger/purple/PurpleText.h"

namespace quib {

template <class Key, class T>
std::optional<T> PurpleRunMemo::kept(std::map<Key, InRun<T>>& values, const Key& key) {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    if (auto value = service_->now(found->second)) return value.value();
    values.erase(found);
    return std::nullopt;
}

Result<PurpleId> PurpleRunMemo::imOf(PurpleId conversation) {
    if (const auto known = kept(ims_, conversation)) return Result<PurpleId>::of(*known);
    auto im = service_->PurpleConvIm(conversation);
    // An id of 0 is returned but not stored, so the next request asks the client again.
    if (im && im.value() != 0) ims_[conversation] = service_->keep(im.value());
    return im;
}

Result<PurpleId> PurpleRunMemo::buddyOf(PurpleId account, const std::u16string& sender) {
    const auto key = std::make_pair(account, bareAccountName(sender));
    if (const auto known = kept(buddies_, key)) return Result<PurpleId>::of(*known);
    auto buddy = service_->PurpleFindBuddy(account, sender);
    // A 0 is stored too, so an unlisted sender costs one call until the entry is forgotten or the
    // run changes.
    if (buddy) buddies_[key] = service_->keep(buddy.value());
    return buddy;
}

Result<std::u16string> PurpleRunMemo::aliasOf(PurpleId buddy) {
    if (const auto known = kept(aliases_, buddy)) return Result<std::u16string>::of(*known);
    auto alias = service_->PurpleBuddyGetLocalBuddyAlias(buddy);
    if (alias) aliases_[buddy] = service_->keep(alias.value());
    return alias;
}

void PurpleRunMemo::forgetBuddy(PurpleId account, const std::u16string& sender) {
    const auto key = std::make_pair(account, bareAccountName(sender));
    // The alias is keyed by buddy id, which only this entry gives, so it must go before the entry
    // does.
    if (const auto known = kept(buddies_, key)) aliases_.erase(*known);
    buddies_.erase(key);
}

void PurpleRunMemo::forgetRoster() {
    buddies_.clear();
    aliases_.clear();
}

Result<bool> PurpleRunMemo::isRoomOccupant(PurpleId account, const std::u16string& sender) {
    if (resourceOf(sender).empty()) return Result<bool>::of(false);
    const auto key = std::make_pair(account, foldedName(bareAccountName(sender)));
    if (const auto known = kept(rooms_, key)) return Result<bool>::of(*known);
    auto chat = service_->PurpleFindConversationWithAccount(kPurpleConvChat, key.second, account);
    if (!chat) return Result<bool>::failure(chat.error());
    // A room stays a room and an address stays an address for the run: both answers are kept.
    rooms_[key] = service_->keep(chat.value() != 0);
    return Result<bool>::of(chat.value() != 0);
}

Result<PurpleRunMemo::Conversation> PurpleRunMemo::conversation(PurpleId id) {
    using Found = Result<Conversation>;
    if (const auto known = kept(conversations_, id)) return Found::of(*known);
    auto account = service_->PurpleConversationGetAccount(id);
    if (!account) return Found::failure(account.error());
    if (account.value() == 0) return Found::failure("the conversation has no account");
    auto name = service_->PurpleConversationGetName(id);
    if (!name) return Found::failure(name.error());
    auto occupant = isRoomOccupant(account.value(), name.value());
    if (!occupant) return Found::failure(occupant.error());
    const Conversation found{account.value(), occupant.value()};
    // Stored only after all three answers are in, so a half-known conversation is never kept.
    conversations_[id] = service_->keep(found);
    return Found::of(found);
}

}  // namespace quib
