// The client's incoming messages, as the handler gets them: the user's own
// words and automatic replies left out, the sender as the protocol addresses
// them, the conversation's key.
#include "messenger/purple/PurpleClient.h"

#include <optional>
#include <string>
#include <utility>

#include "messenger/purple/PurpleText.h"

namespace quib {

const OwnAccounts* PurpleClient::ownAccounts() {
    if (ownAccounts_ && service_->isNow(*ownAccounts_) && !ownAccountsStale_) return &ownAccounts_->value;
    auto learned = OwnAccounts::learn(*service_);
    if (!learned) return nullptr;  // asked again with the next message
    ownAccounts_ = service_->keep(std::move(learned).value());
    ownAccountsStale_ = false;
    return &ownAccounts_->value;
}

PurpleContact PurpleClient::contactOf(PurpleId account, const std::u16string& sender,
                                      const OwnAccounts::Account* receiving) {
    PurpleContact contact{sender, {}, false};
    // A sender with a resource is an occupant where its bare address is one of the account's rooms; a
    // room that cannot be asked about is taken for none.
    auto occupant = memo_->isRoomOccupant(account, sender);
    contact.roomOccupant = occupant && occupant.value();
    const bool irc = receiving != nullptr && receiving->protocol == kIrcProtocol;
    contact.address = contact.roomOccupant || irc ? sender : bareAccountName(sender);
    return contact;
}

std::u16string PurpleClient::conversationKeyOf(PurpleId account, const PurpleContact& contact,
                                               const OwnAccounts::Account* receiving) {
    std::u16string key;
    if (receiving != nullptr) {
        key = receiving->protocol + u':' + foldedName(receiving->username);
    } else {
        // Put together piece by piece: GCC 12 takes u"#" + a text for an overlapping copy when it optimises.
        const std::string id = std::to_string(account);
        key = u"#";
        key.append(id.begin(), id.end());
    }
    key += u' ';
    if (receiving != nullptr && receiving->protocol == kIrcProtocol) {
        key += foldedNick(contact.address);
    } else if (contact.roomOccupant) {
        key += foldedName(bareAccountName(contact.address)) + u'/' + resourceOf(contact.address);
    } else {
        key += foldedName(contact.address);
    }
    return key;
}

void PurpleClient::ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                                 PurpleId conversation, std::uint32_t flags) {
    // The user's own words, typed on another device, echoed back by the
    // server or written to the user's own address, are no incoming text:
    // answering them would answer the user, and then Quib's own echo. Nor is
    // an automatic reply, which no one typed: answering it would answer the
    // other side's away message, or another assistant's.
    if (handler_ == nullptr ||
        (flags & (kPurpleMessageSend | kPurpleMessageRemoteSend | kPurpleMessageAutoResp)) != 0)
        return;
    // Copied: the list may be learnt again while a call of this message waits.
    std::optional<OwnAccounts::Account> receiving;
    if (const OwnAccounts* own = ownAccounts()) {
        if (own->isUser(account, sender)) return;
        if (const auto* found = own->find(account)) receiving = *found;
    } else if (OwnAccounts({{account_.value, identity_.protocol, identity_.username, {}}})
                   .isUser(account_.value, sender)) {
        return;  // without the client's list, the tagged account at least is known
    }
    const OwnAccounts::Account* on = receiving ? &*receiving : nullptr;
    // The contact's text as typed: the client turns its own HTML back (entities, line breaks, markup).
    // A text without tags or entities is already plain, and needs no call.
    std::u16string text = message;
    if (message.find_first_of(u"<&") != std::u16string::npos) {
        auto plain = service_->PurpleMarkupStripHtml(message);
        if (!plain) return;
        text = std::move(plain).value();
    }
    PurpleContact contact = contactOf(account, sender, on);
    const bool linesApart = on != nullptr && on->protocol == kIrcProtocol;
    auto session = std::make_shared<PurpleSession>(service_, memo_, service_->keep(account), contact,
                                                   service_->keep(conversation),
                                                   conversationKeyOf(account, contact, on), linesApart);
    auto user = std::make_shared<PurpleUser>(service_, memo_, service_->keep(account), std::move(contact));
    bool enableDefault = true;
    (void)handler_->MSN_OnTextReceived(std::move(session), std::move(user), std::u16string(), &text, &enableDefault);
}

}  // namespace quib
