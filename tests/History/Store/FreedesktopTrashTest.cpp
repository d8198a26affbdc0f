#include "HistoryTestFixture.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QFile::link(writeFile(rootPath(), "target.mp4", "t"), rootPath() + "/link.mp4");
    EXPECT_FALSE(trash->moveToTrash(rootPath() + "/dir.mp4"));
    EXPECT_FALSE(trash->moveToTrash(rootPath() + "/link.mp4"));
    EXPECT_FALSE(trash->moveToTrash(rootPath() + "/missing.mp4"));
    EXPECT_TRUE(QFileInfo(rootPath() + "/link.mp4").isSymLink());
    EXPECT_EQ(QDir(trash->trashRoot() + "/info").entryList(QDir::Files).size(), 2);
}

namespace {

// A tmpfs of its own, as a second file system beside the history's. Mounting
// needs the right to mount; without it the tests that need one are skipped.
class ScratchVolume {
public:
    explicit ScratchVolume(const QString& mountPoint)
        : path_(mountPoint)
    {
        QDir().mkpath(path_);
        mounted_ = ::mount("vistel-test", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=4m,mode=0755")
            == 0;
    }
    ~ScratchVolume()
    {
        if (mounted_) {
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    bool mounted_ = false;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(HistoryTest, FilesOnAnotherVolumeGoToThatVolumesTrash)
{
    ScratchVolume volume(rootPath() + "/volume");
    if (!volume.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    const QString top = volume.path();
    const QString uid = QString::number(::geteuid());

    // No shared .Trash: the user's own .Trash-$uid, created private, the path relative to the volume.
    const QString first = writeFile(top + "/clips", "a b.mp4", "one");
    EXPECT_TRUE(trash->moveToTrash(first));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(readAll(top + "/.Trash-" + uid + "/files/a b.mp4"), "one");
    EXPECT_TRUE(readAll(top + "/.Trash-" + uid + "/info/a b.mp4.trashinfo")
                    .startsWith("[Trash Info]\nPath=clips/a%20b.mp4\nDeletionDate="));
    EXPECT_EQ(QFileInfo(top + "/.Trash-" + uid).permissions() & 0x0077, 0);
    EXPECT_FALSE(QFile::exists(trash->trashRoot() + "/files/a b.mp4"));

    // A shared .Trash without the sticky bit, or a link, is not safe: passed over.
    QDir().mkpath(top + "/.Trash");
    ::chmod(QFile::encodeName(top + "/.Trash").constData(), 0777);
    EXPECT_TRUE(trash->moveToTrash(writeFile(top, "b.mp4", "two")));
    EXPECT_TRUE(QFile::exists(top + "/.Trash-" + uid + "/files/b.mp4"));
    EXPECT_FALSE(QFile::exists(top + "/.Trash/" + uid));

    // With the sticky bit it is the volume's trash, one folder per user.
    ::chmod(QFile::encodeName(top + "/.Trash").constData(), 01777);
    EXPECT_TRUE(trash->moveToTrash(writeFile(top, "c.mp4", "three")));
    EXPECT_EQ(readAll(top + "/.Trash/" + uid + "/files/c.mp4"), "three");
    EXPECT_TRUE(readAll(top + "/.Trash/" + uid + "/info/c.mp4.trashinfo").contains("Path=c.mp4\n"));
}

TEST_F(HistoryTest, RecordingsNoTrashCanTakeStayListedAndAreReportedNotRemoved)
{
    ScratchVolume volume(rootPath() + "/volume");
    if (!volume.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    const QString uid = QString::number(::geteuid());
    settings->recordingFolder = volume.path() + "/record";
    const QString kept = writeFile(volume.path() + "/record", "kept.mp4", "v1", dateAt(1));
    makeStore();

    // A file where the trash folder should be, and no shared .Trash: no trash can take it.
    writeFile(volume.path(), ".Trash-" + uid, "in the way");
    std::optional<std::tuple<int, int, int>> result;
    store->remove(store->entries(), [&](int removed, int favorites, int notRemoved) {
        result = { removed, favorites, notRemoved };
    });
    settle();
    EXPECT_EQ(result, std::make_tuple(0, 0, 1));
    EXPECT_EQ(readAll(kept), "v1");
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries()[0].fileURL.toLocalFile(), kept);

    // Once the volume has a trash, clearing moves the recording there.
    QFile::remove(volume.path() + "/.Trash-" + uid);
    result.reset();
    store->clearAll([&](int removed, int favorites, int notRemoved) { result = { removed, favorites, notRemoved }; });
    settle();
    EXPECT_EQ(result, std::make_tuple(1, 0, 0));
    EXPECT_EQ(readAll(volume.path() + "/.Trash-" + uid + "/files/kept.mp4"), "v1");
    EXPECT_TRUE(store->entries().empty());
}
