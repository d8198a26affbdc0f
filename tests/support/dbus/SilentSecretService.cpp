/*
 * Runs the current suite a second time in a child process whose session bus has a Secret Service
 * that accepts calls and leaves them unanswered. The parent starts a private bus, claims the
 * service name on it and passes the bus address and a marker to the child through the environment.
 * The child finds the marker, which lets a test tell the two runs apart and not start another
 * child.
 */
#include "support/dbus/SilentSecretService.h"

#include "support/dbus/KeyringSession.h"
#include "support/dbus/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace TestSupport {

namespace {

constexpr const char* insideMarker = "VISTEL_SILENT_SECRET_SERVICE";

// Takes every call on every path and never replies.
class SwallowingObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // True marks the call as handled, so Qt sends no error reply and the caller is left waiting.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

bool insideSilentSecretService()
{
    return qEnvironmentVariable(insideMarker) == QLatin1String("1");
}

void rerunWithSilentSecretService()
{
    PrivateSessionBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not start here";
    }
    QDBusConnection connection = bus.connect(QStringLiteral("silent-secrets"));
    ASSERT_TRUE(connection.isConnected());
    SwallowingObject swallowing;
    // SubPath also routes calls on paths below the root here. The object is registered before the
    // name is claimed, so whoever finds the name finds the object too.
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/"), &swallowing, QDBusConnection::SubPath));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.secrets")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // Tells the test program that this bus is the test's own.
    environment.insert(QStringLiteral("VISTEL_TEST_SESSION_BUS"), bus.address());
    environment.insert(QString::fromLatin1(insideMarker), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    // readAll() reads standard output, so merging puts the child's error output into the failure
    // messages too.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { currentSuiteFilter() });
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ]")) << output.toStdString();
    // Qt keeps the named connection beyond this scope, so the name and the object are withdrawn
    // while `swallowing` still exists.
    connection.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    connection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
}

} // namespace TestSupport
