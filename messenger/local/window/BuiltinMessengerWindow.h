// The built-in messenger's conversation window, so that a person can try Quib
// without a real client: it shows the conversation with one contact, the
// user's input box and Send button (which Quib's greeting is typed into and
// sent with), and a second box in which the person types as the contact. The
// user's lines, Quib's replies among them, stand under the user's nickname. It
// belongs to the messenger, not to Quib: it only shows the messenger's state
// and hands the person's input to it.
#pragma once

#include <QStringList>
#include <QWidget>
#include <string>

#include "messenger/local/LocalMessenger.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quib::local {

class HistoryView;

class BuiltinMessengerWindow final : public QWidget, private LocalObserver {
    Q_OBJECT
public:
    // The longest message either box sends, in UTF-8 bytes: as long as a line
    // that the console takes.
    static constexpr qsizetype kLongestMessage = 1024 * 1024;
    static QString tooLongText();
    static QString stoppedText();

    // Opens the contact's conversation in the messenger if it is not open yet.
    BuiltinMessengerWindow(LocalMessenger& messenger, std::u16string contact, QWidget* parent = nullptr);
    ~BuiltinMessengerWindow() override;

    // A line under the history for a person new to whoever answers here, such
    // as what to type to get an answer; empty hides it.
    void setHint(const QString& hint);

protected:
    // Closing only minimises the window: see the definition.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void nicknameSet(const std::u16string& nickname) override;
    void statusSet(StatusCode code) override;
    void conversationClosed(const std::u16string& contact) override;
    void typed(const std::u16string& contact, const std::u16string& text) override;
    void said(const std::u16string& contact, const std::u16string& text) override;
    void replySent(const std::u16string& contact, const std::u16string& header, const std::u16string& text) override;
    void contactSaid(const std::u16string& contact, const std::u16string& text) override;
    void answeringChanged(bool answering) override;

    void showSignedIn();
    void showLine(const QString& speaker, const std::u16string& text);
    void showPendingLines();
    void sendAsUser();
    void sendAsContact();
    // Whether the box's text is longer than a message may be; says so, and
    // keeps it from being sent, while it is.
    bool tooLong(const QLineEdit* box) const;
    void checkLengths();

    LocalMessenger& messenger_;
    std::u16string contact_;
    QLabel* signedIn_ = nullptr;
    HistoryView* history_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* inputLabel_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPushButton* send_ = nullptr;
    QLabel* contactLabel_ = nullptr;
    QLineEdit* contactInput_ = nullptr;
    QPushButton* contactSend_ = nullptr;
    // Lines said since the history was last shown, shown at the next turn.
    QStringList pendingLines_;
    // Someone answered here once and no longer does.
    bool answeringStopped_ = false;
    // The last of the windows that keep the program running has closed.
    bool programEnding_ = false;
};

}  // namespace quib::local
