/*
 * Installs the built program into a temporary prefix with cmake and checks the result on disk: the
 * exact set of files, their executable bits and the contents of the desktop entries. The same list
 * is compared with what InstallLayout reports, which ties the build's install rules to the
 * updater's idea of an install. A copied desktop entry is then pointed at another prefix and
 * validated again. It needs cmake and desktop-file-validate on the search path.
 */
#include "Update/InstallLayout.h"

#include "Platform/InstallLocation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code stays -1 when the program does not start, crashes or runs past the time limit, so
// a check for 0 covers those cases too.
struct Result {
    int exitCode = -1;
    QString output;
};

Result execute(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Errors land in the same text as normal output, so a failed check can print everything the
    // tool said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

TEST(InstallLayoutOnDisk, AnInstallPutsTheProgramsEntriesAndIconsWhereDesktopsLook)
{
    QTemporaryDir prefix;
    const Result install = execute(QStringLiteral("cmake"),
        { QStringLiteral("--install"), QStringLiteral(VISTEL_BUILD_DIR), QStringLiteral("--prefix"), prefix.path() });
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    QStringList installed;
    QDirIterator it(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        installed << QDir(prefix.path()).relativeFilePath(it.next());
    }
    // The iterator promises no order, so the list is sorted to match the expected one. That one
    // must be kept in plain character order: "vistel-share.desktop" stands before "vistel.desktop"
    // because '-' sorts before '.'.
    installed.sort();
    const QStringList expected { QStringLiteral("bin/vistel"), QStringLiteral("bin/vistel-share"),
        QStringLiteral("libexec/vistel/vistel-app"), QStringLiteral("share/applications/vistel-share.desktop"),
        QStringLiteral("share/applications/vistel.desktop"),
        QStringLiteral("share/icons/hicolor/128x128/apps/vistel.png"),
        QStringLiteral("share/icons/hicolor/256x256/apps/vistel.png"),
        QStringLiteral("share/icons/hicolor/48x48/apps/vistel.png"),
        QStringLiteral("share/icons/hicolor/scalable/apps/vistel.svg") };
    EXPECT_EQ(installed, expected);
    // A self-update replaces exactly these files.
    EXPECT_EQ(InstallLayout::filesIn(prefix.path()), expected);
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/vistel"))).isExecutable());
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/vistel-share"))).isExecutable());
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("libexec/vistel/vistel-app"))).isExecutable());
    EXPECT_TRUE(InstallLocation { prefix.path() }.canSelfUpdate());

    for (const QString& entry : { QStringLiteral("vistel.desktop"), QStringLiteral("vistel-share.desktop") }) {
        const QString path = prefix.filePath(QStringLiteral("share/applications/") + entry);
        const Result check = execute(QStringLiteral("desktop-file-validate"), { path });
        EXPECT_EQ(check.exitCode, 0) << entry.toStdString() << ": " << check.output.toStdString();
        // The validator can print warnings and still exit with 0, so its output has to be empty as
        // well.
        EXPECT_TRUE(check.output.trimmed().isEmpty()) << check.output.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Both entry names begin with "vistel", so the longer name is the one to test for.
        const QByteArray program = entry.startsWith(QLatin1String("vistel-share")) ? "vistel-share" : "vistel";
        // The temporary prefix needs no escaping; quoting is checked on awkward prefixes elsewhere.
        EXPECT_TRUE(text.contains("\nExec=\"" + QFile::encodeName(prefix.path()) + "/bin/" + program + "\" "))
            << text.constData();
    }
    QFile share(prefix.filePath(QStringLiteral("share/applications/vistel-share.desktop")));
    ASSERT_TRUE(share.open(QIODevice::ReadOnly));
    EXPECT_TRUE(share.readAll().contains("MimeType=image/png;image/jpeg;"));

    // An entry copied from a release made elsewhere is pointed at this prefix.
    QTemporaryDir release;
    // QFile::copy does not create missing folders.
    QDir().mkpath(release.filePath(QStringLiteral("share/applications")));
    QFile::copy(prefix.filePath(QStringLiteral("share/applications/vistel.desktop")),
        release.filePath(QStringLiteral("share/applications/vistel.desktop")));
    // The entry lies under the release folder, but the paths written into it belong to the second
    // argument.
    ASSERT_TRUE(InstallLayout::pointDesktopEntriesAt(release.path(), QStringLiteral("/home/u/.local")));
    QFile moved(release.filePath(QStringLiteral("share/applications/vistel.desktop")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    const QByteArray text = moved.readAll();
    // Exec carries the path in quotes and keeps its %U argument, while TryExec holds the bare
    // path. The leading newline ties each match to the start of a line, so "TryExec=" cannot pass
    // for "Exec=".
    EXPECT_TRUE(text.contains("\nExec=\"/home/u/.local/bin/vistel\" %U\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nTryExec=/home/u/.local/bin/vistel\n")) << text.constData();
    const Result check = execute(QStringLiteral("desktop-file-validate"), { moved.fileName() });
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
}

} // namespace
