// The main window's state and behaviour without any toolkit: the messenger
// client, the session being answered, the mood, the nickname read at start-up,
// the reply log; the start-up sequence, Restore Original Nickname and Clear.
// A front end (the Qt window, the console) owns one and forwards its events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ReplyLog.h"
#include "common/Outcome.h"
#include "emotion/Emotion.h"
#include "emotion/EmotionBar.h"
#include "messenger/MessengerClient.h"
#include "messenger/Module4.h"
#include "reply/Dispatcher.h"
#include "reply/ReplyTable.h"
#include "settings/AnswerGate.h"
#include "settings/ReplyChoice.h"

namespace quib {

// The Clear box as the toolkit has it: unchecking it raises its Click again
// when the value changes.
class ClearBox {
public:
    virtual ~ClearBox() = default;
    virtual void setUnchecked() = 0;
};

// Told of each stored level, whether or not the redraw drew anything.
class EmotionWatcher {
public:
    virtual ~EmotionWatcher() = default;
    virtual void emotionSet(std::int16_t level) = 0;
};

// Told of each message that a rule would have answered but the gate held back.
class HoldWatcher {
public:
    virtual ~HoldWatcher() = default;
    // from: the sender as Quib names it in replies, else its address.
    virtual void held(const std::u16string& from, HoldReason reason) = 0;
};

// Whom a line of the reply log is about: the contact as the line names it, and its address.
struct LogLineSender {
    std::u16string name;
    std::u16string address;
    bool operator==(const LogLineSender&) const = default;
};

inline constexpr std::u16string_view kLoadedTag = u" [Quib Loaded]";
inline constexpr std::u16string_view kGreetingFirstLine = u"Hello I Am Quib, An Msn Messenger Assistant";
std::u16string greetingSecondLine(std::u16string_view siteAddress);

class Quib final : public TextReceivedHandler, private DispatcherHost, private EmotionRedraw {
public:
    // clock: the time the gate goes by, the machine's unless a test or a benchmark gives its own.
    Quib(const ReplyTable& table, std::u16string_view siteAddress, MessengerFactory& messenger,
         WindowMessages& windows, BarCanvas& canvas, const GateClock& clock = systemClock());
    ~Quib() override;
    Quib(const Quib&) = delete;
    Quib& operator=(const Quib&) = delete;

    // The load event: attaches to the client, marks nickname and status, types the
    // greeting. Stops at the first failed step; what the earlier steps did stays.
    Outcome Form_Load();
    // The activate event: redraws the bar and its caption.
    Outcome Form_Activate() { return showemotion(); }
    // Restore Original Nickname: the nickname read at start-up, and Online.
    Outcome RON_Click();
    // Clear: unchecks the box (which may run this again, nested) and empties the log.
    void Check1_Click(ClearBox& check1);

    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession, std::shared_ptr<MessengerUser> pSourceUser,
                               const std::u16string& bstrMsgHeader, const std::u16string* bstrMsgText,
                               bool* pfEnableDefault) override;

    // Stops the client's events from reaching this window, for a program that is ending.
    void stopAnswering();

    void setEmotionWatcher(EmotionWatcher* watcher) { watcher_ = watcher; }
    void setHoldWatcher(HoldWatcher* watcher) { holdWatcher_ = watcher; }
    // Whom Quib answers, in front of the dispatcher.
    AnswerGate& gate() { return gate_; }

    const std::shared_ptr<MessengerClient>& MSN() const { return msn_; }
    const std::shared_ptr<ImSession>& Ses() const { return ses_; }
    std::int16_t emotionLevel() const override { return emotion_.emotionLevel(); }
    const std::u16string& Text1() const { return text1_; }
    const std::u16string& Text3() const { return text3_; }
    ReplyLog& List1() { return list1_; }
    const ReplyLog& List1() const { return list1_; }
    // Whom the line of List1 is about; nothing for a line that is not there.
    std::optional<LogLineSender> senderOfLine(std::size_t index) const;

private:
    void setSes(std::shared_ptr<ImSession> session) override { ses_ = std::move(session); }
    Outcome appendToList1(std::u16string line) override;
    Outcome SetEmotion(std::int16_t newLvl) override;
    Outcome showemotion() override;
    // Carries out a reply of the user's settings (their own row or the away
    // message) as the dispatcher carries out a built-in row: Send, Log and
    // Level, each absorbing its own failure; the mood changes by nothing.
    // named: "{name}" in the text stands for the sender's name; address: the sender's.
    void answerWith(const std::u16string& text, bool named, const std::shared_ptr<ImSession>& session,
                    MessengerUser* sender, std::u16string address);

    const ReplyTable& table_;
    std::u16string siteAddress_;
    MessengerFactory& messenger_;
    Module4 module4_;
    BarCanvas& canvas_;
    EmotionWatcher* watcher_ = nullptr;
    HoldWatcher* holdWatcher_ = nullptr;
    AnswerGate gate_;
    ReplyChoice choice_;

    std::shared_ptr<MessengerClient> msn_;
    std::shared_ptr<ImSession> ses_;
    Emotion emotion_{*this};
    std::u16string text1_;
    std::u16string text3_;
    ReplyLog list1_;
    // The message being answered: its sender's address and the text that
    // follows the name in the line it logs, which together tell the name.
    struct Answering {
        std::u16string address;
        std::optional<std::u16string> logText;
    };
    std::optional<Answering> answering_;
    // The senders of List1's lines, one entry for each run of lines about the same contact.
    struct SenderRun {
        std::size_t firstLine = 0;
        LogLineSender sender;
    };
    std::vector<SenderRun> senders_;
};

}  // namespace quib
