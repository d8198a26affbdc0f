/*
 * Runs the writer against real temporary folders. Content goes into a hidden temporary file and
 * gets its final name on publishing, so the tests list whole folders, hidden entries included, to
 * prove that no extra file remains. One test forks a real second process and kills it to get a
 * leftover, and the last test covers the descriptor owner used along the way.
 */
#include "Platform/PrivateFileWriter.h"

#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Hidden and System make temporary files and broken links show up too. Sorting by name lets
// callers compare with a fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mask drops the file type and keeps the permission bits; a failed stat gives 0, which matches
// none of the expected modes.
mode_t permissions(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString numbered(int attempt)
{
    return QStringLiteral("shot-%1.png").arg(attempt);
}

} // namespace

TEST(PrivateFileWriter, PublishesUnderTheFirstFreeNameAndLeavesNothingElse)
{
    QTemporaryDir dir;
    QFile taken(dir.filePath("shot-0.png"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();

    // The writer asks numbered for 0, finds shot-0.png taken, and goes on to 1.
    const auto path = PrivateFileWriter::writeNew(dir.path(), 0600, "new bytes", numbered);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.filePath("shot-1.png"));
    EXPECT_EQ(contents(*path), "new bytes");
    EXPECT_EQ(permissions(*path), 0600u);
    EXPECT_EQ(contents(dir.filePath("shot-0.png")), "keep");
    EXPECT_EQ(entries(dir.path()), (QStringList { "shot-0.png", "shot-1.png" }));
}

TEST(PrivateFileWriter, ReplacesWithTheWantedModeOnlyWhenAsked)
{
    QTemporaryDir dir;
    QFile old(dir.filePath("entry.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();

    PrivateFileWriter writer(dir.path(), 0640);
    ASSERT_TRUE(writer.isOpen());
    ASSERT_TRUE(writer.write("after, "));
    ASSERT_TRUE(writer.write("in two parts"));
    // Until published the old content stays under the name.
    EXPECT_EQ(contents(dir.filePath("entry.txt")), "before");
    ASSERT_TRUE(writer.publishReplacing("entry.txt"));
    EXPECT_EQ(contents(dir.filePath("entry.txt")), "after, in two parts");
    EXPECT_EQ(permissions(dir.filePath("entry.txt")), 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList { "entry.txt" });
}

TEST(PrivateFileWriter, AnUnpublishedOrFailedWriteLeavesNoTrace)
{
    QTemporaryDir dir;
    {
        // Leaving the block without publishing runs the destructor, which has to delete the
        // temporary file.
        PrivateFileWriter writer(dir.path(), 0600);
        ASSERT_TRUE(writer.write("abandoned"));
        EXPECT_TRUE(QFile::exists(writer.temporaryPath()));
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    PrivateFileWriter missing(dir.filePath("no-such-folder"), 0600);
    // A failed open is remembered: the later write and publish return false instead of needing a
    // check by the caller.
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(missing.write("x"));
    EXPECT_FALSE(missing.publishNew(numbered));
    EXPECT_FALSE(PrivateFileWriter::writeNew(dir.filePath("no-such-folder"), 0600, "x", numbered));

    // Copying from a descriptor that cannot be read fails the write.
    PrivateFileWriter copy(dir.path(), 0600);
    // Opening a folder read-only succeeds but reading from it fails with EISDIR, so the error
    // arises in the copy and not in the open.
    const UniqueFd unreadable(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(unreadable.isValid());
    EXPECT_FALSE(copy.writeFrom(unreadable.get()));
    EXPECT_EQ(copy.error(), EISDIR);
}

// A writer in another process (the agent, say) that is killed mid-write
// leaves its hidden temporary file; the next writer in that folder removes
// it, but never one a live writer still holds, nor anything of another name.
TEST(PrivateFileWriter, TheNextWriterRemovesWhatAKilledWriterLeftAndNothingElse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Sets the modification time one hour back and leaves the access time alone.
    // AT_SYMLINK_NOFOLLOW ages a link itself, not its target.
    const auto age = [](const QString& path) {
        const timespec times[2] = { { 0, UTIME_OMIT }, { ::time(nullptr) - 3600, 0 } };
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const auto temporaries = [&] { return entries(folder.path()).filter(QStringLiteral(".vistel-write-")); };

    // The pipe lets the child report that its file is written, so the parent does not look too
    // early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        PrivateFileWriter file(folder.path(), 0600);
        const bool wrote = file.write(QByteArray(1 << 20, 'x'));
        (void)!::write(ready[1], wrote ? "1" : "0", 1);
        // The child must not leave this block: returning would run the rest of the tests twice and
        // let its destructors delete the folder and the temporary file.
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char wrote = 0;
    // Blocks until the child reports. The parent's own write end is closed by now, so a child that
    // died early gives end of file and a result of 0 instead of a hang.
    ASSERT_EQ(::read(ready[0], &wrote, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(wrote, '1');
    const QStringList left = temporaries();
    ASSERT_EQ(left.size(), 1);
    const QString leftPath = folder.filePath(left.front());
    ASSERT_TRUE(age(leftPath));

    // Beside it: look-alikes and a fresh unheld file, none of them a leftover.
    QTemporaryDir elsewhere;
    // The link made below has a fitting name and is old, but it is not a regular file. Its target
    // lies outside the folder to show that removal does not reach through it.
    const QString precious = elsewhere.filePath(QStringLiteral("precious"));
    QFile(precious).open(QIODevice::WriteOnly);
    ASSERT_TRUE(age(precious));
    ASSERT_TRUE(QFile::link(precious, folder.filePath(QStringLiteral(".vistel-write-link01"))));
    ASSERT_TRUE(age(folder.filePath(QStringLiteral(".vistel-write-link01"))));
    // One name has five characters after the prefix, one has seven, one lacks the leading dot and
    // one is unrelated. They are aged so that their youth is not what spares them.
    for (const char* name : { ".vistel-write-short", "vistel-write-abcdef", ".vistel-write-abcdefg", "shot.png" }) {
        QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
        ASSERT_TRUE(age(folder.filePath(QLatin1String(name))));
    }
    // The name fits and no writer holds it, but it is not aged, so its recent time alone must
    // protect it.
    QFile(folder.filePath(QStringLiteral(".vistel-write-fresh1"))).open(QIODevice::WriteOnly);
    QStringList others = entries(folder.path());
    others.removeAll(left.front());

    // While its writer lives, its file stays, however old.
    EXPECT_EQ(PrivateFileWriter::removeStaleTemporaryFiles(folder.path()), 0);
    EXPECT_TRUE(QFile::exists(leftPath));

    // SIGKILL cannot be caught, so the child's destructor does not run and its file stays behind.
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    // Waiting until the child has ended makes sure that its hold on the file is gone before the
    // next writer looks.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(QFile::exists(leftPath)) << "the kill itself leaves it";

    // The next write in the folder takes it away, and only it.
    ASSERT_TRUE(PrivateFileWriter::writeNew(folder.path(), 0600, "new", numbered));
    EXPECT_FALSE(QFile::exists(leftPath));
    QStringList expected = others;
    // No shot-0.png exists in this folder, so the first attempt is free. The list is sorted again
    // to match the order of entries.
    expected << numbered(0);
    expected.sort();
    EXPECT_EQ(entries(folder.path()), expected);
    EXPECT_TRUE(QFile::exists(precious));
}

TEST(UniqueFd, ClosesWhatItOwnsAndHandsOverOnMove)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("f"));
    // The bare number is kept outside the block so the kernel can be asked about it once both
    // owners are gone.
    int raw = -1;
    {
        UniqueFd first(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        raw = first.get();
        ASSERT_GE(raw, 0);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.isValid());
        EXPECT_EQ(second.get(), raw);
        EXPECT_NE(::fcntl(raw, F_GETFD), -1);
    }
    // F_GETFD fails with EBADF on a closed descriptor, so this shows that the second owner closed
    // it.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}
