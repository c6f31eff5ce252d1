#include "console/ReportedClient.h"

#include <string>
#include <utility>

#include "common/Utf.h"
#include "console/LineReader.h"
#include "messenger/ShownName.h"

namespace quib::console {

namespace {

// As the user reads it: with the address beside a name that is not the user's own.
std::u16string nameOf(MessengerUser& user) {
    auto name = user.userName();
    return name ? shownName(user, name.value()) : std::u16string();
}

// The text's length in UTF-8, counted no further than just past the bound.
std::size_t utf8SizeUpTo(std::u16string_view text, std::size_t bound) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < text.size() && size <= bound; ++i) {
        const char16_t unit = text[i];
        // A surrogate pair is four bytes, two for each of its halves; a lone half three.
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

// A reply told once the client has taken it, to the contact by the name Quib knows them by.
class ReportedSession final : public ImSession {
public:
    ReportedSession(std::shared_ptr<ImSession> inner, std::shared_ptr<MessengerUser> contact, EventSink* const& sink)
        : inner_(std::move(inner)), contact_(std::move(contact)), sink_(sink) {}

    Outcome sendText(const std::u16string& header, const std::u16string& text) override {
        Outcome sent = inner_->sendText(header, text);
        // A failed send tells the sink nothing; the caller learns of it from the returned outcome.
        if (sent && sink_ != nullptr) sink_->sent(nameOf(*contact_), header, text);
        return sent;
    }
    std::u16string conversationKey() const override { return inner_->conversationKey(); }

private:
    std::shared_ptr<ImSession> inner_;
    std::shared_ptr<MessengerUser> contact_;
    // A reference to the pointer, not a copy: setting the owner's variable to null also silences
    // sessions already handed out.
    EventSink* const& sink_;
};

class ReportedClient final : public MessengerClient, private TextReceivedHandler {
public:
    ReportedClient(std::shared_ptr<MessengerClient> inner, EventSink* const& sink, ChangesTold changes)
        : inner_(std::move(inner)), sink_(sink), changes_(changes) {}
    // The inner client is shared and may live longer than this wrapper, so it must not keep a
    // pointer to it.
    ~ReportedClient() override { inner_->subscribe(nullptr); }
    ReportedClient(const ReportedClient&) = delete;
    ReportedClient& operator=(const ReportedClient&) = delete;

    Result<std::u16string> localNickname() override { return inner_->localNickname(); }

    Outcome setNickname(const std::u16string& nickname) override {
        Outcome set = inner_->setNickname(nickname);
        if (set && toldHere() && sink_ != nullptr) sink_->nickname(nickname);
        return set;
    }

    Outcome setStatus(StatusCode code) override {
        Outcome set = inner_->setStatus(code);
        if (set && toldHere() && sink_ != nullptr) sink_->status(code);
        return set;
    }

    void subscribe(TextReceivedHandler* handler) override {
        // Set before subscribing, because MSN_OnTextReceived calls handler_ without testing it.
        // For the same reason a null handler unsubscribes the wrapper from the inner client.
        handler_ = handler;
        inner_->subscribe(handler == nullptr ? nullptr : this);
    }

private:
    // Governs nickname and status only; replies and contacts' texts are told under either value.
    bool toldHere() const {
        switch (changes_) {
            case ChangesTold::WhenTaken: return true;
            case ChangesTold::ByTheClient: return false;
        }
        return true;
    }

    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession, std::shared_ptr<MessengerUser> pSourceUser,
                               const std::u16string& bstrMsgHeader, const std::u16string* bstrMsgText,
                               bool* pfEnableDefault) override {
        // A message is taken up to the length of an input line: longer, it is neither shown nor answered.
        if (bstrMsgText != nullptr && utf8SizeUpTo(*bstrMsgText, kLongestLine) > kLongestLine) {
            if (sink_ != nullptr)
                sink_->error("a message from " + toUtf8(nameOf(*pSourceUser)) + " was dropped: longer than " +
                             std::to_string(kLongestLine) + " bytes");
            return Outcome::success();
        }
        if (sink_ != nullptr && bstrMsgText != nullptr) sink_->contactSaid(nameOf(*pSourceUser), *bstrMsgText);
        auto session = std::make_shared<ReportedSession>(std::move(pIMSession), pSourceUser, sink_);
        return handler_->MSN_OnTextReceived(std::move(session), std::move(pSourceUser), bstrMsgHeader, bstrMsgText,
                                            pfEnableDefault);
    }

    std::shared_ptr<MessengerClient> inner_;
    EventSink* const& sink_;
    ChangesTold changes_;
    TextReceivedHandler* handler_ = nullptr;
};

}  // namespace

std::shared_ptr<MessengerClient> reportedClient(std::shared_ptr<MessengerClient> inner, EventSink* const& sink,
                                                ChangesTold changes) {
    return std::make_shared<ReportedClient>(std::move(inner), sink, changes);
}

}  // namespace quib::console
