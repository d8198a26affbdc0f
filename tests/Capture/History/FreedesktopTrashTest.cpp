/*
 * Two trashed files that share a name must both survive, the second under a numbered name with its
 * own info record, while a directory, a symbolic link and a missing path are refused.
 */
#include "HistoryTestFixture.h"

#include <QFileInfo>

TEST_F(HistoryTest, TrashMovesRegularFilesOnlyAndKeepsNamesApart)
{
    const QString first = writeFile(rootPath() + "/a", "clip.mp4", "one");
    const QString second = writeFile(rootPath() + "/b", "clip.mp4", "two");
    EXPECT_TRUE(trash->moveToTrash(first));
    EXPECT_TRUE(trash->moveToTrash(second));
    EXPECT_TRUE(QFile::exists(trash->trashRoot() + "/files/clip.mp4"));
    EXPECT_TRUE(QFile::exists(trash->trashRoot() + "/files/clip.2.mp4"));
    QFile info(trash->trashRoot() + "/info/clip.2.mp4.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + QFile::encodeName(second) + "\nDeletionDate="));

    QDir().mkpath(rootPath() + "/dir.mp4");
    // The link points at a regular file, so a check that followed links would wrongly accept it.
    QFile::link(writeFile(rootPath(), "target.mp4", "t"), rootPath() + "/link.mp4");
    EXPECT_FALSE(trash->moveToTrash(rootPath() + "/dir.mp4"));
    EXPECT_FALSE(trash->moveToTrash(rootPath() + "/link.mp4"));
    EXPECT_FALSE(trash->moveToTrash(rootPath() + "/missing.mp4"));
    EXPECT_TRUE(QFileInfo(rootPath() + "/link.mp4").isSymLink());
    // Both records come from the successful moves; a refused call must not leave one behind.
    EXPECT_EQ(QDir(trash->trashRoot() + "/info").entryList(QDir::Files).size(), 2);
}
