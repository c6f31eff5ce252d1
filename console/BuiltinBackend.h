// The console on the built-in messenger: the user signed in with a nickname,
// status Online, one contact whose conversation window is open, and the
// operations asked to fail failing on every call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleBackend.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"

namespace quib::console {

struct BuiltinSettings {
    std::u16string nickname = u"Me";
    std::u16string contact = u"Ann";
    bool conversationOpen = true;
    std::vector<local::Operation> failing{};
};

class BuiltinBackend final : public ConsoleBackend, private local::LocalObserver {
public:
    explicit BuiltinBackend(const BuiltinSettings& settings = {});
    ~BuiltinBackend() override;
    BuiltinBackend(const BuiltinBackend&) = delete;
    BuiltinBackend& operator=(const BuiltinBackend&) = delete;

    MessengerFactory& factory() override { return factory_; }
    WindowMessages& windows() override { return *messenger_; }
    void setEventSink(EventSink* sink) override { sink_ = sink; }
    // A contact not known yet is added first, with a session of its own.
    Outcome contactSends(const std::u16string& from, const std::u16string& text) override;

    local::LocalMessenger& messenger() { return *messenger_; }

private:
    void nicknameSet(const std::u16string& nickname) override;
    void statusSet(StatusCode code) override;
    void typed(const std::u16string& contact, const std::u16string& text) override;
    void said(const std::u16string& contact, const std::u16string& text) override;
    void replySent(const std::u16string& contact, const std::u16string& header, const std::u16string& text) override;
    void contactSaid(const std::u16string& contact, const std::u16string& text) override;

    std::shared_ptr<local::LocalMessenger> messenger_;
    local::LocalMessengerFactory factory_;
    EventSink* sink_ = nullptr;
};

}  // namespace quib::console
