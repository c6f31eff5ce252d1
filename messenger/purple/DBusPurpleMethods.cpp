// The client's methods that Quib calls, each with the type its answer must have: an answer of another
// type is the client's failure, said as such, never taken for a value.
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <string>

#include "messenger/purple/DBusPurpleService.h"

namespace quib {

namespace {

QString toQt(const std::u16string& text) { return QString::fromStdU16String(text); }

template <class T>
Result<T> unexpected(const char* method) {
    return Result<T>::failure(std::string("Pidgin/Finch answered ") + method + " in an unexpected form");
}

}  // namespace

Result<PurpleId> DBusPurpleService::callId(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<PurpleId>::failure(answer.error());
    if (answer.value().metaType().id() != QMetaType::Int) return unexpected<PurpleId>(method);
    return Result<PurpleId>::of(answer.value().toInt());
}

Result<bool> DBusPurpleService::callFlag(const char* method, const QVariantList& arguments) {
    auto answer = callId(method, arguments);
    if (!answer) return Result<bool>::failure(answer.error());
    return Result<bool>::of(answer.value() != 0);
}

Result<std::u16string> DBusPurpleService::callText(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<std::u16string>::failure(answer.error());
    if (answer.value().metaType().id() != QMetaType::QString) return unexpected<std::u16string>(method);
    return Result<std::u16string>::of(answer.value().toString().toStdU16String());
}

Result<std::vector<PurpleId>> DBusPurpleService::callIds(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<std::vector<PurpleId>>::failure(answer.error());
    if (answer.value().metaType() != QMetaType::fromType<QDBusArgument>())
        return unexpected<std::vector<PurpleId>>(method);
    const auto argument = answer.value().value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("ai")) return unexpected<std::vector<PurpleId>>(method);
    const auto ids = qdbus_cast<QList<int>>(argument);
    return Result<std::vector<PurpleId>>::of(std::vector<PurpleId>(ids.begin(), ids.end()));
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleAccountsGetAllActive() {
    return callIds("PurpleAccountsGetAllActive", {});
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleAccountsGetAll() { return callIds("PurpleAccountsGetAll", {}); }

Result<PurpleId> DBusPurpleService::PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) {
    return callId("PurpleAccountsFind", {toQt(name), toQt(protocol)});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetUsername(PurpleId account) {
    return callText("PurpleAccountGetUsername", {account});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetProtocolId(PurpleId account) {
    return callText("PurpleAccountGetProtocolId", {account});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetAlias(PurpleId account) {
    return callText("PurpleAccountGetAlias", {account});
}

Result<bool> DBusPurpleService::PurpleAccountIsConnected(PurpleId account) {
    return callFlag("PurpleAccountIsConnected", {account});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetNameForDisplay(PurpleId account) {
    return callText("PurpleAccountGetNameForDisplay", {account});
}

Outcome DBusPurpleService::PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) {
    return call("PurpleAccountSetAlias", {account, toQt(alias)}).outcome();
}

Result<PurpleId> DBusPurpleService::PurpleAccountGetConnection(PurpleId account) {
    return callId("PurpleAccountGetConnection", {account});
}

Result<std::u16string> DBusPurpleService::PurpleConnectionGetDisplayName(PurpleId connection) {
    return callText("PurpleConnectionGetDisplayName", {connection});
}

Result<PurpleId> DBusPurpleService::PurplePrimitiveGetTypeFromId(const std::u16string& id) {
    return callId("PurplePrimitiveGetTypeFromId", {toQt(id)});
}

Result<PurpleId> DBusPurpleService::PurpleSavedstatusNew(const std::u16string& title, PurpleId type) {
    return callId("PurpleSavedstatusNew", {toQt(title), type});
}

Outcome DBusPurpleService::PurpleSavedstatusActivate(PurpleId savedStatus) {
    return call("PurpleSavedstatusActivate", {savedStatus}).outcome();
}

Result<PurpleId> DBusPurpleService::PurpleSavedstatusGetCurrent() {
    return callId("PurpleSavedstatusGetCurrent", {});
}

Result<PurpleId> DBusPurpleService::PurpleSavedstatusGetType(PurpleId savedStatus) {
    return callId("PurpleSavedstatusGetType", {savedStatus});
}

Result<std::u16string> DBusPurpleService::PurpleMarkupStripHtml(const std::u16string& html) {
    if (html.empty()) return Result<std::u16string>::failure("an empty text would stop Pidgin/Finch");
    return callText("PurpleMarkupStripHtml", {toQt(html)});
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleGetIms() { return callIds("PurpleGetIms", {}); }

Result<std::u16string> DBusPurpleService::PurpleConversationGetTitle(PurpleId conversation) {
    return callText("PurpleConversationGetTitle", {conversation});
}

Result<std::u16string> DBusPurpleService::PurpleConversationGetName(PurpleId conversation) {
    return callText("PurpleConversationGetName", {conversation});
}

Result<PurpleId> DBusPurpleService::PurpleConversationGetAccount(PurpleId conversation) {
    return callId("PurpleConversationGetAccount", {conversation});
}

Result<bool> DBusPurpleService::PurpleConversationHasFocus(PurpleId conversation) {
    return callFlag("PurpleConversationHasFocus", {conversation});
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleConversationGetMessageHistory(PurpleId conversation) {
    return callIds("PurpleConversationGetMessageHistory", {conversation});
}

Result<PurpleId> DBusPurpleService::PurpleConversationMessageGetTimestamp(PurpleId message) {
    return callId("PurpleConversationMessageGetTimestamp", {message});
}

Result<PurpleId> DBusPurpleService::PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                                      PurpleId account) {
    return callId("PurpleFindConversationWithAccount", {type, toQt(name), account});
}

Result<PurpleId> DBusPurpleService::PurpleConversationNew(PurpleId type, PurpleId account,
                                                          const std::u16string& name) {
    return callId("PurpleConversationNew", {type, account, toQt(name)});
}

Result<PurpleId> DBusPurpleService::PurpleConvIm(PurpleId conversation) {
    return callId("PurpleConvIm", {conversation});
}

Outcome DBusPurpleService::PurpleConvImSend(PurpleId im, const std::u16string& html) {
    if (html.empty()) return Outcome::failure("Pidgin/Finch sends no empty text");
    return call("PurpleConvImSend", {im, toQt(html)}).outcome();
}

Result<PurpleId> DBusPurpleService::PurpleFindBuddy(PurpleId account, const std::u16string& name) {
    return callId("PurpleFindBuddy", {account, toQt(name)});
}

Result<std::u16string> DBusPurpleService::PurpleBuddyGetLocalBuddyAlias(PurpleId buddy) {
    return callText("PurpleBuddyGetLocalBuddyAlias", {buddy});
}

}  // namespace quib
