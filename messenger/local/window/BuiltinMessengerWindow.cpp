#include "messenger/local/window/BuiltinMessengerWindow.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "messenger/local/window/HistoryView.h"
#include "messenger/local/window/HistoryViewAccessible.h"
#include "widgets/CoreText.h"

namespace quib::local {

using widgets::fromCore;

namespace {

QString statusName(StatusCode code) {
    switch (code) {
        case StatusCode::Online: return QStringLiteral("Online");
        case StatusCode::Away: return QStringLiteral("Away");
    }
    return QStringLiteral("status %1").arg(static_cast<int>(code));
}

// To a screen reader the window is a window (a frame with its title), as a
// main window is, rather than a plain pane.
QAccessibleInterface* windowFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("quib::local::BuiltinMessengerWindow"))
        if (auto* window = qobject_cast<BuiltinMessengerWindow*>(object))
            return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

void installAccessibleFactories() {
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
    HistoryViewAccessible::install();
}

// A text's length in UTF-8 bytes, counted only where it might be too long: a
// UTF-16 unit takes at most three bytes (a pair of them four).
bool longerThan(const QString& text, qsizetype bytes) {
    if (text.size() * 3 <= bytes) return false;
    qsizetype total = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        total += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
        if (total > bytes) return true;
    }
    return false;
}

}  // namespace

QString BuiltinMessengerWindow::tooLongText() {
    return QStringLiteral("Too long to send: a message may be at most 1 MiB (%1 bytes)").arg(kLongestMessage);
}

QString BuiltinMessengerWindow::stoppedText() { return QStringLiteral("Quib has stopped answering"); }

BuiltinMessengerWindow::BuiltinMessengerWindow(LocalMessenger& messenger, std::u16string contact,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window), messenger_(messenger), contact_(std::move(contact)) {
    installAccessibleFactories();
    setObjectName(QStringLiteral("BuiltinMessenger"));
    setWindowTitle(QStringLiteral("Built-in messenger - ") + fromCore(contact_));
    // It stands in for a client that runs beside Quib: it does not keep the
    // program running once Quib's own windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { programEnding_ = true; });

    signedIn_ = new QLabel(this);
    signedIn_->setObjectName(QStringLiteral("SignedIn"));
    signedIn_->setTextFormat(Qt::PlainText);
    history_ = new HistoryView(this);
    history_->setObjectName(QStringLiteral("History"));
    history_->setAccessibleName(QStringLiteral("Conversation with ") + fromCore(contact_));
    // The window shows what the messenger remembers, and no more.
    history_->setMaximumParagraphs(static_cast<int>(LocalMessenger::kHistoryLines));
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("Hint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->hide();
    // The contact's box is first in the tab order: a newcomer starts there, writing to Quib.
    contactLabel_ = new QLabel(fromCore(contact_) + QStringLiteral(" types:"), this);
    contactLabel_->setObjectName(QStringLiteral("ContactLabel"));
    contactLabel_->setTextFormat(Qt::PlainText);
    contactInput_ = new QLineEdit(this);
    contactInput_->setObjectName(QStringLiteral("ContactInput"));
    // One unit more than a message may hold: a longer paste is cut there, and
    // is still too long, so it is never cut short unseen.
    contactInput_->setMaxLength(static_cast<int>(kLongestMessage + 1));
    contactInput_->setAccessibleName(contactLabel_->text());
    contactLabel_->setBuddy(contactInput_);
    contactSend_ = new QPushButton(QStringLiteral("Send as ") + fromCore(contact_), this);
    contactSend_->setObjectName(QStringLiteral("ContactSend"));
    inputLabel_ = new QLabel(this);
    inputLabel_->setObjectName(QStringLiteral("InputLabel"));
    inputLabel_->setTextFormat(Qt::PlainText);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("Input"));
    input_->setMaxLength(static_cast<int>(kLongestMessage + 1));
    inputLabel_->setBuddy(input_);
    send_ = new QPushButton(QStringLiteral("Send"), this);
    send_->setObjectName(QStringLiteral("Send"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(signedIn_, 0, 0, 1, 2);
    grid->addWidget(history_, 1, 0, 1, 2);
    grid->addWidget(inputLabel_, 2, 0, 1, 2);
    grid->addWidget(input_, 3, 0);
    grid->addWidget(send_, 3, 1);
    grid->addWidget(hint_, 4, 0, 1, 2);
    grid->addWidget(contactLabel_, 5, 0, 1, 2);
    grid->addWidget(contactInput_, 6, 0);
    grid->addWidget(contactSend_, 6, 1);
    grid->addWidget(status_, 7, 0, 1, 2);
    setTabOrder(contactInput_, contactSend_);
    setTabOrder(contactSend_, input_);
    setTabOrder(input_, send_);
    setTabOrder(send_, history_);

    // What the user types is the input box's text in the messenger, as in the client.
    connect(input_, &QLineEdit::textEdited, this,
            [this](const QString& text) { (void)messenger_.setInputText(contact_, text.toStdU16String()); });
    connect(input_, &QLineEdit::returnPressed, this, &BuiltinMessengerWindow::sendAsUser);
    connect(send_, &QPushButton::clicked, this, &BuiltinMessengerWindow::sendAsUser);
    connect(contactInput_, &QLineEdit::returnPressed, this, &BuiltinMessengerWindow::sendAsContact);
    connect(contactSend_, &QPushButton::clicked, this, &BuiltinMessengerWindow::sendAsContact);
    connect(input_, &QLineEdit::textChanged, this, &BuiltinMessengerWindow::checkLengths);
    connect(contactInput_, &QLineEdit::textChanged, this, &BuiltinMessengerWindow::checkLengths);

    messenger_.addContact(contact_);
    for (const ChatLine& line : messenger_.conversation(contact_)) {
        switch (line.speaker) {
            case Speaker::Contact: showLine(fromCore(contact_), line.text); break;
            // Quib answers in the user's name: the contact sees the user say it.
            case Speaker::User:
            case Speaker::Assistant: showLine(fromCore(messenger_.nickname()), line.text); break;
        }
    }
    messenger_.addObserver(this);
    (void)messenger_.openConversation(contact_);
    input_->setText(fromCore(messenger_.inputText(contact_)));
    showSignedIn();
    contactInput_->setFocus();
    resize(420, 440);
}

void BuiltinMessengerWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Coming back to the window (after Quib's window was minimised, say) finds
    // the contact's box ready, unless the person was typing in the other one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && focusWidget() != input_ &&
        focusWidget() != send_ && contactInput_->isEnabled())
        contactInput_->setFocus(Qt::ActiveWindowFocusReason);
}

BuiltinMessengerWindow::~BuiltinMessengerWindow() { messenger_.removeObserver(this); }

void BuiltinMessengerWindow::closeEvent(QCloseEvent* event) {
    // The window is the only way to the conversation and to writing as the
    // contact: closed by mistake it could not be had back. While the program
    // runs it goes to the task bar instead, as a chat kept running in the
    // background does; it closes, with the conversation, when the program ends.
    if (!programEnding_) {
        event->ignore();
        showMinimized();
        return;
    }
    messenger_.closeConversation(contact_);
    event->accept();
}

void BuiltinMessengerWindow::showSignedIn() {
    const QString nickname = fromCore(messenger_.nickname());
    signedIn_->setText(QStringLiteral("Signed in as ") + nickname + QStringLiteral(" (") +
                       statusName(messenger_.status()) + QStringLiteral(")"));
    inputLabel_->setText(QStringLiteral("You (") + nickname + QStringLiteral(") type:"));
    input_->setAccessibleName(inputLabel_->text());
}

void BuiltinMessengerWindow::showLine(const QString& speaker, const std::u16string& text) {
    // A form feed starts a new line, as in the option menus: one option a line.
    QString shown = fromCore(text);
    shown.replace(QLatin1Char('\f'), QLatin1Char('\n'));
    // A message and Quib's answer to it come in one turn of the event loop:
    // the history takes them together, laid out and scrolled once.
    if (pendingLines_.isEmpty())
        QMetaObject::invokeMethod(this, &BuiltinMessengerWindow::showPendingLines, Qt::QueuedConnection);
    pendingLines_.append(speaker + QStringLiteral(": ") + shown);
}

void BuiltinMessengerWindow::showPendingLines() {
    if (pendingLines_.isEmpty()) return;
    history_->append(pendingLines_.join(QLatin1Char('\n')));
    pendingLines_.clear();
}

void BuiltinMessengerWindow::setHint(const QString& hint) {
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

bool BuiltinMessengerWindow::tooLong(const QLineEdit* box) const { return longerThan(box->text(), kLongestMessage); }

void BuiltinMessengerWindow::checkLengths() {
    QStringList said;
    if (answeringStopped_) said << stoppedText();
    const bool mine = tooLong(input_);
    const bool theirs = tooLong(contactInput_);
    if (mine || theirs) said << tooLongText();
    send_->setEnabled(input_->isEnabled() && !mine);
    contactSend_->setEnabled(!theirs);
    status_->setText(said.join(QLatin1Char('\n')));
    status_->setVisible(!said.isEmpty());
}

void BuiltinMessengerWindow::answeringChanged(bool answering) {
    // Only a stop is news: before anyone answers, nothing has stopped.
    answeringStopped_ = !answering;
    checkLengths();
}

void BuiltinMessengerWindow::nicknameSet(const std::u16string&) { showSignedIn(); }

void BuiltinMessengerWindow::statusSet(StatusCode) { showSignedIn(); }

void BuiltinMessengerWindow::conversationClosed(const std::u16string& contact) {
    if (contact != contact_) return;
    input_->setEnabled(false);
    send_->setEnabled(false);
}

void BuiltinMessengerWindow::typed(const std::u16string& contact, const std::u16string& text) {
    if (contact != contact_) return;
    const QString shown = fromCore(text);
    // Echoes of the person's own typing are left alone, so the cursor stays put.
    if (input_->text() != shown) input_->setText(shown);
}

void BuiltinMessengerWindow::said(const std::u16string& contact, const std::u16string& text) {
    if (contact != contact_) return;
    input_->clear();
    showLine(fromCore(messenger_.nickname()), text);
}

void BuiltinMessengerWindow::replySent(const std::u16string& contact, const std::u16string&,
                                       const std::u16string& text) {
    if (contact != contact_) return;
    showLine(fromCore(messenger_.nickname()), text);
}

void BuiltinMessengerWindow::contactSaid(const std::u16string& contact, const std::u16string& text) {
    if (contact != contact_) return;
    showLine(fromCore(contact_), text);
}

void BuiltinMessengerWindow::sendAsUser() {
    if (tooLong(input_)) return;
    (void)messenger_.pressSend(contact_);
}

void BuiltinMessengerWindow::sendAsContact() {
    const QString text = contactInput_->text();
    if (text.isEmpty() || tooLong(contactInput_)) return;
    contactInput_->clear();
    (void)messenger_.contactSends(contact_, text.toStdU16String());
}

}  // namespace quib::local
