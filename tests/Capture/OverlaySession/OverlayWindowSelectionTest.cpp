#include "OverlaySessionFixture.h"

#include "Capture/Screen/WindowCapturePreparation.h"
#include "Clipboard/ClipboardManager.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Translation/OCRProviderError.h"
#include "UI/ToastWindow.h"

#include <QTest>

#include <mutex>

namespace OverlaySessionTest {
namespace {

class WindowSelection : public OverlaySessionFixture {
protected:
    // A window of the primary display at display coordinates.
    DetectedWindow window(quint32 id, QRectF frame, int layer = 0)
    {
        return DetectedWindow { QStringLiteral("w%1").arg(id), id, layer, frame };
    }
    // Hover and click the window's centre on the primary display.
    void clickWindow(const DetectedWindow& target)
    {
        SelectionView* view = viewOn(1);
        const QPointF centre(target.frame.center().x(), 900 - target.frame.center().y());
        pointAt(1, centre);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return view->hoverWindowID() == target.windowID; }));
        const QPoint at = view->widgetPoint(centre).toPoint();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
    }
    size_t loads()
    {
        std::lock_guard lock(mutex);
        return windowLoads.size();
    }
    // Transparent corners: the 16-point rounding of a cropped window.
    static bool hasRoundedCorners(const PointImage& image)
    {
        return image.pixels.pixelColor(0, 0).alpha() == 0
            && image.pixels.pixelColor(image.pixels.width() / 2, image.pixels.height() / 2).alpha() == 255;
    }
    std::mutex mutex;
};

TEST_F(WindowSelection, AnOrdinaryWindowIsPrefetchedAndTheEditorSwapsInItsShape)
{
    const DetectedWindow target = window(77, QRectF(100, 100, 400, 300));
    windows = { target };
    windowImage = [](quint32, QSizeF size) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return std::optional<PointImage>(PointImage::fromPixels(image));
    };
    start(Action::edit);
    deliverSnapshots(Qt::darkGreen);
    clickWindow(target);

    ASSERT_EQ(editors->setups.size(), 1u);
    const EditWindowControllerSetup& setup = editors->setups[0];
    EXPECT_EQ(setup.captureRect, target.frame);
    EXPECT_TRUE(setup.isWindowCapture);
    // The editor opens at once over the frozen crop ...
    ASSERT_TRUE(setup.windowBaseImage);
    EXPECT_EQ(setup.windowBaseImage->pixels.pixelColor(0, 0), QColor(Qt::darkGreen));
    // ... and gets the window-shaped image once the live capture is in.
    ASSERT_NE(editors->current->preparation, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editors->current->preparation->isComplete(); }));
    ASSERT_TRUE(editors->current->preparation->image());
    EXPECT_EQ(editors->current->preparation->image()->pointSize, QSizeF(400, 300));
    // The hover started the capture (after its 80 ms pause) with the frame's size.
    ASSERT_EQ(loads(), 1u);
    EXPECT_EQ(windowLoads[0], std::make_pair(quint32(77), QSizeF(400, 300)));
}

TEST_F(WindowSelection, SystemLayersAndDisplayFillingWindowsAreCroppedFromTheSnapshot)
{
    const DetectedWindow cases[] = {
        window(5, QRectF(0, 0, 300, 200), WindowLevel::popUpMenu),
        window(6, QRectF(0, 40, 1440, 860)),
    };
    for (const DetectedWindow& target : cases) {
        SCOPED_TRACE(target.windowID);
        windows = { target };
        editors->setups.clear();
        start(Action::edit);
        deliverSnapshots(Qt::darkGreen);
        clickWindow(target);
        ASSERT_EQ(editors->setups.size(), 1u);
        ASSERT_TRUE(editors->setups[0].windowBaseImage);
        EXPECT_TRUE(hasRoundedCorners(*editors->setups[0].windowBaseImage));
        EXPECT_EQ(editors->current->preparation, nullptr) << "no live capture";
        QTest::qWait(150);
        EXPECT_EQ(loads(), 0u) << "never prefetched";
        session.reset();
    }
}

TEST_F(WindowSelection, ARecordingTakesTheClickedWindowsFrameWithoutCapturingIt)
{
    const DetectedWindow target = window(9, QRectF(200, 100, 300, 200));
    windows = { target };
    start(Action::record);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !session->activeSelectionViews().empty(); }));
    QTest::qWait(20);
    clickWindow(target);
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "record" }));
    EXPECT_EQ(recordings.at(0).first, QRectF(200, 600, 300, 200));
    QTest::qWait(150);
    EXPECT_EQ(loads(), 0u);
}

TEST_F(WindowSelection, QuickPinPinsTheSelectionAtItsOriginAndSavesIt)
{
    start(Action::quickPin);
    deliverSnapshots(Qt::magenta);
    drag(viewOn(1), { 50, 60 }, { 250, 160 });
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete" }));
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_EQ(pins.pins[0].origin, QPointF(50, 60));
    EXPECT_EQ(pins.pins[0].size, QSizeF(200, 100));
    EXPECT_TRUE(pins.pins[0].saveToHistory);
    EXPECT_EQ(pins.pins[0].image.pixels.pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_TRUE(panelsRecycled());
}

TEST_F(WindowSelection, RecognitionAndTranslationOpenThePanelBesideTheSelection)
{
    const std::pair<Action, QString> cases[] = { { Action::textRecognition, QStringLiteral("textRecognition") },
        { Action::screenshotTranslation, QStringLiteral("screenshotTranslation") } };
    for (const auto& [action, mode] : cases) {
        recognitionPanel.presentations.clear();
        start(action);
        EXPECT_EQ(session->chipWindow(), nullptr) << "the chip waits for every frozen display";
        deliverSnapshots();
        ASSERT_NE(session->chipWindow(), nullptr);
        drag(viewOn(1), { 50, 60 }, { 250, 160 });
        ASSERT_EQ(recognitionPanel.presentations.size(), 1u);
        EXPECT_EQ(recognitionPanel.presentations[0].mode, mode);
        EXPECT_EQ(recognitionPanel.presentations[0].anchorRect, QRectF(50, 60, 200, 100));
        session.reset();
    }
}

TEST_F(WindowSelection, CopyImageTextWritesPlainTextWithoutTheMarker)
{
    recognizedText = [](const QImage&) { return QStringLiteral("hello world"); };
    start(Action::copyImageText);
    deliverSnapshots();
    drag(viewOn(1), { 50, 60 }, { 250, 160 });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pasteboard.string().has_value(); }));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("hello world"));
    EXPECT_FALSE(pasteboard.data(skipClipboardHistoryPasteboardType));
    EXPECT_EQ(ToastWindow::current()->message(), QStringLiteral("Text copied"));
}

TEST_F(WindowSelection, ARecognitionErrorShowsFixedTextNeverTheServicesWords)
{
    recognizedText = [](const QImage&) -> QString {
        throw OCRProviderError::service(QStringLiteral("see https://ocr.example/v1?key=SECRET"));
    };
    start(Action::copyImageText);
    deliverSnapshots();
    drag(viewOn(1), { 50, 60 }, { 250, 160 });
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return ToastWindow::current() && !ToastWindow::current()->message().contains(QStringLiteral("…")); }));
    const QString message = ToastWindow::current()->message();
    EXPECT_FALSE(message.contains(QStringLiteral("http")));
    EXPECT_FALSE(message.contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(pasteboard.string());
}

} // namespace
} // namespace OverlaySessionTest
