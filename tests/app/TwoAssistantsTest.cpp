// Two users who both run Quib, in one conversation: whatever either side sends
// (replies and the start-up greeting) arrives at the other as an incoming
// text, exactly, or as over IRC without its trailing blanks, or through a
// relay that lower-cases. A reply that
// arrives as a trigger would make the two answer each other for ever; for
// every trigger as the opening line the exchange has to die out within two
// replies, also in a busy conversation where the exchanges of several
// opening lines are under way at once, and where both have an away message.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::size_t exchange = 0;  // the opening line it follows from
};

// Carries what one side's client sends, whether Quib's reply (sendText) or
// the user's own message (the Send button), to the other side's client as the
// contact's text. Deliveries are queued so that no event starts while another
// is running, as in the client.
enum class Carried : std::uint8_t { Exactly, WithoutTrailingBlanks, LowerCased };

class Wire final : public local::LocalObserver {
public:
    Wire(std::deque<Delivery>& queue, const std::size_t& exchange, LocalMessenger& other, std::u16string senderThere,
         Carried carried)
        : queue_(queue), exchange_(exchange), other_(other), senderThere_(std::move(senderThere)), carried_(carried) {}
    void replySent(const std::u16string&, const std::u16string&, const std::u16string& text) override {
        ++replies;
        sent.push_back(text);
        carry(text);
    }
    void said(const std::u16string&, const std::u16string& text) override { carry(text); }
    int replies = 0;
    std::vector<std::u16string> sent;

private:
    void carry(std::u16string text) {
        switch (carried_) {
            case Carried::Exactly: break;
            case Carried::WithoutTrailingBlanks:
                while (!text.empty() && text.back() == u' ') text.pop_back();
                break;
            case Carried::LowerCased:
                for (char16_t& unit : text)
                    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
                break;
        }
        queue_.push_back({&other_, senderThere_, std::move(text), exchange_});
    }

    std::deque<Delivery>& queue_;
    const std::size_t& exchange_;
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
            exchange = next.exchange;
            const int before = replies();
            EXPECT_TRUE(next.to->contactSends(next.from, next.text).ok());
            if (repliesIn.size() <= exchange) repliesIn.resize(exchange + 1);
            repliesIn[exchange] += replies() - before;
            ++delivered;
        }
        return delivered;
    }
    int replies() const { return annToBob.replies + bobToAnn.replies; }
    // The most replies an opening line may bring while other exchanges run
    // between: a reply that comes back in other case is answered once more
    // on each side before it counts as going round.
    static int mostRepliesWhenBusy() {
        switch (GetParam()) {
            case Carried::Exactly:
            case Carried::WithoutTrailingBlanks: return 2;
            case Carried::LowerCased: return 4;
        }
        return 0;
    }
    void startBoth() {
        ASSERT_TRUE(ann.quib.Form_Load().ok());
        ASSERT_TRUE(bob.quib.Form_Load().ok());
        pump(100);
        ASSERT_TRUE(queue.empty());
    }

    std::deque<Delivery> queue;
    // The exchange being delivered, and the replies each exchange brought.
    std::size_t exchange = 0;
    std::vector<int> repliesIn;
    Side ann{u"Ann", u"Bob"};
    Side bob{u"Bob", u"Ann"};
    Wire annToBob{queue, exchange, *bob.messenger, u"Ann", GetParam()};
    Wire bobToAnn{queue, exchange, *ann.messenger, u"Bob", GetParam()};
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

TEST_P(TwoAssistants, EveryTriggerStopsSoonWhileOtherExchangesRunBetween) {
    startBoth();
    const auto& rules = replyTable().rules();
    // Bob writes the next opening line while the replies to the last few are still on their way.
    constexpr int kDeliveriesBetweenLines = 2;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        queue.push_back({ann.messenger.get(), u"Bob", rules[i].trigger, i});
        pump(kDeliveriesBetweenLines);
    }
    // Well past two replies for each line, so a loop shows up as a count rather than a hang.
    pump(static_cast<int>(10 * rules.size()));
    EXPECT_TRUE(queue.empty()) << "still answering each other";
    repliesIn.resize(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_GE(repliesIn[i], 1) << toUtf8(rules[i].trigger) << ": the opening line was not answered";
        EXPECT_LE(repliesIn[i], mostRepliesWhenBusy()) << toUtf8(rules[i].trigger) << ": " << repliesIn[i]
                                                         << " replies";
    }
}

TEST_P(TwoAssistants, AwayMessagesOnBothSidesAnswerEachOtherAtMostOnce) {
    Settings annAway;
    annAway.awayMessage = u"Ann is away ";
    Settings bobAway;
    bobAway.awayMessage = u"Bob is out until Monday";
    ann.quib.gate().apply(annAway);
    bob.quib.gate().apply(bobAway);
    startBoth();
    EXPECT_EQ(replies(), 0) << "the greetings are typed, not answered";

    queue.push_back({ann.messenger.get(), u"Bob", u"are you there?", 0});
    const auto& rules = replyTable().rules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        queue.push_back({ann.messenger.get(), u"Bob", rules[i].trigger, i + 1});
        pump(2);
    }
    pump(static_cast<int>(10 * rules.size()));
    EXPECT_TRUE(queue.empty()) << "still answering each other";
    EXPECT_EQ(std::count(annToBob.sent.begin(), annToBob.sent.end(), *annAway.awayMessage), 1);
    EXPECT_EQ(std::count(bobToAnn.sent.begin(), bobToAnn.sent.end(), *bobAway.awayMessage), 1);
    repliesIn.resize(rules.size() + 1);
    // Beside what the rows bring, the two away messages.
    for (std::size_t i = 0; i <= rules.size(); ++i) EXPECT_LE(repliesIn[i], mostRepliesWhenBusy() + 2) << i;
}

TEST_P(TwoAssistants, RowsOfTheUsersThatAnswerEachOtherGoRoundTwiceAtMost) {
    // Both users copied the same settings: each row's reply is the other row's trigger.
    Settings both;
    both.replies = {{u"ping", u"pong"}, {u"pong", u"ping"}};
    ann.quib.gate().apply(both);
    bob.quib.gate().apply(both);
    startBoth();
    queue.push_back({ann.messenger.get(), u"Bob", u"ping", 0});
    pump(50);
    EXPECT_TRUE(queue.empty()) << "still answering each other";
    // Each side sends each reply twice at most: pong, ping, pong, ping, and the next pong is held.
    EXPECT_LE(replies(), 4);
    EXPECT_GE(replies(), 1);
}

INSTANTIATE_TEST_SUITE_P(Wires, TwoAssistants,
                         ::testing::Values(Carried::Exactly, Carried::WithoutTrailingBlanks, Carried::LowerCased),
                         [](const ::testing::TestParamInfo<Carried>& row) {
                             switch (row.param) {
                                 case Carried::Exactly: return std::string("Exactly");
                                 case Carried::WithoutTrailingBlanks: return std::string("WithoutTrailingBlanks");
                                 case Carried::LowerCased: return std::string("LowerCased");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace quib
