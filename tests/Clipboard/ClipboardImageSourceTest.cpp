/*
 * Checks how an image is chosen from the clipboard, using a fake pasteboard and files in a
 * temporary directory. Copied image files take precedence over image data: exactly one gives the
 * image, several give none, and the data is used only if no copied name counts as an image file.
 * Data is tried type by type until something decodes. Further tests cover what must be refused,
 * such as pipes, devices, files over the size limit and images claiming huge dimensions, and
 * whether the answer comes at once or later.
 */
#include "support/ClipboardTestImages.h"

#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/ClipboardManager.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ClipboardTestImages;

namespace {

class ClipboardImageSourceTest : public ::testing::Test {
protected:
    // The file is closed when the function returns, so its bytes are on disk before the path is
    // used. Writing the same name again replaces the old contents. The check is EXPECT because
    // googletest's fatal ASSERT cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Builds a text/uri-list, one encoded URL per line ended by CR LF, as that format demands.
    // Extra entries go after the list, and whatever the pasteboard held before is replaced.
    void offerFiles(const QStringList& paths, PasteboardContent extra = {})
    {
        QByteArray list;
        for (const QString& path : paths) {
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        }
        PasteboardContent content = { { PasteboardType::uriList, list } };
        content.insert(content.end(), extra.begin(), extra.end());
        pasteboard.replaceContent(content);
    }

    QTemporaryDir dir;
    FakePasteboard pasteboard;
};

} // namespace

TEST_F(ClipboardImageSourceTest, OneImageFileIsLoadedAtOnePointPerPixel)
{
    QImage image = filled(40, 30, Qt::red);
    // 5669 dots per metre times 0.0254 is 144 DPI. If the density were honoured against 72 points
    // per inch, the 40x30 image would shrink to 20x15 points.
    image.setDotsPerMeterX(5669); // 144 DPI must not shrink the point size
    image.setDotsPerMeterY(5669);
    const QString jpeg = write("photo.jpg", encoded(image, "JPEG"));
    offerFiles({ jpeg });

    EXPECT_EQ(ClipboardImageSource::currentImageFileURLs(pasteboard), QList<QUrl> { QUrl::fromLocalFile(jpeg) });
    const auto result = ClipboardImageSource::currentImage(pasteboard);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pixelSize(), QSize(40, 30));
    EXPECT_EQ(result->pointSize, QSizeF(40, 30));
}

TEST_F(ClipboardImageSourceTest, SeveralImageFilesGiveNoImageEvenWithImageData)
{
    const QString a = write("a.png", encoded(filled(4, 4, Qt::red), "PNG"));
    const QString b = write("b.png", encoded(filled(4, 4, Qt::blue), "PNG"));
    const QString text = write("notes.txt", "hello");
    // The green image data is a decoy: it would decode, but with image files copied it must not be
    // used. The text file is dropped from the list and the two images keep their order.
    offerFiles({ a, text, b }, { { PasteboardType::png, encoded(filled(2, 2, Qt::green), "PNG") } });

    EXPECT_EQ(ClipboardImageSource::currentImageFileURLs(pasteboard),
        (QList<QUrl> { QUrl::fromLocalFile(a), QUrl::fromLocalFile(b) }));
    EXPECT_FALSE(ClipboardImageSource::currentImage(pasteboard));
}

// The name alone makes this count as an image file, so its broken contents end the search. The
// valid data beside it is not used as a substitute.
TEST_F(ClipboardImageSourceTest, OneImageFileThatIsNoImageGivesNoImage)
{
    offerFiles(
        { write("fake.png", "not an image") }, { { PasteboardType::png, encoded(filled(2, 2, Qt::green), "PNG") } });
    EXPECT_FALSE(ClipboardImageSource::currentImage(pasteboard));
}

TEST_F(ClipboardImageSourceTest, ImageDataIsTriedInTypeOrderSkippingUndecodableData)
{
    // The sizes differ between the entries of a case, so the resulting size tells which one was
    // decoded. PNG wins although TIFF is offered first, which shows that the source's own type
    // order counts and not the pasteboard's. The BMP is a real image but of a type the source does
    // not look for.
    const struct {
        const char* name;
        PasteboardContent content;
        std::optional<QSize> expected;
    } cases[] = {
        { "tiff only", { { PasteboardType::tiff, encoded(filled(7, 5, Qt::red), "TIFF") } }, QSize(7, 5) },
        { "png before tiff",
            { { PasteboardType::tiff, encoded(filled(7, 5, Qt::red), "TIFF") },
                { PasteboardType::png, encoded(filled(3, 2, Qt::red), "PNG") } },
            QSize(3, 2) },
        { "broken png, good tiff",
            { { PasteboardType::png, "garbage" }, { PasteboardType::tiff, encoded(filled(7, 5, Qt::red), "TIFF") } },
            QSize(7, 5) },
        { "webp", { { PasteboardType::webp, encoded(filled(6, 6, Qt::red), "WEBP") } }, QSize(6, 6) },
        { "text only", { { PasteboardType::plainText, "hello" } }, std::nullopt },
        { "unlisted image type", { { "image/bmp", encoded(filled(6, 6, Qt::red), "BMP") } }, std::nullopt },
    };
    for (const auto& c : cases) {
        pasteboard.replaceContent(c.content);
        const auto result = ClipboardImageSource::currentImage(pasteboard);
        // Fatal on a mismatch, so that the expected size is only read below when there is one.
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name;
        if (result) {
            EXPECT_EQ(result->pixelSize(), *c.expected) << c.name;
            EXPECT_EQ(result->pointSize, QSizeF(*c.expected)) << c.name;
        }
    }
}

// Files named like images that are no regular files must be neither opened
// for reading nor waited on; a huge file is not read at all.
TEST_F(ClipboardImageSourceTest, SpecialAndOversizedFilesAreNeverRead)
{
    // Opening a pipe for reading blocks until a writer appears, and none does here. Any attempt to
    // open it the usual way would hang the test.
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath("zero.png");
    ASSERT_TRUE(QFile::link("/dev/zero", zeroLink));
    const QString huge = write("huge.png", encoded(filled(2, 2, Qt::red), "PNG"));
    // One byte over the limit. The file still starts with a valid PNG, so only its size can be the
    // reason for refusing it.
    ASSERT_TRUE(QFile::resize(huge, UntrustedImageInput::maxFileBytes + 1)); // sparse
    QStringList paths = { fifo, zeroLink, huge };
    // A real device node, where the sandbox allows making one.
    const QString device = dir.filePath("device.png");
    // Creating a device node needs privileges, so failure here is no error and the case is just
    // left out.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        paths << device;
    }

    // 3x3 pixels, unlike the 2x2 of the huge file, so the size shows that the result came from the
    // clipboard data.
    const QByteArray fallback = encoded(filled(3, 3, Qt::green), "PNG");
    for (const QString& path : paths) {
        EXPECT_FALSE(UntrustedImageInput::readRegularFile(path)) << path.toStdString();
        offerFiles({ path }, { { PasteboardType::png, fallback } });
        const bool regular = UntrustedImageInput::isRegularFile(path);
        // The huge file is a regular file and stays listed as an image, so it blocks the fallback
        // and reports that it is too large. The pipe and the devices are not listed at all, which
        // leaves the clipboard data free to be used.
        EXPECT_EQ(ClipboardImageSource::currentImageFileURLs(pasteboard).isEmpty(), !regular) << path.toStdString();
        const auto image = ClipboardImageSource::currentImage(pasteboard);
        EXPECT_EQ(ClipboardImageSource::pendingImage(pasteboard).decode().tooLarge, path == huge) << path.toStdString();
        if (regular) {
            EXPECT_FALSE(image) << path.toStdString(); // one image file that could not be read
        } else {
            // Not an image file at all: the clipboard's own image data is used.
            ASSERT_TRUE(image) << path.toStdString();
            EXPECT_EQ(image->pixelSize(), QSize(3, 3));
        }
    }
}

TEST_F(ClipboardImageSourceTest, ImagesLargerThanTheLimitAreRefusedBeforeDecoding)
{
    // A few bytes whose header promises 100000x100000 pixels, about 40 GB at four bytes each. The
    // size has to be judged from the header, before memory is set aside for the pixels.
    const QByteArray bomb = pngHeaderClaiming(100000, 100000);
    // Confirms that Qt accepts the header and reads the claimed size from it. Otherwise the
    // refusals below might merely mean that the data was malformed.
    ASSERT_EQ(QImageReader(write("probe.png", bomb)).size(), QSize(100000, 100000));
    const QByteArray wide = pngHeaderClaiming(20000, 20000);

    for (const QByteArray& bytes : { bomb, wide }) {
        EXPECT_FALSE(UntrustedImageInput::decodeImage(bytes));
        pasteboard.replaceContent({ { PasteboardType::png, bytes } });
        EXPECT_FALSE(ClipboardImageSource::currentImage(pasteboard));
        EXPECT_TRUE(ClipboardImageSource::pendingImage(pasteboard).decode().tooLarge);
        offerFiles({ write("bomb.png", bytes) });
        EXPECT_FALSE(ClipboardImageSource::currentImage(pasteboard));
        EXPECT_TRUE(ClipboardImageSource::pendingImage(pasteboard).decode().tooLarge);
    }
    // An image within the limits after an oversized one is taken; data that is
    // no image is not called too large.
    pasteboard.replaceContent(
        { { PasteboardType::png, wide }, { PasteboardType::tiff, encoded(filled(7, 5, Qt::red), "TIFF") } });
    // The oversized PNG is skipped and the TIFF decoded. The flag stays false once an image has
    // been found, even though an earlier candidate was too large.
    const ClipboardImageSource::DecodedImage second = ClipboardImageSource::pendingImage(pasteboard).decode();
    ASSERT_TRUE(second.image);
    EXPECT_FALSE(second.tooLarge);
    pasteboard.replaceContent({ { PasteboardType::png, "garbage" } });
    EXPECT_FALSE(ClipboardImageSource::pendingImage(pasteboard).decode().tooLarge);
}

TEST_F(ClipboardImageSourceTest, ASymlinkToARegularImageFileCounts)
{
    const QString target = write("real.png", encoded(filled(5, 4, Qt::red), "PNG"));
    const QString link = dir.filePath("link.png");
    // The link is judged by what it points to: this one leads to a regular file and counts, while
    // a link to a device does not.
    ASSERT_TRUE(QFile::link(target, link));
    offerFiles({ link });
    const auto image = ClipboardImageSource::currentImage(pasteboard);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(5, 4));
}

// Read without waiting: what is at hand without names to look at answers at
// once; copied names are looked at off the main thread; another program's
// image data cut at the bound counts as too large.
TEST_F(ClipboardImageSourceTest, ReadingTheClipboardsImagesAnswersAtOnceOrOnceTheNamesWereLookedAt)
{
    const QByteArray png = encoded(filled(6, 5, Qt::green), "PNG");
    const QString a = write("a.png", encoded(filled(4, 4, Qt::red), "PNG"));
    const QString text = write("notes.txt", "hello");
    QObject context;
    std::optional<ClipboardImageSource::Images> read;
    const auto readImages = [&](ClipboardImageSource::Reading reading) {
        // Cleared before every request, so a value seen afterwards belongs to that request and not
        // to an earlier one.
        read.reset();
        ClipboardImageSource::readImages(
            pasteboard, reading, &context, [&](ClipboardImageSource::Images images) { read = std::move(images); });
    };

    pasteboard.replaceContent({ { PasteboardType::png, png } });
    readImages(ClipboardImageSource::Reading::filesAndData);
    // Checked without waiting: with no file names to look at, the callback has to run before the
    // call returns.
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->files.isEmpty());
    EXPECT_EQ(read->pending.data, QList<QByteArray> { png });
    readImages(ClipboardImageSource::Reading::filesOnly);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->pending.isEmpty());

    offerFiles({ text, a }, { { PasteboardType::png, png } });
    readImages(ClipboardImageSource::Reading::filesAndData);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read->files, QList<QUrl> { QUrl::fromLocalFile(a) });
    // The text file is passed over and the one image file becomes the pending image. The PNG data
    // offered beside it is dropped, in line with files taking precedence.
    EXPECT_EQ(read->pending.file, a);
    EXPECT_TRUE(read->pending.data.isEmpty());

    // One byte more than the limit, standing for data from another program that was cut off there.
    // Decoding must report it as too large and not as merely broken.
    const QByteArray cut(UntrustedImageInput::maxFileBytes + 1, '\x89');
    pasteboard.setForeignSnapshot(
        PasteboardSnapshot { true, { PasteboardType::png }, { { PasteboardType::png, { cut, false } } } });
    readImages(ClipboardImageSource::Reading::filesAndData);
    // Unlike the pasteboard's own content above, a foreign snapshot is not answered within the
    // call, so callers must handle both timings.
    EXPECT_FALSE(read);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return read.has_value(); }));
    const ClipboardImageSource::DecodedImage decoded = read->pending.decode();
    EXPECT_FALSE(decoded.image);
    EXPECT_TRUE(decoded.tooLarge);
}
