// The nicknames of Quib's own session: the user's, read and published, and
// the contacts', asked of their servers without waiting.
#include "common/Utf.h"
#include "messenger/xmpp/XmppClient.h"
#include "messenger/xmpp/XmppNamespaces.h"
#include "messenger/xmpp/XmppRequests.h"
#include "messenger/xmpp/XmppText.h"

namespace quib::xmpp {

// Waits for the server's answer up to timeouts_.call. A node that does not exist counts like an
// empty nickname; any other error is a failure and leaves unpublishedName_ as it was.
Result<std::u16string> XmppClient::localNickname() {
    auto answer = ask(nicknameQuery(ownBare()), timeouts_.call);
    if (!answer) return Result<std::u16string>::failure(answer.error());
    std::string nickname;
    if (answer.value().get("type") == "error") {
        // No node yet: nothing was ever published.
        if (condition(answer.value()) != "item-not-found")
            return Result<std::u16string>::failure(refusal(answer.value()) + " to the request for your nickname");
    } else {
        nickname = nicknameIn(answer.value());
    }
    if (nickname.empty()) {
        unpublishedName_ = account_.local.empty() ? account_.domain : account_.local;
        return Result<std::u16string>::of(fromUtf8(*unpublishedName_));
    }
    // A name left here from an earlier read could make setNickname() retract where it has to
    // publish.
    unpublishedName_.reset();
    return Result<std::u16string>::of(fromUtf8(nickname));
}

Outcome XmppClient::setNickname(const std::u16string& nickname) {
    NicknameWish wish;
    wish.text = xmlText(nickname);
    // Setting back the name localNickname() derived from the address removes the item instead of
    // publishing that name: read "anna", set "Busy", set "anna", and the last call retracts.
    // Before any such read the optional is empty and equals no text.
    wish.retract = unpublishedName_ == wish.text;
    // Stored before the phase is looked at, so the wish stays in nickname_ even when this call
    // fails.
    nickname_ = wish;
    if (phase_ == Phase::Online) return applyNickname(wish);
    if (phase_ == Phase::Stopped || phase_ == Phase::Idle)
        return Outcome::failure("Quib's XMPP session is not connected");
    notice_("not connected to the XMPP server: your nickname is published when the connection is back");
    return Outcome::success();
}

Outcome XmppClient::applyNickname(const NicknameWish& wish) {
    XmlElement request = iq("set");
    XmlElement& pubsub = request.add(XmlElement("pubsub"));
    pubsub.set("xmlns", ns::kPubsub);
    if (wish.retract) {
        XmlElement& retract = pubsub.add(XmlElement("retract"));
        retract.set("node", ns::kNick).set("notify", "true");
        // Has to be the id used for publishing below, since an item is retracted by its id.
        retract.add(XmlElement("item")).set("id", "current");
    } else {
        XmlElement& publish = pubsub.add(XmlElement("publish"));
        publish.set("node", ns::kNick);
        XmlElement& item = publish.add(XmlElement("item"));
        item.set("id", "current");
        item.addText("nick", wish.text).set("xmlns", ns::kNick);
    }
    auto answer = ask(std::move(request), timeouts_.call);
    if (!answer) return answer.outcome();
    if (answer.value().get("type") != "error") return Outcome::success();
    // Nothing of Quib's to remove: nothing is published, which is what was wanted.
    if (wish.retract && condition(answer.value()) == "item-not-found") return Outcome::success();
    return Outcome::failure(refusal(answer.value()));
}

// The first name that is not empty wins. For an occupant, "room@host/Anna" gives "Anna"; without a
// slash, npos + 1 wraps to 0 and the whole address is returned.
std::u16string XmppClient::contactName(const Answerable& from) {
    // Someone in a chat room is known there by a nickname, which is all the room tells of them.
    if (from.roomOccupant) return fromUtf8(from.from.substr(from.from.find('/') + 1));
    const std::string key = folded(from.from);
    if (const auto named = rosterNames_.find(key); named != rosterNames_.end() && !named->second.empty())
        return fromUtf8(named->second);
    if (!from.nick.empty()) return fromUtf8(from.nick);
    if (const std::string* known = contactNicks_.known(key); known != nullptr && !known->empty())
        return fromUtf8(*known);
    return fromUtf8(localPart(from.from));
}

// Asks only where contactName() would find neither a roster name nor a nickname in the message
// itself. The key is the folded bare address, so all resources of a contact share one entry.
void XmppClient::askNickname(const Answerable& from) {
    if (phase_ != Phase::Online || from.roomOccupant || !from.nick.empty()) return;
    const std::string key = folded(from.from);
    if (const auto named = rosterNames_.find(key); named != rosterNames_.end() && !named->second.empty()) return;
    if (!contactNicks_.worthAsking(key)) return;
    XmlElement request = nicknameQuery(bareOf(from.from));
    const std::string id = nextId();
    request.set("id", id);
    // Noted before the send, under the id the answer will carry and with the time at which waiting
    // for it ends.
    contactNicks_.asked(id, key, now_() + timeouts_.contactNickname);
    connection_.send(request);
}

}  // namespace quib::xmpp
