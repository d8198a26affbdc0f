#include "Utilities/SaveDestination.h"

#include <QDir>
#include <QFile>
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
    QTemporaryDir source(QStringLiteral("/dev/shm/vistel-move-XXXXXX"));
    QTemporaryDir target;
    ASSERT_TRUE(source.isValid() && target.isValid());
    const QString recording = source.filePath(QStringLiteral("recording.mp4"));
    write(recording, QByteArray(300000, 'x'));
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
    EXPECT_THROW(SaveDestination::moveNewFile(
                     target.filePath(QStringLiteral("gone.mp4")), target.filePath(QStringLiteral("sub/rec.mp4"))),
        std::filesystem::filesystem_error);
    EXPECT_TRUE(filesIn(target.filePath(QStringLiteral("sub"))).isEmpty());
}

} // namespace
