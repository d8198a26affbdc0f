/*
 * Checks that a finished file is moved into a folder without replacing what is there, and that
 * copies left by interrupted moves can be cleared away. A move takes the next free numbered name
 * and returns the path it used, so callers must use the result and not the path they asked for.
 * Between file systems the data is copied under a hidden temporary name before the source goes.
 * The sweep deletes only files whose names match that pattern exactly.
 */
#include "Utilities/SaveDestination.h"

#include "Utilities/HiddenPartFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are included so that a leftover temporary copy, whose name starts with a dot,
    // shows up in the comparisons.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

TEST(SaveDestinationMoveTest, MovesOntoTheFreeNameAndNeverReplaces)
{
    QTemporaryDir source;
    QTemporaryDir target;
    const QString recording = source.filePath(QStringLiteral("recording.mp4"));
    write(recording, "first");
    EXPECT_EQ(SaveDestination::moveNewFile(recording, target.filePath(QStringLiteral("rec.mp4"))),
        target.filePath(QStringLiteral("rec.mp4")));
    EXPECT_FALSE(QFile::exists(recording));

    // The same source path is used again with new content; "rec.mp4" is now taken, so the file
    // lands on "rec 2.mp4".
    write(recording, "second");
    EXPECT_EQ(SaveDestination::moveNewFile(recording, target.filePath(QStringLiteral("rec.mp4"))),
        target.filePath(QStringLiteral("rec 2.mp4")));
    EXPECT_EQ(read(target.filePath(QStringLiteral("rec.mp4"))), QByteArray("first"));
    EXPECT_EQ(read(target.filePath(QStringLiteral("rec 2.mp4"))), QByteArray("second"));
    EXPECT_EQ(filesIn(target.path()), (QStringList { QStringLiteral("rec 2.mp4"), QStringLiteral("rec.mp4") }));
}

TEST(SaveDestinationMoveTest, AcrossFileSystemsCopiesSyncsAndRemovesTheSource)
{
    // /dev/shm is a tmpfs, the temporary folder is not.
    if (!QDir(QStringLiteral("/dev/shm")).exists()) {
        GTEST_SKIP() << "no /dev/shm";
    }
    // A rename can't cross file systems, so this source forces the path that copies and then
    // deletes.
    QTemporaryDir source(QStringLiteral("/dev/shm/vistel-move-XXXXXX"));
    QTemporaryDir target;
    ASSERT_TRUE(source.isValid() && target.isValid());
    const QString recording = source.filePath(QStringLiteral("recording.mp4"));
    write(recording, QByteArray(300000, 'x'));
    // Takes the requested name, so the copying path has to number its result as well.
    write(target.filePath(QStringLiteral("rec.mp4")), "older");

    const QString placed = SaveDestination::moveNewFile(recording, target.filePath(QStringLiteral("rec.mp4")));
    EXPECT_EQ(placed, target.filePath(QStringLiteral("rec 2.mp4")));
    EXPECT_EQ(read(placed), QByteArray(300000, 'x'));
    EXPECT_EQ(read(target.filePath(QStringLiteral("rec.mp4"))), QByteArray("older"));
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_EQ(filesIn(target.path()), (QStringList { QStringLiteral("rec 2.mp4"), QStringLiteral("rec.mp4") }));
}

TEST(SaveDestinationMoveTest, AMissingSourceThrowsAndLeavesNothing)
{
    QTemporaryDir target;
    // The error must reach the caller. The check below accepts both an absent and an empty "sub"
    // folder, as either lists no files.
    EXPECT_THROW(SaveDestination::moveNewFile(
                     target.filePath(QStringLiteral("gone.mp4")), target.filePath(QStringLiteral("sub/rec.mp4"))),
        std::filesystem::filesystem_error);
    EXPECT_TRUE(filesIn(target.filePath(QStringLiteral("sub"))).isEmpty());
}

TEST(SaveDestinationMoveTest, OnlyTheCopiesOfMovesAKilledProgramLeftAreSwept)
{
    QTemporaryDir folder;
    const QString leftByAMove = HiddenPartFiles::freshPath(folder.path(), QStringLiteral("move"));
    const QString leftByAnExport = HiddenPartFiles::freshPath(folder.path(), QStringLiteral("gif"));
    // Two calls give different names although no file has been created yet.
    ASSERT_NE(leftByAMove, HiddenPartFiles::freshPath(folder.path(), QStringLiteral("move")));
    // Near misses that must survive: another kind of part file ("gif"), "notes" in place of the
    // random part, capitals in the random part, a .part file without the prefix, and ordinary
    // files.
    const QStringList kept { QFileInfo(leftByAnExport).fileName(), QStringLiteral(".vistel-move-notes.part"),
        QStringLiteral(".vistel-move-0123456789AB.part"), QStringLiteral("film.part"), QStringLiteral("take.mp4"),
        QStringLiteral("target") };
    write(leftByAMove, "half a recording");
    for (const QString& name : kept) {
        write(folder.filePath(name), "theirs");
    }
    // Named as ours, but a link: it and its target stay.
    ASSERT_TRUE(QFile::link(
        folder.filePath(QStringLiteral("target")), folder.filePath(QStringLiteral(".vistel-move-aaaaaaaaaaaa.part"))));

    // Returns the number of files removed: only leftByAMove qualifies.
    EXPECT_EQ(SaveDestination::removeAbandonedMoves(folder.path()), 1);
    QStringList expected = kept + QStringList { QStringLiteral(".vistel-move-aaaaaaaaaaaa.part") };
    expected.sort();
    EXPECT_EQ(filesIn(folder.path()), expected);
    EXPECT_EQ(read(folder.filePath(QStringLiteral("target"))), QByteArray("theirs"));
    // A folder that doesn't exist counts as nothing to sweep, not as an error.
    EXPECT_EQ(SaveDestination::removeAbandonedMoves(folder.filePath(QStringLiteral("missing"))), 0);
}

} // namespace
