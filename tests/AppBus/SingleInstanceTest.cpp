#include "Platform/SessionBus.h"
#include "support/TestSupport.h"
#include "support/dbus/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Launch {
    int exitCode = -1;
    QByteArray err;
};

// The real program in its test setting: offscreen, with the fake platform.
QProcessEnvironment testEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VISTEL_PLATFORM"), QStringLiteral("fake"));
    return environment;
}

// The real program as a second launch; waits for it while serving the bus.
Launch launch(const QStringList& arguments, const QString& workingDirectory,
    const QProcessEnvironment& environment = testEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(qEnvironmentVariable("VISTEL_BINARY"), arguments);
    Launch result;
    if (!TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

TEST(SingleInstance, ASecondLaunchHandsItsArgumentsToTheRunningInstanceAndEnds)
{
    TestSupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    // For the test process and the programs it starts.
    bus.becomeSessionBus();
    std::vector<QStringList> opened;
    std::vector<QString> handoffs;
    const std::unique_ptr<SessionBus> instance = SessionBusFactory::make();
    ASSERT_EQ(instance->claim({ [&](const QStringList& arguments) { opened.push_back(arguments); },
                  [&](const QString& file) { handoffs.push_back(file); } }),
        SessionBus::Claim::owner);

    QTemporaryDir folder;
    const Launch withFile = launch({ QStringLiteral("a.png") }, folder.path());
    EXPECT_EQ(withFile.exitCode, 0) << withFile.err.constData();
    ASSERT_EQ(opened.size(), 1U);
    ASSERT_EQ(opened[0].size(), 1);
    EXPECT_EQ(QUrl(opened[0][0]).toLocalFile(), folder.filePath(QStringLiteral("a.png")))
        << "relative names are made absolute before they travel";

    const QString link = QStringLiteral("vistel://edit?file=%2Ftmp%2Fshot.png");
    EXPECT_EQ(launch({ link }, folder.path()).exitCode, 0);
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[1], QStringList { link });

    // Without arguments: a reopen.
    EXPECT_EQ(launch({}, folder.path()).exitCode, 0);
    ASSERT_EQ(opened.size(), 3U);
    EXPECT_TRUE(opened[2].isEmpty());

    // The share program's hand-off, as any client of the bus sends it.
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=local.morvek.vistel"),
            QStringLiteral("/local/morvek/vistel"), QStringLiteral("local.morvek.vistel.ShareHandoff"),
            QStringLiteral("string:/tmp/x.png") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return send.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().constData();
    EXPECT_EQ(handoffs, std::vector<QString> { QStringLiteral("/tmp/x.png") });
}

// Outside tests the program never runs offscreen: without a display (even
// with an inherited QT_QPA_PLATFORM=offscreen, as a share program without a
// display used to pass on) it says so and ends, leaving the instance's name
// free for a later launch that can show something.
TEST(SingleInstance, WithoutADisplayTheProgramEndsWithAnErrorAndTakesNoName)
{
    TestSupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("run")));
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = testEnvironment();
    environment.remove(QStringLiteral("VISTEL_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    const Launch run = launch({}, home.path(), environment);
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("vistel: no X display: DISPLAY is not set")) << run.err.constData();
    EXPECT_FALSE(
        bus.connect(QStringLiteral("query")).interface()->isServiceRegistered(QLatin1String(SessionBus::serviceName)));
}
