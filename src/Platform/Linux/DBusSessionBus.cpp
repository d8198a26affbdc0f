/*
 * Lets one instance own a name on the session bus and hands it the work of later ones. An instance
 * first calls claim; as owner it exports an object whose slots check the caller's user and then
 * run the handlers. When another instance has the name, the forward methods reach that instance's
 * slots through call, which waits for the reply.
 */
#include "Platform/Linux/DBusSessionBus.h"

#include "Platform/Linux/DBusSessionBusObject.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace {

const QString kObjectPath = QStringLiteral("/local/morvek/vistel");
const QString kInterface = QStringLiteral("local.morvek.vistel");
constexpr int kForwardTimeoutMs = 5000;

} // namespace

DBusSessionBusObject::DBusSessionBusObject(SessionBus::Handlers handlers)
    : handlers_(std::move(handlers))
{
}

// Works only while a D-Bus call is being handled, since message() and connection() come from that
// call's context. The user id is asked of the bus, not of the caller, and a failed lookup counts
// as a refusal.
bool DBusSessionBusObject::callerIsOurUser()
{
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (!uid.isValid() || uid.value() != ::getuid()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not the owner of this instance"));
        return false;
    }
    return true;
}

void DBusSessionBusObject::Open(const QStringList& arguments)
{
    if (callerIsOurUser() && handlers_.open) {
        handlers_.open(arguments);
    }
}

void DBusSessionBusObject::ShareHandoff(const QString& file)
{
    if (callerIsOurUser() && handlers_.shareHandoff) {
        handlers_.shareHandoff(file);
    }
}

DBusSessionBus::DBusSessionBus(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

DBusSessionBus::~DBusSessionBus()
{
    // object_ is set only by a successful claim, so an instance that merely forwarded calls leaves
    // the bus alone.
    if (object_) {
        bus_.unregisterObject(kObjectPath);
        bus_.unregisterService(QLatin1String(serviceName));
    }
}

SessionBus::Claim DBusSessionBus::claim(Handlers handlers)
{
    if (!bus_.isConnected() || !bus_.interface()) {
        return Claim::unavailable;
    }
    auto object = std::make_unique<DBusSessionBusObject>(std::move(handlers));
    // The object goes on the bus before the name, so whoever sees the name taken finds the object
    // ready.
    if (!bus_.registerObject(kObjectPath, object.get(), QDBusConnection::ExportScriptableSlots)) {
        return Claim::unavailable;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = bus_.interface()->registerService(QLatin1String(serviceName), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    // The object is withdrawn before it is destroyed on return. With DontQueueService, a valid
    // reply other than ServiceRegistered means the name has an owner; an invalid one means the
    // request itself failed.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus_.unregisterObject(kObjectPath);
        return reply.isValid() ? Claim::anotherInstanceRuns : Claim::unavailable;
    }
    object_ = std::move(object);
    return Claim::owner;
}

bool DBusSessionBus::call(const QString& method, const QVariantList& arguments)
{
    if (!bus_.isConnected()) {
        return false;
    }
    QDBusMessage message
        = QDBusMessage::createMethodCall(QLatin1String(SessionBus::serviceName), kObjectPath, kInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kForwardTimeoutMs);
    // An error reply, such as the one for a refused caller, and a time-out after 5 seconds both
    // give false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool DBusSessionBus::forwardOpen(const QStringList& arguments)
{
    return call(QStringLiteral("Open"), { arguments });
}

bool DBusSessionBus::forwardShareHandoff(const QString& file)
{
    return call(QStringLiteral("ShareHandoff"), { file });
}

namespace SessionBusFactory {

std::unique_ptr<SessionBus> make()
{
    return std::make_unique<DBusSessionBus>();
}

} // namespace SessionBusFactory
