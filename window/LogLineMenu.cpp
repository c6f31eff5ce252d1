#include "window/LogLineMenu.h"

#include <QMessageBox>
#include <string>
#include <vector>

#include "window/Controls.h"
#include "window/FailureBox.h"

namespace quib::window {

namespace {

// A name in a menu entry, its '&' shown as itself rather than taken for a mnemonic.
QString shownName(const std::u16string& name) {
    return fromCore(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void complain(QWidget* parent, const std::string& message) {
    QMessageBox box(QMessageBox::Warning, quibCaption(), QString::fromStdString(message), QMessageBox::Ok, parent);
    keepTitleWhole(box);
    box.exec();
}

// The contact as the confirmation names it: by the name in the log, and the address it was muted by.
std::u16string named(const LogLineSender& sender, bool byAddress) {
    return byAddress && sender.address != sender.name ? sender.name + u" (" + sender.address + u")" : sender.name;
}

void stopAnswering(const LogLineSender& sender, UserSettings& settings, ReplyLog& log, QWidget* parent) {
    // By its address where it has one the file can hold: a contact may change
    // the name it shows, and two may show the same one.
    const bool byAddress = !sender.address.empty() && !UserSettings::unfitName(sender.address);
    const std::u16string& name = byAddress ? sender.address : sender.name;
    if (const auto unfit = UserSettings::unfitName(name)) return complain(parent, *unfit);
    const Outcome saved = settings.mute(name);
    // The mute applies whether or not it could be saved.
    log.append(u"Quib: stopped answering " + named(sender, byAddress));
    if (!saved) complain(parent, saved.error());
}

void answerAgain(const LogLineSender& sender, UserSettings& settings, ReplyLog& log, QWidget* parent) {
    const std::vector<std::u16string> names = {sender.name, sender.address};
    const Outcome saved = settings.unmute(names);
    log.append(u"Quib: answering " + sender.name + u" again");
    if (!saved) complain(parent, saved.error());
}

}  // namespace

QMenu* logLineMenu(const LogLineSender& sender, UserSettings* settings, ReplyLog& log, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("List1Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(parent->font());
    const bool muted = settings != nullptr && settings->muted(sender.name, sender.address);
    QAction* action = menu->addAction(muted ? QStringLiteral("Answer %1 again").arg(shownName(sender.name))
                                            : QStringLiteral("Stop answering %1").arg(shownName(sender.name)));
    action->setObjectName(muted ? QStringLiteral("AnswerAgain") : QStringLiteral("StopAnswering"));
    action->setEnabled(settings != nullptr);
    if (settings != nullptr) {
        // Chosen by a screen reader's action too, the menu closes as it does for a click.
        QObject::connect(action, &QAction::triggered, menu, &QMenu::close);
        QObject::connect(action, &QAction::triggered, parent, [sender, settings, &log, parent, muted] {
            if (muted)
                answerAgain(sender, *settings, log, parent);
            else
                stopAnswering(sender, *settings, log, parent);
        });
    }
    return menu;
}

}  // namespace quib::window
