#include "Utilities/SaveDestination.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

void touch(const QString& path, const QByteArray& content = "taken")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(SaveDestination, UniqueFileNumbersTakenNames)
{
    struct Case {
        QStringList existing;
        QString requested;
        QString expected;
    };
    const Case cases[] = {
        { {}, u"shot.png"_qs, u"shot.png"_qs },
        { { u"shot.png"_qs }, u"shot.png"_qs, u"shot 2.png"_qs },
        { { u"shot.png"_qs, u"shot 2.png"_qs }, u"shot.png"_qs, u"shot 3.png"_qs },
        { { u"shot.png"_qs, u"shot 3.png"_qs }, u"shot.png"_qs, u"shot 2.png"_qs },
        { { u"x.compressed.png"_qs }, u"x.compressed.png"_qs, u"x 2.compressed.png"_qs },
        { { u"README"_qs }, u"README"_qs, u"README 2"_qs },
        { { u"a.b.png"_qs }, u"a.b.png"_qs, u"a.b 2.png"_qs },
        { { u".compressed.png"_qs }, u".compressed.png"_qs, u"vistel 2.compressed.png"_qs },
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.existing) {
            touch(dir.filePath(name));
        }
        EXPECT_EQ(SaveDestination::uniqueFile(dir.path(), c.requested), dir.filePath(c.expected))
            << c.requested.toStdString();
    }
}

TEST(SaveDestination, FoldersAndLinksAtTheNameCountAsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"shot.png"_qs));
    ASSERT_TRUE(QFile::link(dir.filePath(u"missing-target"_qs), dir.filePath(u"shot 2.png"_qs)));
    EXPECT_EQ(SaveDestination::uniqueFile(dir.path(), u"shot.png"_qs), dir.filePath(u"shot 3.png"_qs));
}

TEST(SaveDestination, UniqueFileCreatesMissingFoldersAndReportsWhenItCannot)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath(u"a/b/c"_qs);
    EXPECT_EQ(SaveDestination::uniqueFile(nested, u"x.png"_qs), nested + u"/x.png"_qs);
    EXPECT_TRUE(QFileInfo(nested).isDir());

    touch(dir.filePath(u"plain"_qs));
    EXPECT_THROW(
        SaveDestination::uniqueFile(dir.filePath(u"plain/sub"_qs), u"x.png"_qs), std::filesystem::filesystem_error);
    EXPECT_EQ(contents(dir.filePath(u"plain"_qs)), QByteArray("taken"));
}

TEST(SaveDestination, AfterAllNumbersATheRandomSuffixIsUsed)
{
    QTemporaryDir dir;
    touch(dir.filePath(u"shot.png"_qs));
    for (int n = 2; n <= 999; ++n) {
        touch(dir.filePath(u"shot %1.png"_qs.arg(n)));
    }
    const QString name = QFileInfo(SaveDestination::uniqueFile(dir.path(), u"shot.png"_qs)).fileName();
    EXPECT_TRUE(QRegularExpression(u"^shot-[0-9a-f]{8}\\.png$"_qs).match(name).hasMatch()) << name.toStdString();
}

TEST(SaveDestination, AWriteNeverReplacesAFileThatAppearedAfterTheNameWasChosen)
{
    QTemporaryDir dir;
    const QString chosen = SaveDestination::uniqueFile(dir.path(), u"shot.png"_qs);
    ASSERT_EQ(chosen, dir.filePath(u"shot.png"_qs));

    // Someone else takes the name between the check and the write.
    touch(chosen, "theirs");
    touch(dir.filePath(u"shot 2.png"_qs), "theirs too");
    const QString written = SaveDestination::writeNewFile(chosen, "ours");

    EXPECT_EQ(written, dir.filePath(u"shot 3.png"_qs));
    EXPECT_EQ(contents(chosen), QByteArray("theirs"));
    EXPECT_EQ(contents(dir.filePath(u"shot 2.png"_qs)), QByteArray("theirs too"));
    EXPECT_EQ(contents(written), QByteArray("ours"));
}

TEST(SaveDestination, AWriteNeverFollowsALinkAtTheName)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"target"_qs);
    touch(target, "untouched");
    ASSERT_TRUE(QFile::link(target, dir.filePath(u"shot.png"_qs)));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"dangling"_qs), dir.filePath(u"shot 2.png"_qs)));

    const QString written = SaveDestination::writeNewFile(dir.filePath(u"shot.png"_qs), "ours");

    EXPECT_EQ(written, dir.filePath(u"shot 3.png"_qs));
    EXPECT_EQ(contents(target), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(u"dangling"_qs)));
    EXPECT_EQ(contents(written), QByteArray("ours"));
}

TEST(SaveDestination, AWriteIntoAMissingFolderFailsWithoutLeavingAnything)
{
    QTemporaryDir dir;
    touch(dir.filePath(u"plain"_qs));
    EXPECT_THROW(
        SaveDestination::writeNewFile(dir.filePath(u"plain/x.png"_qs), "ours"), std::filesystem::filesystem_error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { u"plain"_qs });
}

TEST(SaveDestination, SplitsNamesAtTheirExtension)
{
    struct Case {
        QString name;
        QString base;
        QString extension;
    };
    const Case cases[] = {
        { u"a.b.png"_qs, u"a.b"_qs, u"png"_qs },
        { u"README"_qs, u"README"_qs, u""_qs },
        { u"x.compressed.png"_qs, u"x"_qs, u"compressed.png"_qs },
        { u"x.Compressed.PNG"_qs, u"x"_qs, u"compressed.png"_qs },
        { u".hidden"_qs, u".hidden"_qs, u""_qs },
        { u"trailing."_qs, u"trailing."_qs, u""_qs },
    };
    for (const Case& c : cases) {
        const auto parts = SaveDestination::splitFileName(c.name);
        EXPECT_EQ(parts.base, c.base) << c.name.toStdString();
        EXPECT_EQ(parts.fileExtension, c.extension) << c.name.toStdString();
    }
}

TEST(SaveDestination, DisplayPathShowsTheHomeFolderAsTilde)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    EXPECT_EQ(SaveDestination::displayPath(home), u"~"_qs);
    EXPECT_EQ(SaveDestination::displayPath(home + u"/"_qs), u"~"_qs);
    EXPECT_EQ(SaveDestination::displayPath(home + u"/Pictures/shot.png"_qs), u"~/Pictures/shot.png"_qs);
    EXPECT_EQ(SaveDestination::displayPath(home + u"/a/../shot.png"_qs), u"~/shot.png"_qs);
    EXPECT_EQ(SaveDestination::displayPath(home + u"1/shot.png"_qs), home + u"1/shot.png"_qs);
    EXPECT_EQ(SaveDestination::displayPath(u"/nonexistent-root/x.png"_qs), u"/nonexistent-root/x.png"_qs);
}

} // namespace
