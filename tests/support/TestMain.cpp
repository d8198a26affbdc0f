#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Never touch the developer's own settings, history or runtime folders.
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_STATE_HOME", root + "/state");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", VISTEL_TEST_PLATFORM);
    }
    if (qEnvironmentVariableIsEmpty("VISTEL_BINARY")) {
        qputenv("VISTEL_BINARY", VISTEL_BINARY_PATH);
    }

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
