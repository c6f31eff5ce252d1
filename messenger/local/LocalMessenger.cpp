#include "messenger/local/LocalMessenger.h"

#include <algorithm>
#include <bit>
#include <thread>

#include "messenger/CodePage.h"

namespace quib::local {

namespace {

constexpr std::size_t indexOf(Operation operation) { return static_cast<std::size_t>(operation); }

// Why a call the messenger cannot carry out fails.
constexpr const char* kClosed = "the messenger has closed";
constexpr const char* kNoSuchContact = "no contact of that name";
constexpr const char* kNoWindowOpen = "no conversation window open";

// A conversation window's title follows the contact's name; its Send button is captioned so.
constexpr std::u16string_view kTitleAfterName = u" - Conversation";
constexpr std::u16string_view kSendCaption = u"Send";

}  // namespace

std::string_view operationName(Operation operation) {
    switch (operation) {
        case Operation::LocalNickname: return "localNickname";
        case Operation::SetNickname: return "setNickname";
        case Operation::SetStatus: return "setStatus";
        case Operation::SendText: return "sendText";
        case Operation::UserName: return "userName";
    }
    return {};
}

// Compares against operationName, so each spelling exists once. The match is exact and
// case-sensitive: "sendText" gives SendText, "sendtext" gives nullopt.
std::optional<Operation> operationNamed(std::string_view name) {
    for (const Operation operation : kOperations)
        if (operationName(operation) == name) return operation;
    return std::nullopt;
}

// The session and the user hand their calls to the messenger, which may be gone
// before them: the messenger's destructor cuts the link.
class LocalMessenger::Session final : public ImSession {
public:
    Session(LocalMessenger* owner, std::u16string contact) : owner_(owner), contact_(std::move(contact)) {}
    Outcome sendText(const std::u16string& header, const std::u16string& text) override {
        if (owner_ == nullptr) return Outcome::failure(kClosed);
        return owner_->sendFrom(contact_, header, text);
    }
    // A contact has one conversation here, so the contact's name names it.
    std::u16string conversationKey() const override { return contact_; }
    void detach() { owner_ = nullptr; }

private:
    LocalMessenger* owner_;
    std::u16string contact_;
};

class LocalMessenger::User final : public MessengerUser {
public:
    User(LocalMessenger* owner, std::u16string contact) : owner_(owner), contact_(std::move(contact)) {}
    Result<std::u16string> userName() override {
        if (owner_ == nullptr) return Result<std::u16string>::failure(kClosed);
        return owner_->nameOf(contact_);
    }
    // Answered from the user's own copy of the name, so it still works after detach, unlike
    // userName.
    std::u16string address() const override { return contact_; }
    void detach() { owner_ = nullptr; }

private:
    LocalMessenger* owner_;
    std::u16string contact_;
};

struct LocalMessenger::Contact {
    std::u16string name;
    std::shared_ptr<Session> session;
    std::shared_ptr<User> user;
    std::vector<ChatLine> lines;
    bool windowAnswers = true;
    std::uint64_t lastHeard = 0;
};

struct LocalMessenger::Control {
    WindowHandle handle;
    std::string className;
    ControlRole role = ControlRole::History;
    std::u16string text;
    bool spaceDown = false;  // the Send button acts when the space key comes back up
};

struct LocalMessenger::Window {
    WindowHandle handle;
    std::u16string contact;
    std::string className;
    std::u16string text;  // the title
    std::vector<Control> controls;
};

void LocalMessenger::sleepOut(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

// An empty waitOut is replaced by sleepOut, because calling an empty std::function throws
// std::bad_function_call.
LocalMessenger::LocalMessenger(std::u16string nickname, WaitOut waitOut)
    : nickname_(std::move(nickname)), waitOut_(waitOut ? std::move(waitOut) : WaitOut(sleepOut)) {}

// Others may hold the shared pointers after the map is gone, so the back pointers are cleared
// while the contacts still exist; later calls then give kClosed instead of reaching a destroyed
// messenger.
LocalMessenger::~LocalMessenger() {
    for (auto& [name, contact] : contacts_) {
        contact->session->detach();
        contact->user->detach();
    }
}

void LocalMessenger::setFailing(Operation operation, bool fails) { failing_[indexOf(operation)] = fails; }

bool LocalMessenger::failing(Operation operation) const { return failing_[indexOf(operation)]; }

Outcome LocalMessenger::failure(Operation operation) const {
    return Outcome::failure(std::string(operationName(operation)) + " failed");
}

void LocalMessenger::addObserver(LocalObserver* observer) {
    if (observer != nullptr) observers_.push_back(observer);
}

void LocalMessenger::removeObserver(LocalObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <class Call>
void LocalMessenger::tell(Call call) const {
    // A copy, so an observer may add or remove observers while being told; the
    // few there usually are are copied onto the stack, as this runs for every line.
    constexpr std::size_t kOnStack = 4;
    if (observers_.size() <= kOnStack) {
        std::array<LocalObserver*, kOnStack> few{};
        const std::size_t count = observers_.size();
        std::copy(observers_.begin(), observers_.end(), few.begin());
        for (std::size_t i = 0; i < count; ++i) call(*few[i]);
        return;
    }
    const std::vector<LocalObserver*> observers = observers_;
    for (LocalObserver* observer : observers) call(*observer);
}

void LocalMessenger::subscribe(TextReceivedHandler* handler) {
    const bool was = handler_ != nullptr;
    handler_ = handler;
    // Swapping one handler for another, or null for null, leaves the answer to "is anyone
    // handling" unchanged and is not announced.
    if (was != (handler_ != nullptr)) tell([&](LocalObserver& o) { o.answeringChanged(handler_ != nullptr); });
}

void LocalMessenger::addContact(const std::u16string& name) {
    if (contacts_.contains(name)) return;
    auto added = std::make_unique<Contact>();
    added->name = name;
    added->session = std::make_shared<Session>(this, name);
    added->user = std::make_shared<User>(this, name);
    added->lastHeard = ++heard_;
    contacts_.emplace(name, std::move(added));
    if (contacts_.size() >= forgetAt_) forgetQuietContacts();
}

bool LocalMessenger::forgettable(const Contact& contact) const {
    // Only the messenger holds the session and the user: no one can tell they went.
    return contact.windowAnswers && contact.session.use_count() == 1 && contact.user.use_count() == 1 &&
           windowOf(contact.name) == nullptr;
}

void LocalMessenger::forgetQuietContacts() {
    std::vector<std::pair<std::uint64_t, const std::u16string*>> quiet;
    quiet.reserve(contacts_.size());
    for (const auto& [name, known] : contacts_)
        if (forgettable(*known)) quiet.emplace_back(known->lastHeard, &known->name);
    const std::size_t excess = contacts_.size() > kContactsKept ? contacts_.size() - kContactsKept : 0;
    const std::size_t dropped = std::min(excess, quiet.size());
    std::nth_element(quiet.begin(), quiet.begin() + static_cast<std::ptrdiff_t>(dropped), quiet.end());
    // Copied first: the name lives in the contact that is erased.
    std::vector<std::u16string> names;
    names.reserve(dropped);
    for (std::size_t i = 0; i < dropped; ++i) names.push_back(*quiet[i].second);
    for (const std::u16string& name : names) contacts_.erase(name);
    forgetAt_ = std::max(2 * kContactsKept, 2 * contacts_.size());
}

bool LocalMessenger::hasContact(const std::u16string& name) const { return contact(name) != nullptr; }

LocalMessenger::Contact* LocalMessenger::contact(const std::u16string& name) {
    const auto found = contacts_.find(name);
    return found == contacts_.end() ? nullptr : found->second.get();
}

const LocalMessenger::Contact* LocalMessenger::contact(const std::u16string& name) const {
    const auto found = contacts_.find(name);
    return found == contacts_.end() ? nullptr : found->second.get();
}

std::shared_ptr<ImSession> LocalMessenger::session(const std::u16string& name) {
    Contact* known = contact(name);
    return known != nullptr ? known->session : nullptr;
}

std::shared_ptr<MessengerUser> LocalMessenger::user(const std::u16string& name) {
    Contact* known = contact(name);
    return known != nullptr ? known->user : nullptr;
}

std::span<const ChatLine> LocalMessenger::conversation(const std::u16string& name) const {
    const Contact* known = contact(name);
    if (known == nullptr) return {};
    const std::span<const ChatLine> all = known->lines;
    // The span looks into the contact's own lines, so the next remembered line may invalidate it;
    // with 1500 stored, it covers the last 1000.
    return all.size() > kHistoryLines ? all.last(kHistoryLines) : all;
}

void LocalMessenger::remember(Contact& contact, ChatLine line) {
    contact.lastHeard = ++heard_;
    auto& lines = contact.lines;
    lines.push_back(std::move(line));
    // Dropping the oldest half at a time keeps each line's share of the work constant.
    if (lines.size() >= 2 * kHistoryLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kHistoryLines));
}

Outcome LocalMessenger::contactSends(const std::u16string& name, const std::u16string& text) {
    Contact* sender = contact(name);
    if (sender == nullptr) return Outcome::failure(kNoSuchContact);
    remember(*sender, {Speaker::Contact, text});
    tell([&](LocalObserver& o) { o.contactSaid(name, text); });
    if (handler_ == nullptr) return Outcome::success();
    // Held here as well, so the objects outlive the event whatever the handler keeps.
    const std::shared_ptr<ImSession> session = sender->session;
    const std::shared_ptr<MessengerUser> user = sender->user;
    // The same header comes with every text: made once.
    static const std::u16string header(kIncomingHeader);
    bool enableDefault = true;
    return handler_->MSN_OnTextReceived(session, user, header, &text, &enableDefault);
}

Outcome LocalMessenger::sendFrom(const std::u16string& name, const std::u16string& header, const std::u16string& text) {
    // Both checks come before remember, so a refused reply leaves no line and no observer hears of
    // it. The header goes to the observers only; the history stores just the text.
    if (failing(Operation::SendText)) return failure(Operation::SendText);
    Contact* to = contact(name);
    if (to == nullptr) return Outcome::failure(kNoSuchContact);
    remember(*to, {Speaker::Assistant, text});
    tell([&](LocalObserver& o) { o.replySent(name, header, text); });
    return Outcome::success();
}

Result<std::u16string> LocalMessenger::nameOf(const std::u16string& name) const {
    if (failing(Operation::UserName)) return Result<std::u16string>::failure(failure(Operation::UserName));
    return Result<std::u16string>::of(name);
}

Result<std::u16string> LocalMessenger::localNickname() {
    if (failing(Operation::LocalNickname)) return Result<std::u16string>::failure(failure(Operation::LocalNickname));
    return Result<std::u16string>::of(nickname_);
}

Outcome LocalMessenger::setNickname(const std::u16string& nickname) {
    if (failing(Operation::SetNickname)) return failure(Operation::SetNickname);
    nickname_ = nickname;
    tell([&](LocalObserver& o) { o.nicknameSet(nickname_); });
    return Outcome::success();
}

Outcome LocalMessenger::setStatus(StatusCode code) {
    if (failing(Operation::SetStatus)) return failure(Operation::SetStatus);
    status_ = code;
    tell([&](LocalObserver& o) { o.statusSet(code); });
    return Outcome::success();
}

Result<WindowHandle> LocalMessenger::openConversation(const std::u16string& name, const WindowLayout& layout) {
    if (contact(name) == nullptr) return Result<WindowHandle>::failure(kNoSuchContact);
    // A second call ignores its layout and tells no observer.
    if (const Window* open = windowOf(name)) return Result<WindowHandle>::of(open->handle);
    auto opened = std::make_unique<Window>();
    // Windows and children draw on one counter that starts at 1 and never steps back, so 0 stays
    // free for "no window" and a closed window's handle is not given out again. With the usual
    // layout the first window gets 1, its children 2, 3 and 4, and the next window 5.
    opened->handle = WindowHandle{nextHandle_++};
    opened->contact = name;
    opened->className = layout.className;
    opened->text = name + std::u16string(kTitleAfterName);
    for (const ChildControl& child : layout.controls) {
        Control control{WindowHandle{nextHandle_++}, child.className, child.role, {}, false};
        if (child.role == ControlRole::SendButton) control.text = kSendCaption;
        opened->controls.push_back(std::move(control));
    }
    // Copied out first, because the push empties opened and an observer may close the window again
    // while being told.
    const WindowHandle handle = opened->handle;
    windows_.push_back(std::move(opened));
    tell([&](LocalObserver& o) { o.conversationOpened(name); });
    return Result<WindowHandle>::of(handle);
}

void LocalMessenger::closeConversation(const std::u16string& name) {
    const auto open = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->contact == name; });
    if (open == windows_.end()) return;
    windows_.erase(open);
    tell([&](LocalObserver& o) { o.conversationClosed(name); });
}

WindowHandle LocalMessenger::conversationWindow(const std::u16string& name) const {
    const Window* open = windowOf(name);
    return open != nullptr ? open->handle : WindowHandle{};
}

void LocalMessenger::setAnswering(const std::u16string& name, bool answers) {
    if (Contact* known = contact(name)) known->windowAnswers = answers;
}

// A child's handle gives the window that holds it, which lets SendMessageA apply the contact's
// answering state to messages for either.
LocalMessenger::Window* LocalMessenger::window(WindowHandle handle) {
    for (auto& w : windows_) {
        if (w->handle == handle) return w.get();
        for (const Control& c : w->controls)
            if (c.handle == handle) return w.get();
    }
    return nullptr;
}

LocalMessenger::Window* LocalMessenger::windowOf(const std::u16string& name) {
    for (auto& w : windows_)
        if (w->contact == name) return w.get();
    return nullptr;
}

const LocalMessenger::Window* LocalMessenger::windowOf(const std::u16string& name) const {
    for (const auto& w : windows_)
        if (w->contact == name) return w.get();
    return nullptr;
}

LocalMessenger::Control* LocalMessenger::controlOf(Window& w, ControlRole role) {
    for (Control& c : w.controls)
        if (c.role == role) return &c;
    return nullptr;
}

// Acts on the control directly and not through SendMessageA, so it works even while the window is
// set not to answer; the same goes for pressSend.
Outcome LocalMessenger::setInputText(const std::u16string& name, const std::u16string& text) {
    Window* open = windowOf(name);
    if (open == nullptr) return Outcome::failure(kNoWindowOpen);
    Control* input = controlOf(*open, ControlRole::InputBox);
    if (input == nullptr) return Outcome::failure("the conversation window has no input box");
    input->text = text;
    tell([&](LocalObserver& o) { o.typed(name, text); });
    return Outcome::success();
}

Outcome LocalMessenger::pressSend(const std::u16string& name) {
    Window* open = windowOf(name);
    if (open == nullptr) return Outcome::failure(kNoWindowOpen);
    if (controlOf(*open, ControlRole::SendButton) == nullptr)
        return Outcome::failure("the conversation window has no Send button");
    // Success means only that the button was there: send does nothing when the input box is
    // missing or empty.
    send(*open);
    return Outcome::success();
}

std::u16string LocalMessenger::inputText(const std::u16string& name) const {
    const Window* open = windowOf(name);
    if (open == nullptr) return {};
    for (const Control& c : open->controls)
        if (c.role == ControlRole::InputBox) return c.text;
    return {};
}

void LocalMessenger::send(Window& w) {
    Control* input = controlOf(w, ControlRole::InputBox);
    // As in the client, an empty box sends nothing.
    if (input == nullptr || input->text.empty()) return;
    std::u16string text = std::move(input->text);
    // A moved-from string has unspecified content, so the box is emptied explicitly.
    input->text.clear();
    // Copied because an observer may close the conversation while being told, which would destroy
    // w.
    const std::u16string name = w.contact;
    if (Contact* to = contact(name)) remember(*to, {Speaker::User, text});
    tell([&](LocalObserver& o) { o.said(name, text); });
}

WindowHandle LocalMessenger::FindWindowA(const char* lpClassName, const char* lpWindowName) {
    return FindWindowExA({}, {}, lpClassName, lpWindowName);
}

WindowHandle LocalMessenger::FindWindowExA(WindowHandle hWndParent, WindowHandle hWndChildAfter,
                                           const char* lpszClass, const char* lpszWindow) {
    // The search starts after hWndChildAfter, which must then be one of the walked windows.
    bool started = !hWndChildAfter;
    if (!hWndParent) {
        for (const auto& w : windows_) {
            // Titles are compared after toAnsi, as the wanted title is ANSI: a character the code
            // page lacks matches as "?".
            if (started && matchesWanted(lpszClass, w->className) && matchesWanted(lpszWindow, toAnsi(w->text)))
                return w->handle;
            if (w->handle == hWndChildAfter) started = true;
        }
        return {};
    }
    for (const auto& w : windows_) {
        if (w->handle != hWndParent) continue;
        for (const Control& c : w->controls) {
            if (started && matchesWanted(lpszClass, c.className) && matchesWanted(lpszWindow, toAnsi(c.text)))
                return c.handle;
            // Set only after the match test, so the starting child itself is not returned. With
            // children 2 (history), 3 (input) and 4 (button), asking for "richedit20a" after 2
            // gives 3, and after 3 gives none.
            if (c.handle == hWndChildAfter) started = true;
        }
        return {};
    }
    return {};
}

MessageAnswer LocalMessenger::SendMessageA(WindowHandle hWnd, std::uint32_t Msg, std::uintptr_t wParam,
                                           std::intptr_t lParam, std::chrono::milliseconds wait) {
    Window* target = hWnd ? window(hWnd) : nullptr;
    if (target == nullptr) return MessageAnswer::NoWindow;
    // Decided before the message is looked at, so a silent window changes nothing and even an
    // unknown message costs the wait.
    if (const Contact* owner = contact(target->contact); owner != nullptr && !owner->windowAnswers) {
        waitOut_(std::max(wait, std::chrono::milliseconds{0}));
        return MessageAnswer::TimedOut;
    }
    // Stays null when hWnd is the top-level window itself, which then gets the message instead of
    // a child.
    Control* control = nullptr;
    for (Control& c : target->controls)
        if (c.handle == hWnd) control = &c;

    switch (Msg) {
        case WM_SETTEXT: {
            const auto* ansi = std::bit_cast<const char*>(lParam);
            // A null pointer empties the text. Otherwise reading stops at the NUL, and each ANSI
            // byte becomes one UTF-16 unit.
            std::u16string text = ansi != nullptr ? fromAnsi(ansi) : std::u16string();
            if (control == nullptr) {
                target->text = std::move(text);
                return MessageAnswer::Handled;
            }
            const bool isInput = control->role == ControlRole::InputBox;
            control->text = std::move(text);
            if (isInput) {
                // Copies again, since an observer may close the window and with it the control.
                const std::u16string name = target->contact;
                const std::u16string typed = control->text;
                tell([&](LocalObserver& o) { o.typed(name, typed); });
            }
            return MessageAnswer::Handled;
        }
        case WM_KEYDOWN:
            if (control != nullptr && control->role == ControlRole::SendButton && wParam == VK_SPACE)
                control->spaceDown = true;
            return MessageAnswer::Handled;
        case WM_KEYUP:
            if (control != nullptr && control->role == ControlRole::SendButton && wParam == VK_SPACE &&
                control->spaceDown) {
                // Cleared before send, whose observers may close the window and destroy the
                // control. A second key-up without a new key-down thus sends nothing.
                control->spaceDown = false;
                send(*target);
            }
            return MessageAnswer::Handled;
        default: return MessageAnswer::Handled;
    }
}

}  // namespace quib::local
