// The stand-in for the user's server, the session and Quib on it, as the
// XMPP session's tests share them: a run of the program's loop, a contact's
// message, what was sent, and the journal kept in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Quib.h"
#include "messenger/UnansweredJournal.h"
#include "messenger/xmpp/XmppClient.h"
#include "tests/fakes/FakeMessenger.h"
#include "tests/fakes/FakeXmppConnection.h"

namespace quib::xmpp::testing {

inline constexpr std::u16string_view kSite = u"quib.example";

class StartingFactory final : public MessengerFactory {
public:
    explicit StartingFactory(std::shared_ptr<XmppClient> client) : client_(std::move(client)) {}
    Result<std::shared_ptr<MessengerClient>> create() override {
        if (Outcome started = client_->start(); !started)
            return Result<std::shared_ptr<MessengerClient>>::failure(started);
        return Result<std::shared_ptr<MessengerClient>>::of(client_);
    }

private:
    std::shared_ptr<XmppClient> client_;
};

// The journal in memory, as the store behind it would keep it.
class MemoryJournal final : public UnansweredJournal {
public:
    Outcome keep(const JournalEntry& entry) override {
        kept.push_back(entry);
        kept.back().id = static_cast<std::int64_t>(kept.size());
        return Outcome::success();
    }
    Result<std::vector<JournalEntry>> entries() override { return Result<std::vector<JournalEntry>>::of(kept); }
    Result<std::size_t> waiting() override {
        return Result<std::size_t>::of(kept.size() - static_cast<std::size_t>(readTo));
    }
    Outcome readUpTo(std::int64_t id) override {
        readTo = std::max(readTo, id);
        return Outcome::success();
    }
    std::vector<JournalEntry> kept;
    std::int64_t readTo = 0;
};

class XmppClientTest : public ::testing::Test {
protected:
    fakes::FakeXmppConnection server;
    Clock::time_point now{};
    std::vector<std::string> notices;
    std::shared_ptr<XmppClient> client = std::make_shared<XmppClient>(
        server, XmppAddress{"me", "example.org", "quib"}, [this](const std::string& said) { notices.push_back(said); },
        [this] { return now; });
    StartingFactory factory{client};
    const ReplyTable table{kSite};
    fakes::NoWindows windows;
    fakes::FakeCanvas canvas;
    Quib quib{table, kSite, factory, windows, canvas};

    // A run of the program's loop.
    void run() {
        server.pump();
        client->tick();
    }

    void contactWrites(const std::string& from, const std::string& text, const std::string& type = "chat") {
        XmlElement message("message");
        message.set("from", from).set("to", "me@example.org/quib").set("type", type);
        message.addText("body", text);
        server.deliver(message);
        run();
    }

    std::vector<XmlElement> replies() const { return server.sentOf("message"); }

    // The presence Quib's resource last sent: its show ("" for available) and priority.
    std::pair<std::string, std::string> lastPresence() const {
        const auto sent = server.sentOf("presence");
        if (sent.empty()) return {"none", ""};
        const XmlElement& last = sent.back();
        const XmlElement* show = last.child("show");
        const XmlElement* priority = last.child("priority");
        return {show != nullptr ? show->text : "", priority != nullptr ? priority->text : ""};
    }
};

}  // namespace quib::xmpp::testing
