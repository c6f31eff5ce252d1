// The console on Pidgin or Finch: Quib attached to the real client over
// D-Bus, with what it does there told to the event sink once the client has
// taken it. The contacts are people at their own programs, so the console
// cannot write for them.
#pragma once

#include <memory>
#include <string>

#include "console/ConsoleBackend.h"
#include "messenger/purple/PurpleMessenger.h"

namespace quib::console {

class PurpleBackend final : public ConsoleBackend, private MessengerFactory, private PurpleWindows::Observer {
public:
    PurpleBackend();
    ~PurpleBackend() override;
    PurpleBackend(const PurpleBackend&) = delete;
    PurpleBackend& operator=(const PurpleBackend&) = delete;

    MessengerFactory& factory() override { return *this; }
    WindowMessages& windows() override { return purple_.windows(); }
    // The sink must outlive the client that factory() creates, or be set to null before it goes.
    void setEventSink(EventSink* sink) override { sink_ = sink; }
    Outcome contactSends(const std::u16string& from, const std::u16string& text) override;

private:
    Result<std::shared_ptr<MessengerClient>> create() override;
    void typed(const std::u16string& conversation, const std::u16string& text) override;
    void said(const std::u16string& conversation, const std::u16string& text) override;

    PurpleMessengerFactory purple_{"quib-console"};
    EventSink* sink_ = nullptr;
};

}  // namespace quib::console
