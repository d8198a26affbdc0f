#include "Platform/BackgroundTask.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Never touch the developer's own home, settings, history or runtime
    // folders, nor those of another test program running at the same time.
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_STATE_HOME", root + "/state");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", root + "/run");
    // Nor the developer's session bus, nor one D-Bus would start for the
    // display and share between test programs: a test that needs a bus
    // starts its own, and one that runs a test program on it says so.
    const QByteArray ownBus = qgetenv("VISTEL_TEST_SESSION_BUS");
    if (ownBus.isEmpty() || ownBus != qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", VISTEL_TEST_PLATFORM);
    }
    if (qEnvironmentVariableIsEmpty("VISTEL_BINARY")) {
        qputenv("VISTEL_BINARY", VISTEL_BINARY_PATH);
    }

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left running (a settings card's keychain read) must not
    // read the settings database while it is destroyed at exit.
    backgroundTaskPool().waitForDone(30000);
    return result;
}
