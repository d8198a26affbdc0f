/*
 * Drives pinning from the clipboard and from copied files through real pin windows, from clipboard
 * content to window, toast and history entry. Image decoding and reads of another program's text
 * finish later, so those tests start a pin, wait through the event loop for a window or toast, and
 * only then inspect the outcome. PinWindowManager is shared by the whole process, so tests that
 * loop over cases tear the fixture down and set it up again between them. The remaining tests
 * build a window directly and check how keys, a double click and an edit close it.
 */
#include "support/ClipboardTestImages.h"
#include "Pins/PinContentView.h"
#include "ImageOutput/UntrustedImageBatch.h"
#include "Pins/PinLauncher.h"
#include "Pins/TextPinContentView.h"
#include "Pins/TextPinLayout.h"
#include "Pins/PinTestFixture.h"
#include "Platform/FileNameBytes.h"
#include "support/ByteNamedFiles.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace ClipboardTestImages;

namespace {

QString text(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

// The same y-up visible frame that expected positions are worked out from, so the tests do not
// depend on one screen size.
QRectF visibleFrame()
{
    return YUpGeometry::visibleFrame(QGuiApplication::primaryScreen());
}

QByteArray pngAtDpi(const QImage& image, int dpi)
{
    QImage copy = image;
    // PNG stores its resolution per metre, hence the conversion from inches; adding 0.5 rounds, so
    // 144 dpi becomes 5669.
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    copy.setDotsPerMeterX(dotsPerMeter);
    copy.setDotsPerMeterY(dotsPerMeter);
    return encoded(copy, "PNG");
}

// Null when the pin shows something other than an image, so callers that are unsure assert on it
// first.
PinContentView* imageContent(PinWindow* window)
{
    return qobject_cast<PinContentView*>(window->contentView());
}

} // namespace

class PinLauncherTest : public PinTest {
protected:
    // The file object closes when the function returns, so the bytes are on disk before a launcher
    // reads the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void offerFiles(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        pasteboard->replaceContent(PasteboardFileURLs::contentFor(urls));
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // directory. It is not renewed by the TearDown and SetUp calls inside a loop.
    QTemporaryDir dir;
};

TEST_F(PinLauncherTest, TheClipboardImageIsPinnedCentredAboveOtherWindows)
{
    pasteboard->replaceContent({ { PasteboardType::png, encoded(filled(300, 200, Qt::red), "PNG") } });
    // True only says that there was image data to try; whether it decodes is known later.
    ASSERT_TRUE(PinLauncher::pinClipboardImageIfAvailable());
    // Decoded off the main thread: the pin follows through the event loop.
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    ASSERT_TRUE(TestSupport::waitUntil([] { return !PinWindowManager::shared().windows().empty(); }));

    const auto windows = PinWindowManager::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    PinWindow* window = windows.front();
    EXPECT_EQ(window->pinSource, PinSource::clipboard);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRectF visible = visibleFrame();
    // Half of 300 x 200 is taken off the centre of the visible frame, since the image is small
    // enough to keep its size.
    EXPECT_EQ(window->frameInScreen(), QRectF(visible.center().x() - 150, visible.center().y() - 100, 300, 200));
    ASSERT_TRUE(imageContent(window));
    EXPECT_EQ(imageContent(window)->image()->pixelSize(), QSize(300, 200));
    EXPECT_EQ(toastMessage(), text("pinFromClipboardHint"));
    ASSERT_EQ(historyAdds.size(), 1u);
    EXPECT_EQ(historyAdds.front().pixelSize(), QSize(300, 200));

    // With no image type on the clipboard the refusal comes at once, with a toast, and the earlier
    // pin stays.
    pasteboard->replaceContent({ { PasteboardType::plainText, "no image" } });
    EXPECT_FALSE(PinLauncher::pinClipboardImageIfAvailable());
    EXPECT_EQ(toastMessage(), text("clipboardImagePinNoImage"));
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 1u);

    // Data that does not decode is found out on the worker.
    pasteboard->replaceContent({ { PasteboardType::png, "not a png" } });
    EXPECT_TRUE(PinLauncher::pinClipboardImageIfAvailable());
    // The toast from the step before has the same text; left standing, it would end the wait below
    // before the worker had answered.
    ToastWindow::dismissForCaptureIfNeeded();
    ASSERT_TRUE(TestSupport::waitUntil([] { return toastMessage() == text("clipboardImagePinNoImage"); }));
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 1u);

    // An image beyond the decoder's bounds is named as too large, not as missing.
    pasteboard->replaceContent({ { PasteboardType::png, pngHeaderClaiming(100000, 100000) } });
    EXPECT_TRUE(PinLauncher::pinClipboardImageIfAvailable());
    ToastWindow::dismissForCaptureIfNeeded();
    ASSERT_TRUE(TestSupport::waitUntil([] { return toastMessage() == text("clipboardImagePinTooLarge"); }))
        << toastMessage().toStdString();
    // If the lookup handed back the key itself, the wait above would compare key with key and pass
    // without a real message.
    EXPECT_NE(text("clipboardImagePinTooLarge"), QStringLiteral("clipboardImagePinTooLarge")) << "the key has a text";
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 1u);
}

// Copied image files stand for the file manager's selection. Files are
// untrusted: a FIFO or a decompression bomb named like an image is skipped.
TEST_F(PinLauncherTest, CopiedImageFilesCascadeAtOnePointPerPixelSkippingWhatIsNoImage)
{
    const QString retina = write("retina.png", pngAtDpi(filled(120, 80, Qt::blue), 144));
    const QString plain = write("plain.png", encoded(filled(60, 40, Qt::green), "PNG"));
    const QString fifo = dir.filePath("x.png");
    // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString bomb = write("bomb.png", pngHeaderClaiming(100000, 100000));
    const QString broken = write("broken.png", "not a png");
    offerFiles({ retina, fifo, bomb, broken, plain });

    ASSERT_TRUE(PinLauncher::pinSelectedImagesIfAvailable());
    // Decoded off the main thread: nothing is pinned before the event loop runs.
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    // The windows are counted right after this wait, so the test relies on the toast coming no
    // earlier than the last pin.
    ASSERT_TRUE(TestSupport::waitUntil([] { return toastMessage() == text("pinFromFinderHint"); }));
    const auto windows = PinWindowManager::shared().windows();
    ASSERT_EQ(windows.size(), 2u);
    // At 144 dpi the image could claim 60 x 40 points, but copied files ignore the resolution and
    // take one point per pixel.
    EXPECT_EQ(imageContent(windows[0])->image()->pointSize, QSizeF(120, 80));
    EXPECT_EQ(windows[0]->frameInScreen().size(), QSizeF(120, 80));
    // The two images differ in size, yet they lie exactly one step apart: the cascade counts from
    // one shared base. Centring each by itself would add another 30 and 20 points.
    EXPECT_EQ(windows[1]->frameInScreen().topLeft() - windows[0]->frameInScreen().topLeft(), QPointF(28, -28));
    EXPECT_EQ(windows[1]->pinSource, PinSource::finder);
    EXPECT_EQ(historyAdds.size(), 2u);

    // When no file in the list is usable, one toast says so and the earlier pins are left alone.
    offerFiles({ fifo, bomb });
    PinLauncher::pinSelectedImagesIfAvailable();
    ASSERT_TRUE(TestSupport::waitUntil([] { return toastMessage() == text("selectedImagePinNoImage"); }));
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 2u);

    // An empty list is refused at once, without any decoding.
    offerFiles({});
    EXPECT_FALSE(PinLauncher::pinSelectedImagesIfAvailable());
}

// A file manager escapes a name's bytes that are no UTF-8 in the list; the
// file whose name is U+FFFD is the one a lossy decode would read instead.
TEST_F(PinLauncherTest, ACopiedNameThatIsNoUtf8PinsThatFile)
{
    const ByteNamedFiles::RemovedAtEnd cleanup(dir.path());
    // The byte 0xFF cannot occur in UTF-8. The two files differ in size, 30 x 20 against 10 x 10,
    // so the pinned pixels tell which one was read.
    ASSERT_TRUE(ByteNamedFiles::write(
        dir.filePath(FileNameBytes::decode("a\xff.png")), encoded(filled(30, 20, Qt::red), "PNG")));
    write(QString::fromUtf8("a\uFFFD.png"), encoded(filled(10, 10, Qt::blue), "PNG"));
    // The list is written by hand to carry the raw byte as %FF; a name that went through U+FFFD
    // would read %EF%BF%BD and point to the other file.
    pasteboard->replaceContent(
        { { PasteboardType::uriList, "file://" + QFile::encodeName(dir.path()) + "/a%FF.png\r\n" } });
    ASSERT_TRUE(PinLauncher::pinSelectedImagesIfAvailable());
    ASSERT_TRUE(TestSupport::waitUntil([] { return toastMessage() == text("pinFromFinderHint"); }));
    const auto windows = PinWindowManager::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(imageContent(windows[0])->image()->pixelSize(), QSize(30, 20));
}

// A list naming one image far more often than anyone pins at once: the
// pins stop at the bound and a toast says that some were left out.
TEST_F(PinLauncherTest, ALongListOfCopiedImagesIsCutAtTheBoundWithAToast)
{
    const QString image = write("one.png", encoded(filled(20, 10, Qt::yellow), "PNG"));
    // Forty must stay above the batch's maxFiles, or no toast about left-out images would come.
    // Repeats of one path are not merged: each counts towards the bound and gets its own pin.
    offerFiles(QStringList(40, image));
    ASSERT_TRUE(PinLauncher::pinSelectedImagesIfAvailable());
    ASSERT_TRUE(TestSupport::waitUntil([] { return toastMessage() == text("selectedImagePinTooMany"); }));
    EXPECT_EQ(PinWindowManager::shared().windows().size(), size_t(UntrustedImageBatch::Limits().maxFiles));
}

TEST_F(PinLauncherTest, TheClipboardTextIsPinnedAsACardWithoutHistory)
{
    // Leading blanks are kept because they may be indentation, CRLF becomes a single line feed,
    // and blanks and empty lines at the end are cut.
    pasteboard->replaceContent({ { PasteboardType::plainText, "  abc\r\ndef \n\n\t" } });
    ASSERT_TRUE(PinLauncher::pinClipboardTextIfAvailable());
    EXPECT_EQ(toastMessage(), text("pinFromClipboardTextHint"));
    const auto windows = PinWindowManager::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    auto* card = qobject_cast<TextPinContentView*>(windows.front()->contentView());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text(), QStringLiteral("  abc\ndef"));
    EXPECT_EQ(windows.front()->pinSource, PinSource::clipboardText);
    // The card's width limit depends on the screen, so the expected size is computed from the same
    // layout functions and not written as a number.
    EXPECT_EQ(windows.front()->frameInScreen().size(),
        TextPinLayout::size(card->text(), TextPinLayout::maxWidth(visibleFrame().width())));
    EXPECT_TRUE(historyAdds.empty());

    // Text of nothing but blanks counts as no text, and no second card is opened.
    pasteboard->replaceContent({ { PasteboardType::plainText, " \n \r\n " } });
    EXPECT_FALSE(PinLauncher::pinClipboardTextIfAvailable());
    EXPECT_EQ(toastMessage(), text("clipboardTextPinNoText"));
}

// Another program's text comes later, as far as it came within the read's
// bounds: a pin of what came says where and why it stops, and a text that
// did not come at all is told in a toast.
TEST_F(PinLauncherTest, AnotherProgramsTextIsPinnedAsFarAsItCameOrAToastSaysItCouldNotBeRead)
{
    using TextPinLayout::Notice;
    const QString plain = PasteboardType::plainText;
    // A UTF-16 unit takes at most three bytes in UTF-8, so this many bytes are enough for
    // readCharacters characters of any script.
    const qsizetype bound = 3 * TextPinLayout::readCharacters;
    // The line is 21 bytes long; one repeat too many is made and then cut, so the text is exactly
    // as long as the bound.
    const QByteArray longText = QByteArray("a line of a long log\n").repeated(bound / 21 + 1).left(bound);
    struct Case {
        const char* name;
        PasteboardSnapshot snapshot;
        // The card's text and notice, or no pin and the toast.
        QString shown;
        Notice notice;
        const char* toast;
    };
    // The flag beside each text tells whether it came whole. A half-received character, the lone
    // 0xC3, is dropped together with the blank before it. Text that fills the bound is reported as
    // cut, not as unfinished. Blanks from an incomplete read count as unreadable, not as no text,
    // since the rest might have held some.
    const Case cases[] = {
        { "whole", { true, { plain }, { { plain, { "all of it", true } } } }, "all of it", Notice::none,
            "pinFromClipboardTextHint" },
        { "stopped coming", { true, { plain }, { { plain, { "the start \xC3", false } } } }, "the start",
            Notice::unfinished, "pinFromClipboardTextHint" },
        { "up to the bound", { true, { plain }, { { plain, { longText, false } } } },
            TextPinLayout::previewText(QString::fromLatin1(longText.left(TextPinLayout::maxCharacters))), Notice::cut,
            "pinFromClipboardTextHint" },
        { "no answer", {}, {}, Notice::none, "clipboardTextPinUnreadable" },
        { "nothing came", { true, { plain }, { { plain, { "", false } } } }, {}, Notice::none,
            "clipboardTextPinUnreadable" },
        { "only blanks came", { true, { plain }, { { plain, { "  \n", false } } } }, {}, Notice::none,
            "clipboardTextPinUnreadable" },
        { "no text offered", { true, { PasteboardType::png }, {} }, {}, Notice::none, "clipboardTextPinNoText" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This text differs from every expected one, so a pin made from an immediate read would
        // show up as a failure.
        pasteboard->replaceContent({ { plain, "what we would read at once" } });
        pasteboard->setForeignSnapshot(c.snapshot);
        // Neighbouring cases expect the same toast, so an old one must not satisfy the wait.
        ToastWindow::dismissForCaptureIfNeeded();
        // The answer is still coming: a read under way counts.
        EXPECT_TRUE(PinLauncher::pinClipboardTextIfAvailable());
        EXPECT_TRUE(PinWindowManager::shared().windows().empty());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return toastMessage() == text(c.toast); }))
            << toastMessage().toStdString();
        const auto windows = PinWindowManager::shared().windows();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(windows.empty());
        } else {
            ASSERT_EQ(windows.size(), 1u);
            auto* card = qobject_cast<TextPinContentView*>(windows.front()->contentView());
            ASSERT_TRUE(card);
            EXPECT_EQ(card->text(), c.shown);
            EXPECT_EQ(card->notice(), c.notice);
        }
        // A fresh fixture for the next case. The calls stay balanced because GoogleTest ran SetUp
        // before the body and runs TearDown after it.
        TearDown();
        SetUp();
    }
    EXPECT_NE(text("clipboardTextPinUnreadable"), QStringLiteral("clipboardTextPinUnreadable")) << "the key has a text";
    EXPECT_NE(text("textPinUnfinished"), QStringLiteral("textPinUnfinished")) << "the key has a text";
}

// X empties the clipboard only while it still holds what the pin took, and
// never with Ctrl, Alt or Super held; Escape closes without consuming.
TEST_F(PinLauncherTest, KeysCloseAndConsumeOnlyWhatThePinTook)
{
    const PasteboardContent image { { PasteboardType::png, encoded(filled(50, 50, Qt::red), "PNG") } };
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool copiedAgain;
        bool closes;
        bool clears;
    };
    // Shift does not stop X from consuming, while Ctrl or Alt turns the key into something the pin
    // ignores. Escape closes even with Ctrl held.
    const Case cases[] = {
        { "X", Qt::Key_X, Qt::NoModifier, false, true, true },
        { "Shift+X", Qt::Key_X, Qt::ShiftModifier, false, true, true },
        { "X after a newer copy", Qt::Key_X, Qt::NoModifier, true, true, false },
        { "Ctrl+X", Qt::Key_X, Qt::ControlModifier, false, false, false },
        { "Alt+X", Qt::Key_X, Qt::AltModifier, false, false, false },
        { "Escape", Qt::Key_Escape, Qt::NoModifier, false, true, false },
        { "Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, false, true, false },
    };
    for (const Case& c : cases) {
        pasteboard->replaceContent(image);
        ASSERT_TRUE(PinLauncher::pinClipboardImageIfAvailable()) << c.name;
        ASSERT_TRUE(TestSupport::waitUntil([] { return !PinWindowManager::shared().windows().empty(); })) << c.name;
        PinWindow* window = PinWindowManager::shared().windows().back();
        if (c.copiedAgain) {
            // The very same bytes are copied again, so comparing content would not notice; the
            // newer copy must still survive the key.
            pasteboard->replaceContent(image);
        }
        QTest::keyClick(window->contentView(), c.key, c.modifiers);
        // Deferred deletions normally wait for an event loop, so they are delivered by hand before
        // the windows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(PinWindowManager::shared().windows().empty(), c.closes) << c.name;
        EXPECT_EQ(pasteboard->content().empty(), c.clears) << c.name;
        // Cases such as Ctrl+X leave their pin open, and the wait at the top of the loop would
        // take that old window for the new one.
        TearDown();
        SetUp();
    }
}

TEST_F(PinLauncherTest, XOnAPinWithoutSourceOnlyClosesIt)
{
    pasteboard->replaceContent({ { PasteboardType::plainText, "keep me" } });
    QImage pixels = filled(80, 60, Qt::yellow);
    // A pin built without a source took nothing from the clipboard, so X has nothing to consume
    // and the text there must stay.
    PinWindow* window
        = PinLauncher::makeWindow(PointImage::fromPixels(pixels), QSizeF(80, 60), QPointF(10, 10), std::nullopt, false);
    EXPECT_TRUE(historyAdds.empty());
    QTest::keyClick(window->contentView(), Qt::Key_X);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("keep me"));
    // Closing again, or removing a window the registry no longer holds, is harmless.
    PinWindowManager::shared().remove(window);
}

TEST_F(PinLauncherTest, ADoubleClickClosesTheImagePin)
{
    PinWindow* window = PinLauncher::makeWindow(
        PointImage::fromPixels(filled(80, 60, Qt::yellow)), QSizeF(80, 60), QPointF(10, 10), std::nullopt, false);
    QTest::mouseDClick(window->contentView(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
}

// A refused edit (the editor is busy) leaves the pin open.
TEST_F(PinLauncherTest, EditHandsACopyToTheEditorAndClosesOnlyWhenAccepted)
{
    // Two pixels per point: the editor must receive the full pixels together with the point size,
    // not an image scaled down to the pin.
    const PointImage image(filled(100, 50, Qt::cyan), QSizeF(50, 25));
    PinWindow* window = PinLauncher::makeWindow(image, QSizeF(50, 25), QPointF(10, 10), std::nullopt, false);
    auto* content = imageContent(window);

    editorAccepts = false;
    content->editPinnedImage();
    ASSERT_EQ(editRequests.size(), 1u);
    EXPECT_EQ(editRequests[0].pointSize, QSizeF(50, 25));
    EXPECT_EQ(editRequests[0].pixels, image.pixels);
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 1u);

    editorAccepts = true;
    // The refused attempt must leave the pin able to ask again, so a second request is counted
    // before the pin closes.
    content->editPinnedImage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editRequests.size(), 2u);
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
}
