#include "messenger/local/window/BuiltinMessengerWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quib::local {

namespace {

QString fromCore(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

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

    signedIn_ = new QLabel(this);
    signedIn_->setObjectName(QStringLiteral("SignedIn"));
    signedIn_->setTextFormat(Qt::PlainText);
    history_ = new QPlainTextEdit(this);
    history_->setObjectName(QStringLiteral("History"));
    history_->setReadOnly(true);
    // The window shows what the messenger remembers, and no more.
    history_->setMaximumBlockCount(static_cast<int>(LocalMessenger::kHistoryLines));
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("Input"));
    send_ = new QPushButton(QStringLiteral("Send"), this);
    send_->setObjectName(QStringLiteral("Send"));
    auto* contactLabel = new QLabel(fromCore(contact_) + QStringLiteral(" types:"), this);
    contactLabel->setTextFormat(Qt::PlainText);
    contactInput_ = new QLineEdit(this);
    contactInput_->setObjectName(QStringLiteral("ContactInput"));
    contactSend_ = new QPushButton(QStringLiteral("Send as ") + fromCore(contact_), this);
    contactSend_->setObjectName(QStringLiteral("ContactSend"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(signedIn_, 0, 0, 1, 2);
    grid->addWidget(history_, 1, 0, 1, 2);
    grid->addWidget(input_, 2, 0);
    grid->addWidget(send_, 2, 1);
    grid->addWidget(contactLabel, 3, 0, 1, 2);
    grid->addWidget(contactInput_, 4, 0);
    grid->addWidget(contactSend_, 4, 1);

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
            case Speaker::User: showLine(fromCore(messenger_.nickname()), line.text); break;
            case Speaker::Assistant: showLine(QStringLiteral("Quib"), line.text); break;
        }
    }
    messenger_.addObserver(this);
    (void)messenger_.openConversation(contact_);
    input_->setText(fromCore(messenger_.inputText(contact_)));
    showSignedIn();
    contactInput_->setFocus();
    resize(420, 440);
}

BuiltinMessengerWindow::~BuiltinMessengerWindow() { messenger_.removeObserver(this); }

void BuiltinMessengerWindow::closeEvent(QCloseEvent* event) {
    // Closing it closes the conversation: nothing can be typed into it any more.
    messenger_.closeConversation(contact_);
    event->accept();
}

void BuiltinMessengerWindow::showSignedIn() {
    signedIn_->setText(QStringLiteral("Signed in as ") + fromCore(messenger_.nickname()) + QStringLiteral(" (") +
                       statusName(messenger_.status()) + QStringLiteral(")"));
}

void BuiltinMessengerWindow::showLine(const QString& speaker, const std::u16string& text) {
    history_->appendPlainText(speaker + QStringLiteral(": ") + fromCore(text));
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
    showLine(QStringLiteral("Quib"), text);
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
