// The built-in messenger: an in-process stand-in for the messenger client,
// used where no such client runs. It holds one signed-in user (nickname and
// status) and contacts, each known by its display name and owning one session
// with its conversation. It is the MessengerClient that Quib attaches to, and
// it is also the window system for its conversation windows: each open
// conversation has a top-level window that answers window messages as the
// client's own window does (an "IMWindowClass" window with the history and
// the input box, two "RichEdit20A" children, and a "Button" child, Send).
//
// Front ends see everything that happens through LocalObserver and act as the
// contacts or the user with contactSends, setInputText and pressSend. Every
// operation of the client interface can be made to fail on demand, and a
// conversation window can be made to stop answering.
//
// Single-threaded like the rest of Quib; observers are told synchronously,
// after the messenger's own state has changed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Outcome.h"
#include "messenger/MessengerClient.h"
#include "messenger/WindowMessages.h"

namespace quib::local {

// The operations of the client interface, each of which can be made to fail.
enum class Operation : std::uint8_t { LocalNickname, SetNickname, SetStatus, SendText, UserName };
inline constexpr std::array<Operation, 5> kOperations = {Operation::LocalNickname, Operation::SetNickname,
                                                         Operation::SetStatus, Operation::SendText,
                                                         Operation::UserName};
// The operation's name as the client interface spells it: "localNickname", "sendText", ...
std::string_view operationName(Operation operation);
std::optional<Operation> operationNamed(std::string_view name);

// Who wrote a line of a conversation.
enum class Speaker : std::uint8_t {
    Contact,    // the contact, by contactSends
    User,       // the user, with the conversation window's Send button
    Assistant,  // whoever holds the session (Quib), by sendText
};

struct ChatLine {
    Speaker speaker = Speaker::Contact;
    std::u16string text;
    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

// The children of a conversation window, so that windows laid out unlike the
// client's usual one can be opened too.
enum class ControlRole : std::uint8_t {
    History,     // shows the conversation; holds no text of its own
    InputBox,    // what the Send button sends
    SendButton,  // space down then up sends the input box
};

struct ChildControl {
    std::string className;
    ControlRole role = ControlRole::History;
};

// The client's own names for the classes of its conversation window and its children.
inline constexpr std::string_view kConversationWindowClass = "IMWindowClass";
inline constexpr std::string_view kRichEditClass = "RichEdit20A";
inline constexpr std::string_view kButtonClass = "Button";

struct WindowLayout {
    std::string className{kConversationWindowClass};
    // In window order: FindWindowExA walks them from the first.
    std::vector<ChildControl> controls = {
        {std::string(kRichEditClass), ControlRole::History},
        {std::string(kRichEditClass), ControlRole::InputBox},
        {std::string(kButtonClass), ControlRole::SendButton},
    };
};

// Told of each change, after it happened. Contacts are named by display name.
class LocalObserver {
public:
    virtual ~LocalObserver() = default;
    virtual void nicknameSet(const std::u16string& /*nickname*/) {}
    virtual void statusSet(StatusCode /*code*/) {}
    virtual void conversationOpened(const std::u16string& /*contact*/) {}
    virtual void conversationClosed(const std::u16string& /*contact*/) {}
    // The input box of the contact's window was given this whole text (WM_SETTEXT
    // or setInputText). Emptying it by sending is not reported here: "said" implies it.
    virtual void typed(const std::u16string& /*contact*/, const std::u16string& /*text*/) {}
    // The Send button sent the input box's text to the contact as the user's own message.
    virtual void said(const std::u16string& /*contact*/, const std::u16string& /*text*/) {}
    // sendText on the contact's session delivered this text (Quib's replies).
    virtual void replySent(const std::u16string& /*contact*/, const std::u16string& /*header*/,
                           const std::u16string& /*text*/) {}
    // The contact's text arrived; told before the incoming-text event is raised.
    virtual void contactSaid(const std::u16string& /*contact*/, const std::u16string& /*text*/) {}
    // Someone now handles the incoming-text events (true), or no one does any
    // more (false); told only when that changes.
    virtual void answeringChanged(bool /*answering*/) {}
};

class LocalMessenger final : public MessengerClient, public WindowMessages {
public:
    // The header that comes with a contact's text in the incoming-text event.
    static constexpr std::u16string_view kIncomingHeader =
        u"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";

    // How a window that does not answer holds its sender up: for the sender's
    // whole wait, which the calling thread sleeps out unless another way of
    // waiting is handed in (a test sees each wait without spending it).
    using WaitOut = std::function<void(std::chrono::milliseconds)>;
    static void sleepOut(std::chrono::milliseconds wait);

    // Signed in with the nickname, status Online, no contacts.
    explicit LocalMessenger(std::u16string nickname = u"Me", WaitOut waitOut = sleepOut);
    // Sessions and users still held elsewhere fail every call from then on.
    ~LocalMessenger() override;
    LocalMessenger(const LocalMessenger&) = delete;
    LocalMessenger& operator=(const LocalMessenger&) = delete;

    const std::u16string& nickname() const { return nickname_; }
    StatusCode status() const { return status_; }

    // Every later call of the operation fails (true) or works again (false).
    void setFailing(Operation operation, bool fails);
    bool failing(Operation operation) const;

    // Observers must outlive their registration; adding one twice tells it twice.
    void addObserver(LocalObserver* observer);
    void removeObserver(LocalObserver* observer);

    // Adds a contact with a session of its own; a known name is left as it is.
    // A messenger that hears from ever new contacts must not grow without end:
    // once it holds twice kContactsKept, the contacts heard from least recently
    // are forgotten until kContactsKept are left, but never one whose
    // conversation window is open, whose window was made not to answer, or
    // whose session or user someone still holds. A forgotten contact comes
    // back as new when added again, with an empty conversation.
    void addContact(const std::u16string& name);
    static constexpr std::size_t kContactsKept = 1000;
    std::size_t contactCount() const { return contacts_.size(); }
    bool hasContact(const std::u16string& name) const;
    // Null for an unknown contact.
    std::shared_ptr<ImSession> session(const std::u16string& name);
    std::shared_ptr<MessengerUser> user(const std::u16string& name);
    // How much of a conversation is kept: a messenger left running for days must
    // not grow without end, so only the latest lines are remembered.
    static constexpr std::size_t kHistoryLines = 1000;

    // The latest lines said in the contact's session (at most kHistoryLines),
    // oldest first; empty for an unknown contact.
    std::span<const ChatLine> conversation(const std::u16string& name) const;

    // The contact sends a text to the user: it joins the conversation and the
    // incoming-text event is raised with the contact's session and user. Gives
    // the handler's answer; fails for an unknown contact. No window is opened.
    Outcome contactSends(const std::u16string& name, const std::u16string& text);

    // Opens the contact's conversation window after those already open (FindWindowA
    // finds the earliest). A contact has at most one: an open one is given back as it is.
    Result<WindowHandle> openConversation(const std::u16string& name, const WindowLayout& layout = {});
    // Its handles stop naming windows; the conversation itself stays.
    void closeConversation(const std::u16string& name);
    // No window when the contact has none open.
    WindowHandle conversationWindow(const std::u16string& name) const;
    // A window that does not answer lets every message to it and its children wait
    // the sender's whole wait (through WaitOut) and then gives TimedOut. Holds for
    // the contact's windows now and later.
    void setAnswering(const std::u16string& name, bool answers);

    // The user at the keyboard: replaces the input box's text, or sends it as the
    // Send button does. Both fail when the window or that control is missing.
    Outcome setInputText(const std::u16string& name, const std::u16string& text);
    Outcome pressSend(const std::u16string& name);
    // Empty when there is no window or no input box.
    std::u16string inputText(const std::u16string& name) const;

    // MessengerClient
    Result<std::u16string> localNickname() override;
    Outcome setNickname(const std::u16string& nickname) override;
    Outcome setStatus(StatusCode code) override;
    void subscribe(TextReceivedHandler* handler) override;
    // Whether a handler is subscribed to the incoming-text events.
    bool answering() const { return handler_ != nullptr; }

    // WindowMessages. Top-level windows are the conversation windows; titles
    // ("NAME - Conversation", a control's text) and classes are matched without
    // regard to case. A null parent in FindWindowExA walks the top-level windows.
    WindowHandle FindWindowA(const char* lpClassName, const char* lpWindowName) override;
    WindowHandle FindWindowExA(WindowHandle hWndParent, WindowHandle hWndChildAfter, const char* lpszClass,
                               const char* lpszWindow) override;
    // WM_SETTEXT sets the window's text (for the input box: its whole content);
    // space down then up on the Send button sends; other messages are handled
    // and change nothing.
    MessageAnswer SendMessageA(WindowHandle hWnd, std::uint32_t Msg, std::uintptr_t wParam, std::intptr_t lParam,
                               std::chrono::milliseconds wait) override;

private:
    class Session;
    class User;
    struct Contact;
    struct Control;
    struct Window;

    friend class Session;
    friend class User;

    void remember(Contact& contact, ChatLine line);
    // Forgets the contacts heard from least recently that nothing else holds.
    void forgetQuietContacts();
    bool forgettable(const Contact& contact) const;
    Outcome sendFrom(const std::u16string& contact, const std::u16string& header, const std::u16string& text);
    Result<std::u16string> nameOf(const std::u16string& contact) const;

    Contact* contact(const std::u16string& name);
    const Contact* contact(const std::u16string& name) const;
    Window* window(WindowHandle handle);
    Window* windowOf(const std::u16string& contact);
    const Window* windowOf(const std::u16string& contact) const;
    Control* controlOf(Window& window, ControlRole role);
    // Sends the input box's text, if there is any, as the user's message.
    void send(Window& window);
    Outcome failure(Operation operation) const;

    template <class Call>
    void tell(Call call) const;

    std::u16string nickname_;
    WaitOut waitOut_;
    StatusCode status_ = StatusCode::Online;
    std::array<bool, kOperations.size()> failing_{};
    std::vector<LocalObserver*> observers_;
    TextReceivedHandler* handler_ = nullptr;
    // Looked up by name at each step of every message: hashed, not ordered.
    std::unordered_map<std::u16string, std::unique_ptr<Contact>> contacts_;
    std::vector<std::unique_ptr<Window>> windows_;  // in the order opened
    std::uint64_t nextHandle_ = 1;
    // Counts every line said and contact added: a contact's latest count tells
    // how recently it was heard from.
    std::uint64_t heard_ = 0;
    // The number of contacts at which the quiet ones are forgotten next; raised
    // when too few could be, so that a sweep's cost stays a share of the adds.
    std::size_t forgetAt_ = 2 * kContactsKept;
};

}  // namespace quib::local
