// Every call Quib makes of the messenger failing alone and in pairs, at
// start-up, in Restore Original Nickname and while answering a message, on
// the built-in messenger. Each row names the faults and what the user then
// sees in the client: nickname, status, the conversation and the reply log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Quib.h"
#include "common/BuildSettings.h"
#include "common/Utf.h"
#include "messenger/local/LocalMessenger.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

using local::LocalMessenger;

// A call of the messenger named by its operation and its number among the
// calls of that operation (1 = the first); 0 names every call.
enum class Call : std::uint8_t {
    Create,
    LocalNickname,
    SetNickname,
    SetStatus,
    SendText,
    // Counted over all senders of a test together, because the count is kept in the plan and not
    // in the User wrapper.
    UserName,
};

// With the number left out a fault means every call of the operation, as in {Call::Create};
// {Call::LocalNickname, 2} lets the first read work and fails the second.
struct Fault {
    Call call;
    int number = 0;
};

// Which calls fail, counted over one test, and every call made, in order.
class FaultPlan {
public:
    explicit FaultPlan(std::vector<Fault> faults) : faults_(std::move(faults)) {}
    // Asking is what counts the call, so each wrapper must ask exactly once per operation, before
    // it passes the call on. With the fault {SetNickname, 2} the first question makes the count 1
    // and returns false, the second makes it 2 and returns true. The call is recorded in both
    // cases.
    bool fails(Call call) {
        made_.push_back(call);
        // A missing entry starts at 0, so the first call of an operation gets number 1, matching
        // the numbering of the faults.
        const int number = ++counts_[call];
        return std::any_of(faults_.begin(), faults_.end(), [&](const Fault& f) {
            return f.call == call && (f.number == 0 || f.number == number);
        });
    }
    // Every later call works.
    void heal() { faults_.clear(); }
    const std::vector<Call>& made() const { return made_; }

private:
    std::vector<Fault> faults_;
    // Healing leaves these counts alone; they run on from the start of the test.
    std::map<Call, int> counts_;
    std::vector<Call> made_;
};

// The built-in messenger with the planned calls failing: the client's own
// operations, and the session and sender handed to each incoming-text event.
class PlannedClient final : public MessengerClient, private TextReceivedHandler {
public:
    // Both are held by reference and must outlive the client, which Quib may share.
    PlannedClient(LocalMessenger& real, FaultPlan& plan) : real_(real), plan_(plan) {}

    Result<std::u16string> localNickname() override {
        // A planned failure returns before the real messenger is touched, so its nickname, status
        // and conversations stay as they were. The tables rely on this when they expect the old
        // values after a failed step.
        if (plan_.fails(Call::LocalNickname)) return Result<std::u16string>::failure("nickname unreadable");
        return real_.localNickname();
    }
    Outcome setNickname(const std::u16string& nickname) override {
        if (plan_.fails(Call::SetNickname)) return Outcome::failure("nickname refused");
        return real_.setNickname(nickname);
    }
    Outcome setStatus(StatusCode code) override {
        if (plan_.fails(Call::SetStatus)) return Outcome::failure("status refused");
        return real_.setStatus(code);
    }
    void subscribe(TextReceivedHandler* handler) override {
        handler_ = handler;
        // The wrapper puts itself between the messenger and Quib, so that it can wrap the session
        // and the sender of each message. A null handler is passed on as null, which keeps the
        // messenger from calling a wrapper that has nobody to tell.
        real_.subscribe(handler != nullptr ? this : nullptr);
    }

private:
    class Session final : public ImSession {
    public:
        // Shares ownership of the real session, so it stays valid as long as Quib holds the
        // wrapper.
        Session(std::shared_ptr<ImSession> real, FaultPlan& plan) : real_(std::move(real)), plan_(plan) {}
        Outcome sendText(const std::u16string& header, const std::u16string& text) override {
            if (plan_.fails(Call::SendText)) return Outcome::failure("conversation closed");
            return real_->sendText(header, text);
        }
        // Not a planned call: it can't be made to fail and doesn't show up in the list of calls
        // made.
        std::u16string conversationKey() const override { return real_->conversationKey(); }

    private:
        std::shared_ptr<ImSession> real_;
        FaultPlan& plan_;
    };

    class User final : public MessengerUser {
    public:
        User(std::shared_ptr<MessengerUser> real, FaultPlan& plan) : real_(std::move(real)), plan_(plan) {}
        Result<std::u16string> userName() override {
            if (plan_.fails(Call::UserName)) return Result<std::u16string>::failure("name unreadable");
            return real_->userName();
        }
        // Like the conversation key, the address is passed through without being counted.
        std::u16string address() const override { return real_->address(); }

    private:
        std::shared_ptr<MessengerUser> real_;
        FaultPlan& plan_;
    };

    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> session, std::shared_ptr<MessengerUser> user,
                               const std::u16string& header, const std::u16string* text, bool* enableDefault) override {
        // With no handler there is nobody to answer, and the messenger is told success.
        if (handler_ == nullptr) return Outcome::success();
        // Each message gets new wrappers, but they share the one plan, so call numbers continue
        // from message to message. The header, the text and the enableDefault pointer go through
        // unchanged, and the handler's own outcome is returned.
        return handler_->MSN_OnTextReceived(std::make_shared<Session>(std::move(session), plan_),
                                            std::make_shared<User>(std::move(user), plan_), header, text,
                                            enableDefault);
    }

    LocalMessenger& real_;
    FaultPlan& plan_;
    TextReceivedHandler* handler_ = nullptr;
};

class PlannedFactory final : public MessengerFactory {
public:
    // The client is made once, here, and each successful create() hands out that same object, so
    // its subscription is shared too.
    PlannedFactory(LocalMessenger& real, FaultPlan& plan) : client_(std::make_shared<PlannedClient>(real, plan)), plan_(plan) {}
    Result<std::shared_ptr<MessengerClient>> create() override {
        // Checked on each create(), so a fault without a number keeps the messenger unavailable
        // until the plan is healed.
        if (plan_.fails(Call::Create)) return Result<std::shared_ptr<MessengerClient>>::failure("the messenger is not running");
        return Result<std::shared_ptr<MessengerClient>>::of(client_);
    }

private:
    std::shared_ptr<PlannedClient> client_;
    FaultPlan& plan_;
};

// What the conversation window is like when Quib starts.
enum class Window : std::uint8_t { Open, None, NotAnswering };

// Records each level Quib stores, whether or not the redraw drew it.
class LevelWatcher final : public EmotionWatcher {
public:
    // Keeps repeats and zeros as well, which lets a test tell a stored 0 from no store at all.
    void emotionSet(std::int16_t level) override { levels.push_back(level); }
    std::vector<std::int16_t> levels;
};

// One Quib on the built-in messenger: the user Sam, the contact Ann.
struct Rig {
    // The messenger is prepared before any call by Quib. These steps go straight to the real
    // messenger and not through the planned client, so they are neither counted nor able to fail
    // by plan.
    explicit Rig(std::vector<Fault> faults, Window window = Window::Open)
        : plan(std::move(faults)), factory(messenger, plan) {
        messenger.addContact(u"Ann");
        if (window != Window::None) {
            EXPECT_TRUE(messenger.openConversation(u"Ann").ok());
        }
        // Comes after opening, since the window that stops answering is the one opened above.
        if (window == Window::NotAnswering) messenger.setAnswering(u"Ann", false);
        quib.setEmotionWatcher(&watcher);
    }

    // Quib's greeting is found under Speaker::User and its automatic answers under
    // Speaker::Assistant, so the tests can check the two apart although they share Ann's
    // conversation.
    std::vector<std::u16string> linesFrom(local::Speaker speaker) const {
        std::vector<std::u16string> out;
        for (const auto& line : messenger.conversation(u"Ann"))
            if (line.speaker == speaker) out.push_back(line.text);
        return out;
    }
    std::vector<std::u16string> log() const {
        std::vector<std::u16string> out;
        for (std::size_t i = 0; i < quib.List1().size(); ++i) out.emplace_back(quib.List1().line(i));
        return out;
    }

    // The wait of every message an unanswering window held up, as Quib bounded it;
    // none is spent, so a row with such a window takes no longer than the others.
    std::vector<std::chrono::milliseconds> waits;
    // The messenger calls this function in place of a real wait, so the bound is recorded and no
    // time passes. The list it fills is declared above it and therefore outlives it.
    LocalMessenger messenger{u"Sam", [this](std::chrono::milliseconds wait) { waits.push_back(wait); }};
    FaultPlan plan;
    // Takes references to the messenger and the plan, so it has to be declared after both.
    PlannedFactory factory;
    fakes::FakeCanvas canvas;
    LevelWatcher watcher;
    // Declared last because members are built in order and destroyed in reverse: all that Quib is
    // given exists before it and is still there while it is destroyed.
    Quib quib{replyTable(), fromUtf8(build::kSiteAddress), factory, messenger, canvas};
};

// Rows are named after the behaviour they check.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    // GoogleTest accepts only letters, digits and underscores here, and the names within one table
    // must differ.
    return row.param.name;
}

// Sam's nickname once start-up has tagged it; a restore that fails at the nickname must leave
// exactly this.
const std::u16string kTagged = u"Sam [Quib Loaded]";

std::vector<std::u16string> greeting() {
    // The address comes from the same build setting that the rig gives Quib, so the expected text
    // follows a changed setting by itself.
    return {std::u16string(kGreetingFirstLine), greetingSecondLine(fromUtf8(build::kSiteAddress))};
}

// ---------------------------------------------------------------- start-up

struct StartUpCase {
    const char* name;
    std::vector<Fault> faults;
    Window window;
    const char* error;  // how the failure report begins; null: start-up completes
    std::u16string nickname;
    StatusCode status;
    // Filled from the first nickname read: still empty when that read fails, but kept when a later
    // step does.
    std::u16string text1;
    // Filled from the second read, so in the SecondNicknameRead row Text1 is Sam while this is
    // empty.
    std::u16string text3;
    bool greeted;
    bool attached;         // MSN holds the client
    // A length into kStartUpCalls: 3 means Create and both nickname reads, with neither the
    // nickname nor the status set. It is signed because it is added to an iterator.
    std::ptrdiff_t calls;  // how many of the start-up's calls of the messenger were made, in order
    std::size_t waited;    // messages that waited out their whole bound for the window
};

// Start-up's calls of the messenger, in the order made.
const std::vector<Call> kStartUpCalls = {Call::Create, Call::LocalNickname, Call::LocalNickname, Call::SetNickname,
                                         Call::SetStatus};

// Quib waits at most a second for the window to handle each message.
constexpr std::chrono::milliseconds kQuibsWait{1000};

// GoogleTest finds this by its name and prints the row's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class StartUpFaults : public ::testing::TestWithParam<StartUpCase> {};

// Runs one start-up per row and compares all that it leaves behind. Start-up undoes nothing: when
// setting Away fails, the nickname stays tagged, both text boxes stay filled and the client stays
// attached.
TEST_P(StartUpFaults, StopAtTheFirstFailedStepAndKeepWhatWasDone) {
    const StartUpCase& c = GetParam();
    Rig rig(c.faults, c.window);
    const Outcome result = rig.quib.Form_Load();
    if (c.error == nullptr) {
        EXPECT_TRUE(result.ok()) << result.error();
    } else {
        ASSERT_FALSE(result.ok());
        // Only the beginning is compared, so the rest of the report may change its wording without
        // breaking the table.
        EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
    }
    EXPECT_EQ(rig.messenger.nickname(), c.nickname);
    EXPECT_EQ(rig.messenger.status(), c.status);
    EXPECT_EQ(rig.quib.Text1(), c.text1);
    EXPECT_EQ(rig.quib.Text3(), c.text3);
    // A row without a greeting expects no line at all from the user, so a greeting of which only
    // one line got through fails the test as well.
    EXPECT_EQ(rig.linesFrom(local::Speaker::User), c.greeted ? greeting() : std::vector<std::u16string>{});
    EXPECT_EQ(rig.quib.MSN() != nullptr, c.attached);
    // Compares order and number together. For TaggingTheNickname the 4 calls are Create,
    // LocalNickname twice and SetNickname; a SetStatus after the failed tag would make the lists
    // differ.
    EXPECT_EQ(rig.plan.made(), std::vector<Call>(kStartUpCalls.begin(), kStartUpCalls.begin() + c.calls))
        << "a failed step is the last call made";
    // Built as so many copies of one value: 6 gives six waits of 1000 ms, and 0 an empty list.
    // Both the number of waits and the bound of each are checked.
    EXPECT_EQ(rig.waits, std::vector<std::chrono::milliseconds>(c.waited, kQuibsWait));
}

constexpr Fault kCreate{Call::Create};
// The two reads are the same operation, so only the number tells them apart.
constexpr Fault kFirstRead{Call::LocalNickname, 1};
constexpr Fault kSecondRead{Call::LocalNickname, 2};
constexpr Fault kTag{Call::SetNickname};
constexpr Fault kAway{Call::SetStatus};

constexpr const char* kAttach = "Could not attach to the messenger";
// Both reads report the same words; the rows tell them apart by Text1 and by the number of calls.
constexpr const char* kRead = "Could not read your nickname";
constexpr const char* kSetNick = "Could not set your nickname";
constexpr const char* kSetAway = "Could not set your status to Away";
constexpr const char* kRestore = "Could not restore your nickname";
constexpr const char* kSetOnline = "Could not set your status to Online";
constexpr auto kOnline = StatusCode::Online;
constexpr auto kAwayCode = StatusCode::Away;

// clang-format off
const StartUpCase kStartUpCases[] = {
    // name                              faults                    window               error     nickname  status     Text1   Text3   greeted attached calls waited
    {"NothingFails",                     {},                       Window::Open,         nullptr,  kTagged,  kAwayCode, u"Sam", u"Sam", true,  true,  5,     0},
    {"NoClient",                         {kCreate},                Window::Open,         kAttach,  u"Sam",   kOnline,   u"",    u"",    false, false, 1,     0},
    {"FirstNicknameRead",                {kFirstRead},             Window::Open,         kRead,    u"Sam",   kOnline,   u"",    u"",    false, true,  2,     0},
    {"SecondNicknameRead",               {kSecondRead},            Window::Open,         kRead,    u"Sam",   kOnline,   u"Sam", u"",    false, true,  3,     0},
    {"TaggingTheNickname",               {kTag},                   Window::Open,         kSetNick, u"Sam",   kOnline,   u"Sam", u"Sam", false, true,  4,     0},
    {"SettingAway",                      {kAway},                  Window::Open,         kSetAway, kTagged,  kOnline,   u"Sam", u"Sam", false, true,  5,     0},
    {"NoConversationWindow",             {},                       Window::None,         nullptr,  kTagged,  kAwayCode, u"Sam", u"Sam", false, true,  5,     0},
    {"ConversationWindowNotAnswering",   {},                       Window::NotAnswering, nullptr,  kTagged,  kAwayCode, u"Sam", u"Sam", false, true,  5,     6},
    // Pairs: the earlier failure decides; the later call is never made.
    {"NoClientAndFirstRead",             {kCreate, kFirstRead},    Window::Open,         kAttach,  u"Sam",   kOnline,   u"",    u"",    false, false, 1,     0},
    {"NoClientAndSecondRead",            {kCreate, kSecondRead},   Window::Open,         kAttach,  u"Sam",   kOnline,   u"",    u"",    false, false, 1,     0},
    {"NoClientAndTagging",               {kCreate, kTag},          Window::Open,         kAttach,  u"Sam",   kOnline,   u"",    u"",    false, false, 1,     0},
    {"NoClientAndAway",                  {kCreate, kAway},         Window::Open,         kAttach,  u"Sam",   kOnline,   u"",    u"",    false, false, 1,     0},
    {"NoClientAndNoWindow",              {kCreate},                Window::None,         kAttach,  u"Sam",   kOnline,   u"",    u"",    false, false, 1,     0},
    {"BothNicknameReads",                {kFirstRead, kSecondRead},Window::Open,         kRead,    u"Sam",   kOnline,   u"",    u"",    false, true,  2,     0},
    {"FirstReadAndTagging",              {kFirstRead, kTag},       Window::Open,         kRead,    u"Sam",   kOnline,   u"",    u"",    false, true,  2,     0},
    {"FirstReadAndAway",                 {kFirstRead, kAway},      Window::Open,         kRead,    u"Sam",   kOnline,   u"",    u"",    false, true,  2,     0},
    {"FirstReadAndNoWindow",             {kFirstRead},             Window::None,         kRead,    u"Sam",   kOnline,   u"",    u"",    false, true,  2,     0},
    {"SecondReadAndTagging",             {kSecondRead, kTag},      Window::Open,         kRead,    u"Sam",   kOnline,   u"Sam", u"",    false, true,  3,     0},
    {"SecondReadAndAway",                {kSecondRead, kAway},     Window::Open,         kRead,    u"Sam",   kOnline,   u"Sam", u"",    false, true,  3,     0},
    {"SecondReadAndNoWindow",            {kSecondRead},            Window::None,         kRead,    u"Sam",   kOnline,   u"Sam", u"",    false, true,  3,     0},
    {"TaggingAndAway",                   {kTag, kAway},            Window::Open,         kSetNick, u"Sam",   kOnline,   u"Sam", u"Sam", false, true,  4,     0},
    {"TaggingAndNoWindow",               {kTag},                   Window::None,         kSetNick, u"Sam",   kOnline,   u"Sam", u"Sam", false, true,  4,     0},
    {"AwayAndNoWindow",                  {kAway},                  Window::None,         kSetAway, kTagged,  kOnline,   u"Sam", u"Sam", false, true,  5,     0},
    {"AwayAndWindowNotAnswering",        {kAway},                  Window::NotAnswering, kSetAway, kTagged,  kOnline,   u"Sam", u"Sam", false, true,  5,     0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, StartUpFaults, ::testing::ValuesIn(kStartUpCases), caseName<StartUpCase>);

// ------------------------------------------- Restore Original Nickname

struct RestoreCase {
    const char* name;
    std::vector<Fault> faults;  // counted from the first call after start-up
    const char* error;
    std::u16string nickname;
    StatusCode status;
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

class RestoreFaults : public ::testing::TestWithParam<RestoreCase> {};

// Checks what a failed restore leaves behind, that messages are still answered afterwards, and
// that a second try gets through. The nickname goes first: when it fails the status stays Away,
// and when only the status fails the nickname is already Sam again.
TEST_P(RestoreFaults, StopAtTheFirstFailedStepAndKeepAnswering) {
    const RestoreCase& c = GetParam();
    // Start-up makes one setNickname and one setStatus call, so the restore's are the second.
    std::vector<Fault> faults;
    // Moves the count past start-up, so {SetNickname, 1} becomes {SetNickname, 2}. A row must
    // therefore give a number of at least 1: a 0, meaning every call, would become 1 and fail
    // start-up instead.
    for (Fault f : c.faults) faults.push_back({f.call, f.number + 1});
    Rig rig(faults);
    // Asserted, because the rows describe a restore after a complete start-up and mean nothing
    // without one.
    ASSERT_TRUE(rig.quib.Form_Load().ok());
    const Outcome result = rig.quib.RON_Click();
    if (c.error == nullptr) {
        EXPECT_TRUE(result.ok()) << result.error();
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
    }
    EXPECT_EQ(rig.messenger.nickname(), c.nickname);
    EXPECT_EQ(rig.messenger.status(), c.status);

    EXPECT_TRUE(rig.messenger.contactSends(u"Ann", u"hi").ok());
    // Exactly one line: the message is answered once, whether the restore before it worked or not.
    EXPECT_EQ(rig.log(), std::vector<std::u16string>{u"Ann: Hello"});

    // Given again with nothing failing, the restore completes.
    rig.plan.heal();
    // In the row where nothing fails this is a second restore after a complete one, which must
    // succeed too. In the others it shows that Quib still knows the original nickname after a
    // failed try.
    EXPECT_TRUE(rig.quib.RON_Click().ok());
    EXPECT_EQ(rig.messenger.nickname(), u"Sam");
    EXPECT_EQ(rig.messenger.status(), StatusCode::Online);
}

// clang-format off
const RestoreCase kRestoreCases[] = {
    {"NothingFails",      {},                                            nullptr,                                u"Sam",  StatusCode::Online},
    {"Nickname",          {{Call::SetNickname, 1}},                      kRestore,   kTagged, StatusCode::Away},
    {"Status",            {{Call::SetStatus, 1}},                        kSetOnline, u"Sam",  StatusCode::Away},
    {"NicknameAndStatus", {{Call::SetNickname, 1}, {Call::SetStatus, 1}}, kRestore,   kTagged, StatusCode::Away},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, RestoreFaults, ::testing::ValuesIn(kRestoreCases), caseName<RestoreCase>);

TEST(RestoreBeforeAttaching, IsAFailureThatChangesNothing) {
    // Every create() fails, so Quib never gets a client, neither at start-up nor in the restore.
    Rig rig({kCreate});
    ASSERT_FALSE(rig.quib.Form_Load().ok());
    const Outcome result = rig.quib.RON_Click();
    ASSERT_FALSE(result.ok());
    // The report must begin with the restore's own words, not with those for attaching, though the
    // missing client is the cause.
    EXPECT_TRUE(result.error().starts_with(kRestore)) << result.error();
    EXPECT_EQ(rig.messenger.nickname(), u"Sam");
    EXPECT_EQ(rig.messenger.status(), StatusCode::Online);
}

// ---------------------------------------------------------- dispatcher

struct AnswerCase {
    const char* name;
    std::u16string text;
    // Needs no shift as in the restore rows: start-up reads no user name and sends no text through
    // a session, so number 1 is the first such call made for Ann's message.
    std::vector<Fault> faults;
    bool redrawFails;
    // The text as it reaches the conversation, with its closing space; the log line for the same
    // answer has none, as in "Hello " and "Ann: Hello".
    std::vector<std::u16string> sent;
    std::vector<std::u16string> logged;
    std::optional<std::int16_t> level;  // stored once, whatever failed; none: no level is stored
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AnswerFaults : public ::testing::TestWithParam<AnswerCase> {};

// Sending, logging and redrawing are independent here. With a failed send the line is still
// logged, with an unreadable name the answer can still go out, and in both cases the level is
// still stored.
TEST_P(AnswerFaults, EachStepAbsorbsItsOwnFailureAndTheNextStillRuns) {
    const AnswerCase& c = GetParam();
    Rig rig(c.faults);
    ASSERT_TRUE(rig.quib.Form_Load().ok());
    ASSERT_TRUE(rig.quib.Form_Activate().ok());
    // Taken after Form_Activate, so it is the caption that was there just before the message came.
    const std::u16string captionBefore = rig.canvas.caption;
    // Set only now, so that the fault meets the redraw caused by the message and not the
    // activation above.
    if (c.redrawFails) rig.canvas.failAt = {fakes::FakeCanvas::Step::Fill};

    const Outcome answer = rig.messenger.contactSends(u"Ann", c.text);

    EXPECT_TRUE(answer.ok()) << "the client is always told success";
    // Quib must not hold on to the session once the message is handled, even when a step failed.
    EXPECT_EQ(rig.quib.Ses(), nullptr);
    EXPECT_EQ(rig.linesFrom(local::Speaker::Assistant), c.sent);
    EXPECT_EQ(rig.log(), c.logged);
    // A row that stores nothing expects 0, the level Quib has before the first message.
    EXPECT_EQ(rig.quib.emotionLevel(), c.level.value_or(0)) << "the stored level stays even when the redraw fails";
    // Separates the two cases that the line above can't: a stored 0 gives the list {0}, no store
    // gives an empty one. A level stored twice fails as well.
    EXPECT_EQ(rig.watcher.levels, c.level ? std::vector<std::int16_t>{*c.level} : std::vector<std::int16_t>{});
    if (c.redrawFails) {
        EXPECT_EQ(rig.canvas.caption, captionBefore) << "a redraw that fails at the fill never reaches the caption";
    }

    // The next message is answered as if nothing had failed.
    rig.canvas.failAt.clear();
    rig.plan.heal();
    EXPECT_TRUE(rig.messenger.contactSends(u"Ann", u"cool").ok());
    // One more than before, whatever that was: after a failed send the count goes from 0 to 1,
    // after a good one from 1 to 2.
    EXPECT_EQ(rig.linesFrom(local::Speaker::Assistant).size(), c.sent.size() + 1);
}

const Fault kSend{Call::SendText};
// Has no number, so for a personal reply it fails both the read for the text and the read for the
// log.
const Fault kName{Call::UserName};
// In the "ty" rows this loses the answer but not the log line, since the log asks for the name
// again and the second read works.
const Fault kFirstName{Call::UserName, 1};
// The opposite case: the answer goes out with the name, and only the log line is missing.
const Fault kSecondName{Call::UserName, 2};
// An empty optional, which is not the same as a level of 0: the "true" rows do store a 0.
constexpr std::optional<std::int16_t> kNotStored;

// clang-format off
const AnswerCase kAnswerCases[] = {
    // name                          text         faults                    redraw fails  sent                        logged                         level
    {"NothingFails",                 u"hi",       {},                       false, {u"Hello "},                 {u"Ann: Hello"},               5},
    {"Send",                         u"hi",       {kSend},                  false, {},                          {u"Ann: Hello"},               5},
    {"UserName",                     u"hi",       {kName},                  false, {u"Hello "},                 {},                            5},
    {"Redraw",                       u"hi",       {},                       true,  {u"Hello "},                 {u"Ann: Hello"},               5},
    {"SendAndUserName",              u"hi",       {kSend, kName},           false, {},                          {},                            5},
    {"SendAndRedraw",                u"hi",       {kSend},                  true,  {},                          {u"Ann: Hello"},               5},
    {"UserNameAndRedraw",            u"hi",       {kName},                  true,  {u"Hello "},                 {},                            5},
    {"SendUserNameAndRedraw",        u"hi",       {kSend, kName},           true,  {},                          {},                            5},
    // A personal reply asks for the name twice: once to build the text, once for the log.
    {"NameBeforeSendsName",          u"ty",       {},                       false, {u"Ann:) No Problem "},      {u"Ann: :) No Problem"},       5},
    {"NameBeforeFirstName",          u"ty",       {kFirstName},             false, {},                          {u"Ann: :) No Problem"},       5},
    {"NameBeforeSecondName",         u"ty",       {kSecondName},            false, {u"Ann:) No Problem "},      {},                            5},
    {"NameBeforeBothNames",          u"ty",       {kFirstName, kSecondName},false, {},                          {},                            5},
    {"NameBeforeSendAndSecondName",  u"ty",       {kSend, kSecondName},     false, {},                          {},                            5},
    {"NameBeforeFirstNameAndRedraw", u"ty",       {kFirstName},             true,  {},                          {u"Ann: :) No Problem"},       5},
    {"NameBeforeSend",               u"ty",       {kSend},                  false, {},                          {u"Ann: :) No Problem"},       5},
    {"NameBeforeRedraw",             u"ty",       {},                       true,  {u"Ann:) No Problem "},      {u"Ann: :) No Problem"},       5},
    {"NameBeforeSendAndBothNames",   u"ty",       {kSend, kName},           false, {},                          {},                            5},
    {"NameBeforeSendAndRedraw",      u"ty",       {kSend},                  true,  {},                          {u"Ann: :) No Problem"},       5},
    {"NameBeforeBothNamesAndRedraw", u"ty",       {kName},                  true,  {},                          {},                            5},
    {"NameBeforeAllThree",           u"ty",       {kSend, kName},           true,  {},                          {},                            5},
    {"NameAfterSend",                u"goodbye",  {kSend},                  false, {},                          {u"Ann: Goodbye"},             -3},
    {"NameAfterFirstName",           u"goodbye",  {kFirstName},             false, {},                          {u"Ann: Goodbye"},             -3},
    {"NoLogLineSend",                u"what",     {kSend},                  false, {},                          {},                            5},
    {"NoLogLineUserName",            u"what",     {kName},                  false, {u"hu "},                    {},                            5},
    {"NoChangeRedraw",               u"true",     {},                       true,  {u"Well Thank You "},        {u"Ann: Well Thank You"},      0},
    {"NoChangeSendAndUserName",      u"true",     {kSend, kName},           false, {},                          {},                            0},
    {"UnmatchedAsksNothing",         u"Hi",       {kSend, kName},           true,  {},                          {},                            kNotStored},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, AnswerFaults, ::testing::ValuesIn(kAnswerCases), caseName<AnswerCase>);

}  // namespace
}  // namespace quib
