/*
 * Checks the per-user folder made below a given base and the files created in it. pathIn creates
 * the folder or tightens an existing one and yields its path, or nullopt when it refuses;
 * createFile then takes that path and a plain name and returns an open descriptor, or -1.
 */
#include "Platform/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat describes a link itself, so a link cannot pass for the folder or file it points to.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PrivateRuntimeFolderTest, MakesAFolderOnlyTheUserCanEnter)
{
    QTemporaryDir base;
    const auto folder = PrivateRuntimeFolder::pathIn(base.path());
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, base.path() + QStringLiteral("/vistel"));
    EXPECT_EQ(modeOf(*folder), 0700u);

    // A folder left open to others is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(*folder).constData(), 0755), 0);
    ASSERT_TRUE(PrivateRuntimeFolder::pathIn(base.path()));
    EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST(PrivateRuntimeFolderTest, RefusesASymlinkAndRelativeBases)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    // The link leads to a real folder, so the refusal is due to the link and not to a missing
    // target.
    ASSERT_TRUE(QFile::link(elsewhere.path(), base.filePath(QStringLiteral("vistel"))));
    EXPECT_EQ(PrivateRuntimeFolder::pathIn(base.path()), std::nullopt);
    EXPECT_EQ(PrivateRuntimeFolder::pathIn(QStringLiteral("relative/dir")), std::nullopt);
    EXPECT_EQ(PrivateRuntimeFolder::pathIn(QString()), std::nullopt);
}

TEST(PrivateRuntimeFolderTest, CreatesNewPrivateFilesOnly)
{
    QTemporaryDir base;
    const auto folder = PrivateRuntimeFolder::pathIn(base.path());
    ASSERT_TRUE(folder);
    // The caller owns the returned descriptor and has to close it.
    const int fd = PrivateRuntimeFolder::createFile(*folder, QStringLiteral("a.mp4"));
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(*folder + QStringLiteral("/a.mp4")), 0600u);

    EXPECT_EQ(PrivateRuntimeFolder::createFile(*folder, QStringLiteral("a.mp4")), -1);
    EXPECT_EQ(errno, EEXIST);
    // A planted symlink is not followed to its target.
    ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("target")), *folder + QStringLiteral("/b.mp4")));
    // The link's target does not exist, so a create that followed the link would make it, which
    // the next check would notice.
    EXPECT_EQ(PrivateRuntimeFolder::createFile(*folder, QStringLiteral("b.mp4")), -1);
    EXPECT_FALSE(QFile::exists(base.filePath(QStringLiteral("target"))));
    // This name would climb out of the folder.
    EXPECT_EQ(PrivateRuntimeFolder::createFile(*folder, QStringLiteral("../c.mp4")), -1);
}

} // namespace
