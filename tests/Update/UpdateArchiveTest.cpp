/*
 * Tests the unpacking of a release archive into a folder, using zips that Python writes on the
 * spot. Each test makes a temporary folder, gets an archive from craft(), creates the target
 * folder and hands both to unpacks(), which turns the outcome into true or false. Besides a good
 * archive, the cases cover entries that lead outside the target, content above the size cap and a
 * file that is no zip. python3 must be on the path.
 */
#include "Update/UpdateArchive.h"

#include "support/update/ReleaseArchive.h"
#include "Update/UpdateInstallError.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds a zip with Python's zipfile, which writes any entry name and type.
QString craft(const QString& dir, const QString& script)
{
    // The path is the same on every call and mode 'w' truncates, so a second craft() in one folder
    // replaces the first archive. An empty result means that Python failed or took longer than 30
    // s.
    const QString path = dir + QStringLiteral("/crafted.zip");
    QProcess python;
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\n") + script
                + QStringLiteral("\nz.close()\n"),
            path });
    return python.waitForFinished(30000) && python.exitCode() == 0 ? path : QString();
}

bool unpacks(const QString& archive, const QString& into, qint64 maxBytes = UpdateArchive::maxUnpackedBytes)
{
    try {
        UpdateArchive::extractZip(archive, into, maxBytes);
        return true;
    } catch (const UpdateInstallError& error) {
        // A refusal must carry this kind; an exception of another type is not caught here and
        // fails the test.
        EXPECT_EQ(error.kind(), UpdateInstallError::Kind::unzipFailed);
        return false;
    }
}

TEST(UpdateArchive, UnpacksFilesAndFoldersWithTheirExecutableBit)
{
    QTemporaryDir dir;
    // The upper 16 bits of external_attr hold the Unix mode: 0o104755 is a regular file with 0755
    // and the set-user-id bit 04000.
    const QString archive = craft(dir.path(),
        QStringLiteral("i = zipfile.ZipInfo('v/bin/vistel'); i.external_attr = (0o104755 << 16)\n"
                       "z.writestr(i, '#!/bin/sh\\n')\n"
                       "z.writestr('v/share/a.txt', 'text')"));
    ASSERT_FALSE(archive.isEmpty());
    const QString into = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(into));
    ASSERT_TRUE(unpacks(archive, into));
    const QFileInfo program(into + QStringLiteral("/v/bin/vistel"));
    EXPECT_TRUE(program.isExecutable());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(program.filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07000, 0u) << "no set-user-id bit survives";
    EXPECT_EQ(ReleaseArchive::readFile(into + QStringLiteral("/v/share/a.txt")), "text");
}

TEST(UpdateArchive, EntriesThatReachOutsideTheFolderAreRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString script;
    };
    // From out-dot-dot, v/../../escaped resolves to "escaped" beside that folder, the path looked
    // for below. Mode 0o120777 marks an entry as a symbolic link, and its content is the link's
    // target.
    const Case cases[] = {
        { "dot-dot", QStringLiteral("z.writestr('v/../../escaped', 'x')") },
        { "absolute", QStringLiteral("z.writestr('/tmp/vistel-absolute-entry', 'x')") },
        { "symlink",
            QStringLiteral("i = zipfile.ZipInfo('v/link'); i.external_attr = (0o120777 << 16)\n"
                           "z.writestr(i, '/etc')") },
        { "file through a symlink",
            QStringLiteral("i = zipfile.ZipInfo('v/link'); i.external_attr = (0o120777 << 16)\n"
                           "z.writestr(i, '..')\nz.writestr('v/link/escaped', 'x')") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = craft(dir.path(), c.script);
        ASSERT_FALSE(archive.isEmpty());
        const QString into = dir.filePath(QStringLiteral("out-") + QLatin1String(c.name));
        ASSERT_TRUE(QDir().mkpath(into));
        EXPECT_FALSE(unpacks(archive, into));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped"))));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/vistel-absolute-entry")));
    }
}

TEST(UpdateArchive, TheUnpackedSizeIsCappedAndGarbageFails)
{
    QTemporaryDir dir;
    // 100000 equal bytes deflate to far less than the cap of 50000, so only a count of the
    // unpacked bytes can refuse this archive.
    const QString archive
        = craft(dir.path(), QStringLiteral("z.writestr('v/big', 'x' * 100000, zipfile.ZIP_DEFLATED)"));
    ASSERT_FALSE(archive.isEmpty());
    const QString into = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(into));
    EXPECT_FALSE(unpacks(archive, into, 50000));
    ASSERT_TRUE(ReleaseArchive::writeFile(dir.filePath(QStringLiteral("junk.zip")), "not a zip at all"));
    EXPECT_FALSE(unpacks(dir.filePath(QStringLiteral("junk.zip")), into));
}

} // namespace
