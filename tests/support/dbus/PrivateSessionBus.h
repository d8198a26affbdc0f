#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace TestSupport {

// A dbus-daemon of the test's own, so that nothing reaches the user's
// session bus. Stopped when destroyed.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // A new connection to the bus under a name of the test's choice.
    QDBusConnection connect(const QString& connectionName) const;

private:
    QProcess daemon_;
    QString address_;
};

} // namespace TestSupport
