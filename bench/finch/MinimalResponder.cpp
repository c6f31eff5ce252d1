// The floor of the round trip through Finch: the least a program on the same
// session bus does to answer a contact's message. It listens for
// ReceivedImMsg and answers each with PurpleConvImSend into the message's
// conversation, the same reply text Quib gives to the benchmark's message.
// Like Quib it keeps each conversation's IM handle once asked, so a message
// costs one blocking call, the send. The first message of a conversation
// that is not open yet arrives with conversation 0: that one costs a call
// more, to find the conversation the client has opened, and the handle's.
//
//   quib_minimal_responder REPLY
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QObject>
#include <QVariant>

#include <map>

#include <cstdio>

namespace {

const QString kService = QStringLiteral("im.pidgin.purple.PurpleService");
const QString kPath = QStringLiteral("/im/pidgin/purple/PurpleObject");
const QString kInterface = QStringLiteral("im.pidgin.purple.PurpleInterface");

class Responder final : public QObject {
    Q_OBJECT
public:
    explicit Responder(QString reply) : reply_(std::move(reply)), purple_(kService, kPath, kInterface) {}

public slots:
    // The signal's real signature: account, sender, message, conversation, flags.
    void received(int account, const QString& sender, const QString&, int conversation, uint) {
        if (conversation == 0) {
            const QDBusMessage found =
                purple_.call(QStringLiteral("PurpleFindConversationWithAccount"), 1, sender, account);
            if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty()) return;
            conversation = found.arguments().first().toInt();
        }
        auto known = ims_.find(conversation);
        if (known == ims_.end()) {
            const QDBusMessage im = purple_.call(QStringLiteral("PurpleConversationGetImData"), conversation);
            if (im.type() != QDBusMessage::ReplyMessage || im.arguments().isEmpty()) return;
            known = ims_.emplace(conversation, im.arguments().first()).first;
        }
        purple_.call(QStringLiteral("PurpleConvImSend"), known->second, reply_);
    }

private:
    QString reply_;
    std::map<int, QVariant> ims_;  // by conversation
    QDBusInterface purple_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPLY\n", argv[0]);
        return 2;
    }
    Responder responder(QString::fromUtf8(argv[1]));
    if (!QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("ReceivedImMsg"),
                                               &responder, SLOT(received(int, QString, QString, int, uint)))) {
        std::fprintf(stderr, "%s: cannot listen on the session bus\n", argv[0]);
        return 1;
    }
    std::puts("listening");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "MinimalResponder.moc"
