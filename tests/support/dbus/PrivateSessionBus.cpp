#include "support/dbus/PrivateSessionBus.h"

namespace TestSupport {

PrivateSessionBus::PrivateSessionBus()
{
    daemon_.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
    if (!daemon_.waitForStarted(5000)) {
        return;
    }
    // The address is the first line the daemon prints once it listens.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(5000)) {
            return;
        }
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (becameSessionBus_ && previousAddress_) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", *previousAddress_);
    } else if (becameSessionBus_) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName) const
{
    // Qt keeps connections by name: one per bus, so that a new bus gets a new one.
    return QDBusConnection::connectToBus(address_, connectionName + QLatin1Char('@') + address_);
}

void PrivateSessionBus::becomeSessionBus()
{
    if (!becameSessionBus_) {
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
            previousAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        becameSessionBus_ = true;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

} // namespace TestSupport
