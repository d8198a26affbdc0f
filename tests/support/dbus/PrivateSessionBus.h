#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <optional>

namespace TestSupport {

// A dbus-daemon of the test's own, so that nothing reaches the user's
// session bus or another test's. Stopped when destroyed.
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
    // Makes it the session bus of this process and of the programs it starts
    // until destroyed. Qt opens the session bus once per process, so only the
    // first test of a program that uses it gets this one.
    void becomeSessionBus();

private:
    QProcess daemon_;
    QString address_;
    bool becameSessionBus_ = false;
    std::optional<QByteArray> previousAddress_;
};

} // namespace TestSupport
