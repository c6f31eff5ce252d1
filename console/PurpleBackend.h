// The console on Pidgin or Finch: Quib attached to the real client over
// D-Bus, with what it does there told to the event sink once the client has
// taken it, and what the user should know about the client on standard error.
// The contacts are people at their own programs, so the console cannot write
// for them.
#pragma once

#include <functional>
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

    // Makes this the one Quib beside the messenger; fails with "Quib is already running beside this
    // messenger" when another is.
    Outcome claim() { return purple_.claim(); }
    // Told once nothing more can be done (the session bus is gone), after it was said on standard error;
    // the program should end with exit code 1.
    void onLost(std::function<void()> lost) { lost_ = std::move(lost); }

    MessengerFactory& factory() override { return *this; }
    WindowMessages& windows() override { return purple_.windows(); }
    // The sink must outlive the client that factory() creates, or be set to null before it goes.
    void setEventSink(EventSink* sink) override { sink_ = sink; }
    Outcome contactSends(const std::u16string& from, const std::u16string& text) override;

private:
    Result<std::shared_ptr<MessengerClient>> create() override;
    void typed(const std::u16string& conversation, const std::u16string& text) override;
    void said(const std::u16string& conversation, const std::u16string& text) override;

    PurpleMessengerFactory purple_;
    EventSink* sink_ = nullptr;
    std::function<void()> lost_;
};

}  // namespace quib::console
