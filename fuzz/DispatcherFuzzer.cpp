// Drives MSN_OnTextReceived with arbitrary texts and senders while any of the
// calls it makes may fail, and aborts when the dispatcher breaks one of its
// promises: Ses is released after every event and held while sending, at most
// one reply goes out per message, the level moves only by the matched row's
// change (or not at all), and the client is always told success.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fuzz/DispatcherInput.h"
#include "messenger/MessageHeader.h"
#include "reply/Dispatcher.h"
#include "reply/ReplyTable.h"

namespace {

using namespace quib;

// Ends the process by abort, which the fuzzing engine records as a crash together with the input
// that caused it.
[[noreturn]] void violated(const char* promise, int line) {
    std::fprintf(stderr, "dispatcher fuzzer: broken promise at line %d: %s\n", line, promise);
    std::abort();
}

// Unlike assert, this stays active when NDEBUG is defined. The do-while makes it one statement, so
// it can follow an if without braces.
#define EXPECT_PROMISE(condition) \
    do {                           \
        if (!(condition)) violated(#condition, __LINE__); \
    } while (false)

// Session keeps a reference to Host, while its sendText needs Host's members and is therefore
// defined after Host.
struct Host;

class Session final : public ImSession {
public:
    Session(Host& host, bool fails) : host_(host), fails_(fails) {}
    Outcome sendText(const std::u16string& header, const std::u16string& text) override;
    std::u16string conversationKey() const override { return u"conversation"; }
    int calls = 0;
    std::u16string header;
    std::u16string text;

private:
    Host& host_;
    bool fails_;
};

class User final : public MessengerUser {
public:
    User(std::u16string name, std::uint8_t faults) : name_(std::move(name)), faults_(faults) {}
    Result<std::u16string> userName() override {
        // The count is read before it is incremented, so the first call tests one fault bit and
        // every later call the other: with only kFirstUserNameFails set, call one fails and call
        // two gives the name.
        const bool fails = (faults_ & (calls == 0 ? fuzz::kFirstUserNameFails : fuzz::kLaterUserNameFails)) != 0;
        ++calls;
        if (fails) return Result<std::u16string>::failure("no name");
        return Result<std::u16string>::of(name_);
    }
    std::u16string address() const override { return name_; }
    int calls = 0;

private:
    std::u16string name_;
    std::uint8_t faults_;
};

struct Host final : DispatcherHost {
    void setSes(std::shared_ptr<ImSession> session) override {
        ses = std::move(session);
        // Counts releases (a null session) as well as settings.
        ++sesSets;
    }
    Outcome appendToList1(std::u16string line) override {
        ++appends;
        // A refused line is still counted but leaves lastLine empty, which is why oneEvent
        // compares the line only when appends succeed.
        if (failAppend) return Outcome::failure("log refused");
        lastLine = std::move(line);
        return Outcome::success();
    }
    std::int16_t emotionLevel() const override { return level; }
    Outcome SetEmotion(std::int16_t newLvl) override {
        ++setEmotions;
        level = newLvl;  // stored before the redraw, which is what may fail
        return failSetEmotion ? Outcome::failure("redraw failed") : Outcome::success();
    }

    std::shared_ptr<ImSession> ses;
    std::int16_t level = 0;
    bool failAppend = false;
    bool failSetEmotion = false;
    int sesSets = 0;
    int appends = 0;
    int setEmotions = 0;
    std::u16string lastLine;
};

Outcome Session::sendText(const std::u16string& sentHeader, const std::u16string& sentText) {
    ++calls;
    // The dispatcher must have handed this very session to setSes before sending, and must not
    // have released it yet.
    EXPECT_PROMISE(host_.ses.get() == this);
    header = sentHeader;
    text = sentText;
    return fails_ ? Outcome::failure("send failed") : Outcome::success();
}

// The matching rule found without the table's own index, so a fault in the
// index shows up as a disagreement.
const std::unordered_map<std::u16string, const ReplyRule*>& oracle() {
    static const auto byTrigger = [] {
        std::unordered_map<std::u16string, const ReplyRule*> map;
        // emplace keeps the first rule if two share a trigger. The map holds pointers to the
        // table's own rules, not copies.
        for (const auto& rule : replyTable().rules()) map.emplace(rule.trigger, &rule);
        return map;
    }();
    return byTrigger;
}

std::size_t longestTrigger() {
    static const std::size_t longest = [] {
        std::size_t most = 0;
        for (const auto& rule : replyTable().rules()) most = std::max(most, rule.trigger.size());
        return most;
    }();
    return longest;
}

const ReplyRule* expectedRule(const std::u16string& text) {
    // Nothing longer than the longest trigger can match, so texts of up to 131072 units are not
    // hashed for nothing.
    if (text.size() > longestTrigger()) return nullptr;
    const auto found = oracle().find(text);
    return found == oracle().end() ? nullptr : found->second;
}

bool endsWith(const std::u16string& text, const std::u16string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs one event and compares what the dispatcher did with what the rule and the fault bits
// predict. The host's level carries over from event to event; the counters and the last line start
// afresh.
void oneEvent(Host& host, const fuzz::Event& event) {
    const bool withSession = (event.faults & fuzz::kNoSession) == 0;
    const bool withSender = (event.faults & fuzz::kNoSender) == 0;
    const bool withText = (event.faults & fuzz::kNoText) == 0;
    auto session = withSession ? std::make_shared<Session>(host, (event.faults & fuzz::kSendFails) != 0) : nullptr;
    auto user = withSender ? std::make_shared<User>(event.name, event.faults) : nullptr;
    host.failAppend = (event.faults & fuzz::kAppendFails) != 0;
    host.failSetEmotion = (event.faults & fuzz::kSetEmotionFails) != 0;
    host.sesSets = host.appends = host.setEmotions = 0;
    host.lastLine.clear();

    const std::int16_t before = host.level;
    const std::u16string header = u"MIME-Version: 1.0\r\n\r\n";
    bool enableDefault = true;
    const Outcome result = MSN_OnTextReceived(replyTable(), host, session, user, header,
                                              withText ? &event.text : nullptr, &enableDefault);

    EXPECT_PROMISE(result.ok());
    EXPECT_PROMISE(host.ses == nullptr);
    // ses is null before the event too, so the null check alone would pass if the dispatcher never
    // touched it.
    EXPECT_PROMISE(host.sesSets >= 1);
    EXPECT_PROMISE(enableDefault);
    if (session) EXPECT_PROMISE(session->calls <= 1);

    // A missing text is expected to behave like one that matches no rule: no send, no name asked
    // for, no log line and no mood call.
    const ReplyRule* rule = withText ? expectedRule(event.text) : nullptr;
    if (rule == nullptr) {
        EXPECT_PROMISE(!session || session->calls == 0);
        EXPECT_PROMISE(!user || user->calls == 0);
        EXPECT_PROMISE(host.appends == 0);
        EXPECT_PROMISE(host.setEmotions == 0);
        EXPECT_PROMISE(host.level == before);
        return;
    }

    // A Fixed reply goes out without asking for a name; any other form needs a sender whose first
    // userName succeeds. A failure of later calls must not stop the send, so kLaterUserNameFails
    // plays no part here.
    const bool nameForSend = rule->form == ReplyForm::Fixed || (user && (event.faults & fuzz::kFirstUserNameFails) == 0);
    if (session) EXPECT_PROMISE(session->calls == (nameForSend ? 1 : 0));
    if (session && session->calls == 1) {
        EXPECT_PROMISE(session->header == MessageHeader);
        // The reply is searched for anywhere in the text, so the check holds whichever form built
        // it.
        EXPECT_PROMISE(session->text.find(rule->reply) != std::u16string::npos);
    }
    EXPECT_PROMISE(host.appends <= 1);
    if (!rule->logText) EXPECT_PROMISE(host.appends == 0);
    // Only the end of the line is compared, which leaves room for whatever the dispatcher puts
    // before the rule's log text.
    if (host.appends == 1 && !host.failAppend) EXPECT_PROMISE(endsWith(host.lastLine, *rule->logText));

    // A rule without a mood change must still call SetEmotion once, with the level it already had.
    // Neither this nor the checks below depend on whether the send or the log line succeeded.
    if (!rule->moodDelta) {
        EXPECT_PROMISE(host.setEmotions == 1);
        EXPECT_PROMISE(host.level == before);
        return;
    }
    // Added as int so that the sum cannot wrap. From 32765 a change of 2 gives 32767 and must be
    // stored; a change of 3 gives 32768, and SetEmotion must then not be called at all.
    const int sum = int{before} + int{*rule->moodDelta};
    if (sum < std::numeric_limits<std::int16_t>::min() || sum > std::numeric_limits<std::int16_t>::max()) {
        EXPECT_PROMISE(host.setEmotions == 0);
        EXPECT_PROMISE(host.level == before);
    } else {
        EXPECT_PROMISE(host.setEmotions == 1);
        // Holds for a failed redraw as well, since Host stores the level before it reports the
        // failure.
        EXPECT_PROMISE(int{host.level} == sum);
    }
}

}  // namespace

// Each input gets its own Host, so a crash can be repeated from that input alone. The loop ends
// because next() consumes at least one byte for every event it returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    Host host;
    // Must be read before the first event, as the reader only moves forward and the level's two
    // bytes come first.
    host.level = input.level();
    while (auto event = input.next()) oneEvent(host, *event);
    return 0;
}
