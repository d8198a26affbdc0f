/*
 * Checks how a shared image is handed over as a file: which argument is chosen, how the copy is
 * named, what may be copied, when old copies go and how a link carries the path. The functions
 * under test keep to that order, since the candidate's path is copied into a handoff folder and
 * the copy's path is what the link holds. Each test works in temporary folders of its own, which
 * are removed when it ends. Failures are reported through the returned value, with an empty path
 * and a text in error.
 */
#include "ShareExtension/ShareHandoff.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Only upper-case digits match. The pattern carries no anchors, so each test adds its own around
// it.
const QString uuid = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

QByteArray pngBytes(int width = 3, int height = 2)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    // The image is encoded in memory, which lets tests compare a copy with these bytes or cut them
    // short.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Returns the path so that a call can stand where a path is needed. The file is closed on return,
// so its bytes are written before the caller uses it.
QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    // The time can be set only on an open file, and ReadWrite opens it without truncating its
    // content.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(ShareHandoff, CopiesAreNamedByAFreshUuidAndTheFilesOwnName)
{
    struct Case {
        QString fileName;
        QString contentExtension;
        QString expectedTail;
    };
    // The extension is taken from the name, then from the content, and is png when both lack one:
    // noextension with jpeg becomes noextension.jpeg, and without it noextension.png. An empty
    // name becomes SharedImage.
    const Case cases[] = {
        { QStringLiteral("photo.jpg"), QStringLiteral("png"), QStringLiteral("-photo.jpg") },
        // The name's extension wins over the content's.
        { QStringLiteral("shot.png"), QStringLiteral("jpeg"), QStringLiteral("-shot.png") },
        { QStringLiteral("archive.tar.webp"), QString(), QStringLiteral("-archive.tar.webp") },
        { QStringLiteral("noextension"), QStringLiteral("jpeg"), QStringLiteral("-noextension.jpeg") },
        { QStringLiteral("noextension"), QString(), QStringLiteral("-noextension.png") },
        { QString(), QString(), QStringLiteral("-SharedImage.png") },
        // Not UTF-8 (a byte kept as a lone surrogate): a name that travels safely.
        { QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".jpg"), QStringLiteral("jpeg"),
            QStringLiteral("-SharedImage.jpeg") },
    };
    for (const Case& c : cases) {
        const QString name = ShareHandoff::nextHandoffName(c.fileName, c.contentExtension);
        EXPECT_TRUE(
            QRegularExpression(QLatin1Char('^') + uuid + QRegularExpression::escape(c.expectedTail) + QLatin1Char('$'))
                .match(name)
                .hasMatch())
            << name.toStdString();
    }
    EXPECT_NE(ShareHandoff::nextHandoffName(QStringLiteral("a.png"), {}),
        ShareHandoff::nextHandoffName(QStringLiteral("a.png"), {}));
}

TEST(ShareHandoff, TheFirstImageNamedIsTheCandidate)
{
    QTemporaryDir dir;
    // Neither file is created, so the choice between them can rest only on their names.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    const QString image = dir.filePath(QStringLiteral("b.png"));
    EXPECT_EQ(ShareHandoff::firstImageCandidate({}), std::nullopt);
    EXPECT_EQ(ShareHandoff::firstImageCandidate({ QStringLiteral("https://example.com/a.png") }), std::nullopt);
    // The image wins although it comes second, and its file URL is returned as a plain local path.
    EXPECT_EQ(ShareHandoff::firstImageCandidate({ text, QUrl::fromLocalFile(image).toString() }), image);
    // Without an image name the local file is still offered, while the remote address is passed
    // over. Whether it holds an image is settled when it is copied.
    EXPECT_EQ(ShareHandoff::firstImageCandidate({ QStringLiteral("https://example.com/a.png"), text }), text);
}

TEST(ShareHandoff, ARegularImageIsCopiedPrivatelyByteForByte)
{
    QTemporaryDir source;
    QTemporaryDir folder;
    const QByteArray bytes = pngBytes();
    // The bytes are PNG under a jpg name. The copy keeps both as they are: it is neither renamed
    // nor encoded again.
    const auto copy = ShareHandoff::copyImageFileToHandoffDirectory(
        write(source.filePath(QStringLiteral("photo.jpg")), bytes), folder.path());
    ASSERT_TRUE(copy.path) << copy.error.toStdString();
    EXPECT_TRUE(QRegularExpression(uuid + QStringLiteral("-photo\\.jpg$")).match(*copy.path).hasMatch());
    EXPECT_EQ(QFileInfo(*copy.path).absolutePath(), folder.path());
    QFile copied(*copy.path);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytes);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(*copy.path).constData(), &info), 0);
    // The mask keeps the permission bits alone; 0600 lets only the owner read and write the copy.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ShareHandoff, OnlyRegularFilesHoldingAnImageAreCopied)
{
    QTemporaryDir source;
    QTemporaryDir folder;
    const QString fifo = source.filePath(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a copy routine that
    // did this would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The names end in png where there is one, so refusal has to come from the content or the file
    // type. The cut file keeps its first 40 bytes, enough for a PNG header but not for the image
    // data.
    const QString refused[] = {
        write(source.filePath(QStringLiteral("text.png")), "not an image"),
        write(source.filePath(QStringLiteral("empty.png")), QByteArray()),
        write(source.filePath(QStringLiteral("cut.png")), pngBytes().left(40)),
        fifo,
        source.path(),
        source.filePath(QStringLiteral("missing.png")),
    };
    for (const QString& path : refused) {
        const auto copy = ShareHandoff::copyImageFileToHandoffDirectory(path, folder.path());
        EXPECT_FALSE(copy.path) << path.toStdString();
    }
    // Checked once after all the refusals, so a visible leftover from any of them shows up here.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // A folder that cannot be written: a reason for the log, nothing left.
    const auto copy = ShareHandoff::copyImageFileToHandoffDirectory(
        write(source.filePath(QStringLiteral("ok.png")), pngBytes()), folder.filePath(QStringLiteral("gone")));
    EXPECT_FALSE(copy.path);
    EXPECT_FALSE(copy.error.isEmpty());
}

TEST(ShareHandoff, CopiesOlderThanADayGoAtTheNextCopy)
{
    QTemporaryDir source;
    QTemporaryDir folder;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString id = QStringLiteral("0C1D2E3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F");
    const QString stale = write(folder.filePath(id + QStringLiteral("-old.png")), "x");
    // A day has 86,400 seconds: this file is 100 seconds past it, and the young one at 86,000 is
    // 400 seconds short, which leaves room for a slow run.
    setModified(stale, now.addSecs(-86'500));
    const QString young = write(folder.filePath(id + QStringLiteral("-young.png")), "x");
    setModified(young, now.addSecs(-86'000));
    const QString hidden = write(folder.filePath(QStringLiteral(".") + id + QStringLiteral("-hidden.png")), "x");
    // Far older than a day, like the next file, but the leading dot here and the missing UUID
    // there keep both from matching a handoff name.
    setModified(hidden, now.addSecs(-200'000));
    const QString foreign = write(folder.filePath(QStringLiteral("someone-else.png")), "x");
    setModified(foreign, now.addSecs(-200'000));

    // The clean-up has no call of its own in this test; it happens as part of making a new copy.
    ASSERT_TRUE(ShareHandoff::copyImageFileToHandoffDirectory(
        write(source.filePath(QStringLiteral("new.png")), pngBytes()), folder.path())
                    .path);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_TRUE(QFile::exists(hidden));
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST(ShareHandoff, TheLinkCarriesTheExactPath)
{
    // The second path is full of characters that have a meaning in a URL. Its literal %20 must
    // come back as those three characters, not as a space.
    for (const QString& path : { QStringLiteral("/run/user/1/vistel/vistel-share-handoff/A-b.png"),
             QStringLiteral("/tmp/a&b=c+d%20e#f?g ü.png") }) {
        const QUrl link = ShareHandoff::handoffURL(path);
        EXPECT_EQ(link.scheme(), QStringLiteral("vistel"));
        EXPECT_EQ(link.host(), QStringLiteral("edit"));
        // Going through the encoded text repeats what a receiver of the link does. An unescaped &
        // would split the path into two items, and an unescaped # would cut it off.
        const QUrl reparsed(link.toString(QUrl::FullyEncoded));
        const auto items = QUrlQuery(reparsed).queryItems(QUrl::FullyDecoded);
        ASSERT_EQ(items.size(), 1) << reparsed.toString().toStdString();
        EXPECT_EQ(items[0].first, QStringLiteral("file"));
        EXPECT_EQ(items[0].second, path);
    }
}

} // namespace
