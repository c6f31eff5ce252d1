#include "messenger/local/window/BuiltinMessengerWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "widgets/CoreText.h"
#include "widgets/QuietScrollBar.h"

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

}  // namespace

BuiltinMessengerWindow::BuiltinMessengerWindow(LocalMessenger& messenger, std::u16string contact,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window), messenger_(messenger), contact_(std::move(contact)) {
    setObjectName(QStringLiteral("BuiltinMessenger"));
    setWindowTitle(QStringLiteral("Built-in messenger - ") + fromCore(contact_));
    // It stands in for a client that runs beside Quib: it does not keep the
    // program running once Quib's own windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { programEnding_ = true; });

    signedIn_ = new QLabel(this);
    signedIn_->setObjectName(QStringLiteral("SignedIn"));
    signedIn_->setTextFormat(Qt::PlainText);
    history_ = new QPlainTextEdit(this);
    history_->setObjectName(QStringLiteral("History"));
    history_->setReadOnly(true);
    // At its line limit every new line drops one at the top: the range moves,
    // the slider stays, and its bar need not be redrawn for each message.
    history_->setVerticalScrollBar(new widgets::QuietScrollBar);
    history_->setAccessibleName(QStringLiteral("Conversation with ") + fromCore(contact_));
    // The window shows what the messenger remembers, and no more.
    history_->setMaximumBlockCount(static_cast<int>(LocalMessenger::kHistoryLines));
    // The contact's box is first in the tab order: a newcomer starts there, writing to Quib.
    contactLabel_ = new QLabel(fromCore(contact_) + QStringLiteral(" types:"), this);
    contactLabel_->setObjectName(QStringLiteral("ContactLabel"));
    contactLabel_->setTextFormat(Qt::PlainText);
    contactInput_ = new QLineEdit(this);
    contactInput_->setObjectName(QStringLiteral("ContactInput"));
    contactInput_->setAccessibleName(contactLabel_->text());
    contactLabel_->setBuddy(contactInput_);
    contactSend_ = new QPushButton(QStringLiteral("Send as ") + fromCore(contact_), this);
    contactSend_->setObjectName(QStringLiteral("ContactSend"));
    inputLabel_ = new QLabel(this);
    inputLabel_->setObjectName(QStringLiteral("InputLabel"));
    inputLabel_->setTextFormat(Qt::PlainText);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("Input"));
    inputLabel_->setBuddy(input_);
    send_ = new QPushButton(QStringLiteral("Send"), this);
    send_->setObjectName(QStringLiteral("Send"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(signedIn_, 0, 0, 1, 2);
    grid->addWidget(history_, 1, 0, 1, 2);
    grid->addWidget(inputLabel_, 2, 0, 1, 2);
    grid->addWidget(input_, 3, 0);
    grid->addWidget(send_, 3, 1);
    grid->addWidget(contactLabel_, 4, 0, 1, 2);
    grid->addWidget(contactInput_, 5, 0);
    grid->addWidget(contactSend_, 5, 1);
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
    history_->appendPlainText(pendingLines_.join(QLatin1Char('\n')));
    pendingLines_.clear();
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

void BuiltinMessengerWindow::sendAsUser() { (void)messenger_.pressSend(contact_); }

void BuiltinMessengerWindow::sendAsContact() {
    const QString text = contactInput_->text();
    if (text.isEmpty()) return;
    contactInput_->clear();
    (void)messenger_.contactSends(contact_, text.toStdU16String());
}

}  // namespace quib::local
