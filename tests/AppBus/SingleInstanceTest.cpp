#include "Platform/SessionBus.h"
#include "support/TestSupport.h"
#include "support/dbus/PrivateSessionBus.h"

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

// The real program as a second launch; waits for it while serving the bus.
Launch launch(const QStringList& arguments, const QString& workingDirectory)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VISTEL_PLATFORM"), QStringLiteral("fake"));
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
