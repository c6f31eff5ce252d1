// Two users who both run Quib, in one conversation: whatever either side sends
// (replies and the start-up greeting) arrives at the other as an incoming
// text, exactly or, as over IRC, without its trailing blanks. A reply that
// arrives as a trigger would make the two answer each other for ever; for
// every trigger as the opening line the exchange has to die out within two
// replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Quib.h"
#include "common/BuildSettings.h"
#include "common/Utf.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

using local::LocalMessenger;

struct Delivery {
    LocalMessenger* to;
    std::u16string from;
    std::u16string text;
};

// Carries what one side's client sends, whether Quib's reply (sendText) or
// the user's own message (the Send button), to the other side's client as the
// contact's text. Deliveries are queued so that no event starts while another
// is running, as in the client.
enum class Carried : std::uint8_t { Exactly, WithoutTrailingBlanks };

class Wire final : public local::LocalObserver {
public:
    Wire(std::deque<Delivery>& queue, LocalMessenger& other, std::u16string senderThere, Carried carried)
        : queue_(queue), other_(other), senderThere_(std::move(senderThere)), carried_(carried) {}
    void replySent(const std::u16string&, const std::u16string&, const std::u16string& text) override {
        ++replies;
        carry(text);
    }
    void said(const std::u16string&, const std::u16string& text) override { carry(text); }
    int replies = 0;

private:
    void carry(std::u16string text) {
        switch (carried_) {
            case Carried::Exactly: break;
            case Carried::WithoutTrailingBlanks:
                while (!text.empty() && text.back() == u' ') text.pop_back();
                break;
        }
        queue_.push_back({&other_, senderThere_, std::move(text)});
    }

    std::deque<Delivery>& queue_;
    LocalMessenger& other_;
    std::u16string senderThere_;
    Carried carried_;
};

// One side: a user, their built-in client with the other user as contact, their Quib.
struct Side {
    Side(std::u16string me, std::u16string them)
        : messenger(std::make_shared<LocalMessenger>(std::move(me))), contact(std::move(them)), factory(messenger) {
        messenger->addContact(contact);
        EXPECT_TRUE(messenger->openConversation(contact).ok());
    }
    std::shared_ptr<LocalMessenger> messenger;
    std::u16string contact;
    local::LocalMessengerFactory factory;
    fakes::FakeCanvas canvas;
    Quib quib{replyTable(), fromUtf8(build::kSiteAddress), factory, *messenger, canvas};
};

class TwoAssistants : public ::testing::TestWithParam<Carried> {
protected:
    TwoAssistants() {
        ann.messenger->addObserver(&annToBob);
        bob.messenger->addObserver(&bobToAnn);
    }
    ~TwoAssistants() override {
        ann.messenger->removeObserver(&annToBob);
        bob.messenger->removeObserver(&bobToAnn);
    }

    // Delivers until nothing is in flight or the cap is reached; gives the deliveries made.
    int pump(int cap) {
        int delivered = 0;
        while (!queue.empty() && delivered < cap) {
            Delivery next = std::move(queue.front());
            queue.pop_front();
            EXPECT_TRUE(next.to->contactSends(next.from, next.text).ok());
            ++delivered;
        }
        return delivered;
    }
    int replies() const { return annToBob.replies + bobToAnn.replies; }

    std::deque<Delivery> queue;
    Side ann{u"Ann", u"Bob"};
    Side bob{u"Bob", u"Ann"};
    Wire annToBob{queue, *bob.messenger, u"Ann", GetParam()};
    Wire bobToAnn{queue, *ann.messenger, u"Bob", GetParam()};
};

TEST_P(TwoAssistants, TheGreetingsStartNoExchange) {
    ASSERT_TRUE(ann.quib.Form_Load().ok());
    ASSERT_TRUE(bob.quib.Form_Load().ok());
    EXPECT_EQ(queue.size(), 4U) << "each side's two greeting lines are on their way";
    pump(100);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(replies(), 0);
    EXPECT_EQ(ann.messenger->conversation(u"Bob").size(), 4U);
}

TEST_P(TwoAssistants, EveryTriggerAsTheOpeningLineStopsWithinTwoReplies) {
    ASSERT_TRUE(ann.quib.Form_Load().ok());
    ASSERT_TRUE(bob.quib.Form_Load().ok());
    pump(100);
    ASSERT_TRUE(queue.empty());

    // Well past two, so a loop shows up as a count rather than a hang.
    constexpr int kCap = 50;
    int answered = 0;
    for (const auto& rule : replyTable().rules()) {
        const int before = replies();
        queue.push_back({ann.messenger.get(), u"Bob", rule.trigger});
        pump(kCap);
        const int exchanged = replies() - before;
        EXPECT_TRUE(queue.empty()) << toUtf8(rule.trigger) << ": still answering after " << kCap << " deliveries";
        queue.clear();
        EXPECT_GE(exchanged, 1) << toUtf8(rule.trigger) << ": the opening line was not answered";
        EXPECT_LE(exchanged, 2) << toUtf8(rule.trigger) << ": " << exchanged << " replies";
        answered += exchanged >= 1 ? 1 : 0;
    }
    EXPECT_EQ(answered, static_cast<int>(replyTable().rules().size()));
}

INSTANTIATE_TEST_SUITE_P(Wires, TwoAssistants, ::testing::Values(Carried::Exactly, Carried::WithoutTrailingBlanks),
                         [](const ::testing::TestParamInfo<Carried>& row) {
                             switch (row.param) {
                                 case Carried::Exactly: return std::string("Exactly");
                                 case Carried::WithoutTrailingBlanks: return std::string("WithoutTrailingBlanks");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace quib
