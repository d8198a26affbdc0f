/*
 * Checks how a pinned image leaves its pin, by clipboard copy and by drag files, and how the
 * reduced preview for interactive zooming is made. The file tests work in temporary folders and
 * look at names, modes and links on disk, since drag files hold image content that other users
 * must not read. The preview tests separate images small enough to be delivered within the call
 * from larger ones, whose result arrives only once events are processed.
 */
#include "Pins/PinContentView.h"
#include "Pins/PinImageDragPayload.h"
#include "Pins/PinInteractivePreviewRenderer.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinTestFixture.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

namespace {

QImage filled(int width, int height, QColor color, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// lstat reports a link itself, not what it leads to. A missing path gives 0, which matches none of
// the modes expected here.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

class PinTransferTest : public PinTest {
protected:
    // Opens the pin at the image's own point size and returns its content view, which belongs to
    // the window. The cast gives null if the window shows some other content.
    PinContentView* pinImage(const PointImage& image)
    {
        PinWindow* window = PinLauncher::makeWindow(image, image.pointSize, QPointF(20, 20), std::nullopt, false);
        return qobject_cast<PinContentView*>(window->contentView());
    }
};

// The toast only for a copy that reached the clipboard, and only when copy toasts are on.
TEST_F(PinTransferTest, CopyWritesPngAndTiffAndSaysSoOnlyWhenItDid)
{
    // 80 x 60 pixels shown at 40 x 30 points, two pixels per point: the copy must keep the pixels
    // and not shrink to the point size.
    PinContentView* view = pinImage(PointImage(filled(80, 60, Qt::red), QSizeF(40, 30)));
    view->copyPinnedImage();
    EXPECT_EQ(pasteboard->types(), QStringList({ PasteboardType::png, PasteboardType::tiff }));
    const QImage copied = QImage::fromData(*pasteboard->data(PasteboardType::png), "PNG");
    EXPECT_EQ(copied.size(), QSize(80, 60));
    EXPECT_EQ(toastMessage(), Localizer::string(QStringLiteral("copiedToClipboard")));

    // Without this the first copy's toast would still be up, and the empty message below would
    // prove nothing.
    ToastWindow::dismissForCaptureIfNeeded();
    // Filled before writes are refused, so that finding "mine" afterwards shows a failed copy
    // leaves the old content alone.
    pasteboard->replaceContent({ { PasteboardType::plainText, "mine" } });
    pasteboard->setRefusesWrites(true);
    view->copyPinnedImage();
    EXPECT_EQ(toastMessage(), QString());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("mine"));

    pasteboard->setRefusesWrites(false);
    Defaults::setShowCopyToast(false);
    view->copyPinnedImage();
    // The image did arrive, so the missing toast is due to the setting and not to a failed write.
    EXPECT_TRUE(pasteboard->hasType(PasteboardType::png));
    EXPECT_EQ(toastMessage(), QString());
}

TEST_F(PinTransferTest, DragPayloadsAreNewPrivateFilesWithPngAndTiff)
{
    QTemporaryDir dir;
    const PointImage image(filled(100, 50, Qt::blue), QSizeF(50, 25));
    const auto first = PinImageDragPayload::make(image, dir.path());
    const auto second = PinImageDragPayload::make(image, dir.path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->temporaryFilePath, second->temporaryFilePath);
    // A fixed prefix and an upper-case UUID without braces. The prefix matters beyond looks:
    // sweeping tells leftovers from foreign files by name.
    const QRegularExpression name(
        QStringLiteral("^vistel-pin-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));
    EXPECT_TRUE(name.match(QFileInfo(first->temporaryFilePath).fileName()).hasMatch());
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(modeOf(first->temporaryFilePath), mode_t(0600));

    // The order is part of the contract: the file's address first, then the two image formats.
    ASSERT_EQ(first->pasteboardItem.size(), 3u);
    EXPECT_EQ(first->pasteboardItem[0].first, PasteboardType::uriList);
    // The uri-list entry may end in a line break, which has to go before the URL is parsed.
    EXPECT_EQ(
        QUrl(QString::fromUtf8(first->pasteboardItem[0].second.trimmed())).toLocalFile(), first->temporaryFilePath);
    EXPECT_EQ(first->pasteboardItem[1].first, PasteboardType::png);
    EXPECT_EQ(first->pasteboardItem[2].first, PasteboardType::tiff);
    QFile file(first->temporaryFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the very bytes of the PNG entry, so a drop target gets the same image
    // whichever it takes.
    EXPECT_EQ(file.readAll(), first->pasteboardItem[1].second);

    // Each file goes after its own delay.
    PinImageDragPayload::removeTemporaryFile(first->temporaryFilePath, 50);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(first->temporaryFilePath); }));
    // Removing the first file must not touch the second, for which no removal was asked.
    EXPECT_TRUE(QFile::exists(second->temporaryFilePath));

    // A folder that does not exist gives an empty result; it is not created on the way.
    EXPECT_FALSE(PinImageDragPayload::make(image, dir.filePath(QStringLiteral("missing"))));
}

// Leftovers of an earlier run go; nothing else in the folder is touched, and
// a link is never followed.
TEST_F(PinTransferTest, SweepingRemovesOnlyOurOwnLeftoverFiles)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    // Returns whether the single byte was written, so that a failed setup stops the test instead
    // of passing as a swept file.
    const auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    ASSERT_TRUE(touch(dir.filePath(QStringLiteral("vistel-pin-OLD.png"))));
    ASSERT_TRUE(touch(dir.filePath(QStringLiteral("notes.png"))));
    ASSERT_TRUE(touch(outside.filePath(QStringLiteral("target.png"))));
    ASSERT_TRUE(QFile::link(
        outside.filePath(QStringLiteral("target.png")), dir.filePath(QStringLiteral("vistel-pin-LINK.png"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vistel-pin-DIR.png")));

    // Of four entries only the OLD file counts. The others fail for one reason each: notes.png
    // lacks the prefix, LINK is a symbolic link and DIR is a folder, though both of these have a
    // matching name.
    EXPECT_EQ(PinImageDragPayload::sweepLeftovers(dir.path()), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("vistel-pin-OLD.png"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("notes.png"))));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("target.png"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("vistel-pin-DIR.png"))).isDir());
}

TEST_F(PinTransferTest, TheDragFolderIsPrivateAndNeverASymlink)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The private folder is placed under this variable, so pointing it at a temporary folder keeps
    // the test out of the real runtime folder. The old value is put back at the end.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto folder = PrivateRuntimeFolder::subfolder(PinImageDragPayload::directoryName);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime.path() + QStringLiteral("/vistel/vistel-pin-drag"));
    // Only the owner may enter or list it.
    EXPECT_EQ(modeOf(*folder), mode_t(0700));

    QTemporaryDir elsewhere;
    // The real folder has to go first, as a link cannot be created over an existing path.
    ASSERT_TRUE(QDir(*folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), *folder));
    // The link leads to a usable folder, yet it is refused: following it would put drag files in a
    // place someone else chose.
    EXPECT_FALSE(PrivateRuntimeFolder::subfolder(PinImageDragPayload::directoryName));
    // A name that climbs out of the parent is refused as well.
    EXPECT_FALSE(PrivateRuntimeFolder::subfolder(QStringLiteral("../escape")));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(PinInteractivePreview, SizesAndSmallImagesAtOnce)
{
    struct Case {
        QSize bitmap;
        QSize preview;
    };
    // The longer side is brought down to 1280 and the other follows: 3000 x 1280 / 4000 = 960. For
    // 3000 x 1 the short side would come to 0.43 and is kept at 1, since a side of 0 would make a
    // null image. 1280 x 800 already fits and stays.
    for (const Case& c : { Case { { 1280, 800 }, { 1280, 800 } }, Case { { 4000, 3000 }, { 1280, 960 } },
             Case { { 3000, 1 }, { 1280, 1 } }, Case { { 1, 5000 }, { 1, 1280 } } }) {
        EXPECT_EQ(PinInteractivePreviewRenderer::previewSize(c.bitmap), c.preview);
    }

    QObject context;
    const QImage small = filled(1280, 800, Qt::green);
    std::optional<QImage> delivered;
    PinInteractivePreviewRenderer::makePreview(
        small, &context, [&](std::optional<QImage> preview) { delivered = preview; });
    ASSERT_TRUE(delivered);
    // Equal cache keys mean the same pixel data: an image that fits is passed through, not scaled
    // or copied.
    EXPECT_EQ(delivered->cacheKey(), small.cacheKey());

    delivered.reset();
    PinInteractivePreviewRenderer::makePreview(
        filled(4000, 3000, Qt::green), &context, [&](std::optional<QImage> preview) { delivered = preview; });
    // Still empty right after the call: a large image is delivered later, while waitUntil lets
    // events run.
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delivered.has_value(); }));
    // An optional that has a value can still hold a null image, hence the separate check.
    ASSERT_FALSE(delivered->isNull());
    EXPECT_EQ(delivered->size(), QSize(1280, 960));
    EXPECT_EQ(delivered->pixel(640, 480), QColor(Qt::green).rgb());
}

TEST(PinInteractivePreview, ColourSpaces)
{
    QImage plain = filled(4, 4, Qt::red);
    // No colour space on the image means none on the preview; sRGB is not filled in.
    EXPECT_FALSE(PinInteractivePreviewRenderer::previewColorSpace(plain).isValid());
    plain.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(PinInteractivePreviewRenderer::previewColorSpace(plain), QColorSpace(QColorSpace::AdobeRgb));

    QImage wide = filled(4, 4, Qt::red, QImage::Format_RGBA16FPx4);
    wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(PinInteractivePreviewRenderer::previewColorSpace(wide), QColorSpace(QColorSpace::DisplayP3));
    // Display P3 is kept, but linear sRGB is turned into ordinary sRGB, with the same primaries
    // and its usual transfer curve.
    wide.setColorSpace(QColorSpace(QColorSpace::SRgbLinear));
    EXPECT_EQ(PinInteractivePreviewRenderer::previewColorSpace(wide), QColorSpace(QColorSpace::SRgb));

    QImage grey = filled(4, 4, Qt::gray, QImage::Format_Grayscale8);
    EXPECT_FALSE(PinInteractivePreviewRenderer::previewColorSpace(grey).isValid());
}

// Only the newest image's preview is kept; a small one is in place at once.
TEST_F(PinTransferTest, ANewImageDropsTheOlderPreview)
{
    PinContentView* view = pinImage(PointImage::fromPixels(filled(640, 480, Qt::red)));
    ASSERT_TRUE(view->interactivePreviewImage());
    EXPECT_EQ(view->interactivePreviewImage()->size(), QSize(640, 480));

    view->setImage(PointImage::fromPixels(filled(4000, 3000, Qt::red)));
    // The old preview goes as soon as the image changes, so the red 640 x 480 one cannot be shown
    // for the new image.
    EXPECT_FALSE(view->interactivePreviewImage());
    view->setImage(PointImage::fromPixels(filled(3000, 2000, Qt::blue)));
    // The first result comes first from the queue and is dropped.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->interactivePreviewImage().has_value(); }));
    // 2000 x 1280 / 3000 = 853.3. The dropped preview would have been 960 high and red, so size
    // and colour both tell which one was kept.
    EXPECT_EQ(view->interactivePreviewImage()->size(), QSize(1280, 853));
    EXPECT_EQ(view->interactivePreviewImage()->pixel(10, 10), QColor(Qt::blue).rgb());
}
