/*
 * Checks where the pixels come from when a window is clicked or an area dragged, and what each
 * capture action does with them. The base fixture describes windows, hovers until the view has
 * found the right one, and clicks it. The derived fixture blocks the live window capture on a
 * promise, so that a test can look at the waiting session and then let the image in. Colours and
 * corners tell the sources apart: the frozen displays have one known colour, the live windows
 * drawn here are white, and transparent pixels show whose shape was applied.
 */
#include "OverlaySessionFixture.h"

#include "Capture/Screen/WindowCapturePreparation.h"
#include "Clipboard/ClipboardManager.h"
#include "Platform/BackgroundTask.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Translation/OCRProviderError.h"
#include "UI/ToastWindow.h"

#include <QTest>

#include <future>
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
        // Window frames count y downwards and the view upwards, on a primary display 900 high. A
        // frame at 100, 100 of 400 by 300 has its centre at 300, 250, which is 300, 650 in the
        // view.
        const QPointF centre(target.frame.center().x(), 900 - target.frame.center().y());
        pointAt(1, centre);
        // The press must come after the hover has settled on this window, or it could land while
        // the view knows of no window or of another one. A failed assertion leaves this helper
        // only; the calling test goes on.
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
        // The centre is checked as well because a wholly transparent image would pass on its
        // corner alone.
        return image.pixels.pixelColor(0, 0).alpha() == 0
            && image.pixels.pixelColor(image.pixels.width() / 2, image.pixels.height() / 2).alpha() == 255;
    }
    // Held while the recogniser callback appends to `recognized` and while `delivered` reads it,
    // as the two may run on different threads.
    std::mutex mutex;
};

// A window click whose image the session captures live while the screen
// stays frozen: the capture takes as long as the test holds it.
class WindowClickCapture : public WindowSelection {
protected:
    // Opaque, and different from the white of the live window. Finding it in a result that has the
    // live window's shape proves that the colours were taken from the frozen screen and just the
    // outline from the live capture.
    static constexpr QRgb frozen = 0xff006400;

    void TearDown() override
    {
        // A capture still held would block its pool thread, and the wait for the pool below would
        // then sit out its full 30 seconds.
        letGo();
        WindowSelection::TearDown();
        backgroundTaskPool().waitForDone(30000);
    }

    // The live capture yields what `image` makes of the size asked for, once let go.
    void holdWindowImage(std::function<std::optional<PointImage>(QSizeF)> image)
    {
        // Anything waiting on the previous promise is released before that promise is replaced. A
        // new one is needed for each hold, since a promise can be fulfilled once.
        letGo();
        release_ = std::promise<void>();
        letGo_ = false;
        // Shared, because the callback is stored in a std::function and so must be copyable, which
        // a plain future is not. It also lets several captures wait for the same release.
        const std::shared_future<void> released = release_.get_future().share();
        windowImage = [released, image](quint32, QSizeF size) {
            released.wait();
            return image(size);
        };
    }
    void letGo()
    {
        // Tests, `endSession` and `TearDown` may each call this for the same hold. The flag makes
        // the repeats harmless, where a second set_value would throw.
        if (!letGo_) {
            letGo_ = true;
            release_.set_value();
        }
    }

    // The window with a cut-out top left corner, where its shadow would be.
    static std::optional<PointImage> shapedWindow(QSizeF size)
    {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // The cut-out is a square of 20 pixels, larger than the 16-point rounding, so that the two
        // shapes differ at pixel 10, 10. That pixel is 8.5 from the rounding's centre at 16, 16
        // and stays opaque there, but is transparent here.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                image.setPixel(x, y, 0);
            }
        }
        return PointImage::fromPixels(image);
    }

    // The session with the window under the pointer, clicked.
    void clickIn(Action action, const DetectedWindow& target, double captureTimeoutS = 60)
    {
        windows = { target };
        start(action);
        // The limit belongs to the session, so it can be set only after the start, and it must be
        // in place before the click begins the wait. The default of 60 seconds keeps it from
        // running out while a test holds the capture.
        session->windowCaptureTimeoutS = captureTimeoutS;
        deliverSnapshots(QColor::fromRgba(frozen));
        clickWindow(target);
    }

    bool showsCapturingToast() const
    {
        return ToastWindow::current() && ToastWindow::current()->message() == QStringLiteral("Capturing the window…");
    }

    // What reached the action's outcome: the pin's, the panel's or the
    // recogniser's image.
    std::optional<QImage> delivered(Action action)
    {
        switch (action) {
        case Action::quickPin:
            return pins.pins.empty() ? std::nullopt : std::optional(pins.pins[0].image.pixels);
        case Action::textRecognition:
        case Action::screenshotTranslation:
            return recognitionPanel.presentations.empty()
                ? std::nullopt
                : std::optional(recognitionPanel.presentations[0].image.pixels);
        // Copied text carries no image, so the one the recogniser was given stands for it. The
        // pasteboard is checked too, because the recogniser is called before its text has been
        // copied.
        default: {
            std::lock_guard lock(mutex);
            return recognized.empty() || !pasteboard.string() ? std::nullopt : std::optional(recognized[0]);
        }
        }
    }

    // The frozen pixels with the live window's shape, or with rounded corners.
    static bool isFrozenWithWindowShape(const QImage& image)
    {
        // Pixel 10, 10 lies inside the square cut-out, and pixel 200, 150 is the middle of the 400
        // by 300 window that the tests click.
        return image.pixelColor(10, 10).alpha() == 0 && image.pixel(200, 150) == frozen;
    }
    static bool isFrozenWithRoundedCorners(const QImage& image)
    {
        // Pixel 0, 0 is cut off by the rounding but 10, 10 is not, so an image with the live
        // window's square cut-out fails here.
        return image.pixelColor(0, 0).alpha() == 0 && image.pixelColor(10, 10).alpha() == 255
            && image.pixel(200, 150) == frozen;
    }

    // Ends the session and forgets what it did, for the next case.
    void endSession()
    {
        session.reset();
        ToastWindow::dismissForCaptureIfNeeded();
        // The capture is let go before the pool is waited for, or the wait would run into its
        // limit. The records are cleared after that, when no job is left that could still add to
        // them.
        letGo();
        backgroundTaskPool().waitForDone(30000);
        pins.pins.clear();
        recognitionPanel.presentations.clear();
        recognized.clear();
        pasteboard.clearContents();
        ownerCalls.clear();
        completions.clear();
    }

    std::vector<QImage> recognized;

private:
    std::promise<void> release_;
    // True once the current `release_` has been fulfilled; `holdWindowImage` sets it back together
    // with the new promise.
    bool letGo_ = false;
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
    // Dark green is the snapshot's colour, while the live image is white, so the editor did not
    // have to wait for the capture.
    EXPECT_EQ(setup.windowBaseImage->pixels.pixelColor(0, 0), QColor(Qt::darkGreen));
    // ... and gets the window-shaped image once the live capture is in.
    ASSERT_NE(editors->current->preparation, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editors->current->preparation->isComplete(); }));
    ASSERT_TRUE(editors->current->preparation->image());
    EXPECT_EQ(editors->current->preparation->image()->pointSize, QSizeF(400, 300));
    // The hover started the capture (after its 80 ms pause) with the frame's size.
    ASSERT_EQ(loads(), 1u);
    // One load serves both the hover and the click: the click takes up the capture already begun
    // instead of asking for a second.
    EXPECT_EQ(windowLoads[0], std::make_pair(quint32(77), QSizeF(400, 300)));
}

TEST_F(WindowSelection, SystemLayersAndDisplayFillingWindowsAreCroppedFromTheSnapshot)
{
    // The first window is excluded by its layer, the second by its size. The second starts 40
    // points down, yet reaches y 40 + 860 = 900, the primary's bottom edge, and counts as filling
    // the display.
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
        // Longer than the 80 ms pause before a hover starts a capture, so a prefetch would have
        // shown up in the count by now.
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
    // A recording gets no snapshots whose arrival could be awaited, so the test waits for the
    // selection views themselves before it clicks.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !session->activeSelectionViews().empty(); }));
    QTest::qWait(20);
    clickWindow(target);
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "record" }));
    // The frame turned to y-up screen coordinates: 900 - 100 - 200 = 600 for its lower edge.
    EXPECT_EQ(recordings.at(0).first, QRectF(200, 600, 300, 200));
    QTest::qWait(150);
    EXPECT_EQ(loads(), 0u);
}

TEST_F(WindowSelection, QuickPinPinsTheSelectionAtItsOriginAndSavesIt)
{
    start(Action::quickPin);
    deliverSnapshots(Qt::magenta);
    drag(viewOn(1), { 50, 60 }, { 250, 160 });
    // No "focus" follows here, unlike after a cancel or a failure.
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
    // The error's text holds an address and a key, which is what a service might send back; the
    // checks below look for both in the toast.
    recognizedText = [](const QImage&) -> QString {
        throw OCRProviderError::service(QStringLiteral("see https://ocr.example/v1?key=SECRET"));
    };
    start(Action::copyImageText);
    deliverSnapshots();
    drag(viewOn(1), { 50, 60 }, { 250, 160 });
    // A toast with an ellipsis reports work in progress. Waiting until it is replaced makes sure
    // that the message checked is the error's.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return ToastWindow::current() && !ToastWindow::current()->message().contains(QStringLiteral("…")); }));
    const QString message = ToastWindow::current()->message();
    EXPECT_FALSE(message.contains(QStringLiteral("http")));
    EXPECT_FALSE(message.contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(pasteboard.string());
}

TEST_F(WindowClickCapture, EveryImmediateActionShowsTheToastWaitsForTheWindowAndUsesItsShape)
{
    recognizedText = [this](const QImage& image) {
        std::lock_guard lock(mutex);
        recognized.push_back(image);
        return QStringLiteral("window words");
    };
    const Action actions[]
        = { Action::quickPin, Action::textRecognition, Action::copyImageText, Action::screenshotTranslation };
    for (const Action action : actions) {
        SCOPED_TRACE(int(action));
        // Held before the click, so that the session is certain to be still waiting when its state
        // is checked.
        holdWindowImage(shapedWindow);
        const DetectedWindow target = window(77, QRectF(100, 100, 400, 300));
        clickIn(action, target);

        // Waiting: the toast, no second selection, nothing delivered yet.
        EXPECT_TRUE(showsCapturingToast());
        EXPECT_TRUE(session->isWaitingForWindowCapture());
        EXPECT_FALSE(viewOn(1)->selectionInteractionEnabled());
        EXPECT_FALSE(delivered(action));
        EXPECT_TRUE(completions.empty());

        letGo();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return delivered(action).has_value(); }));
        EXPECT_TRUE(isFrozenWithWindowShape(*delivered(action)));
        EXPECT_FALSE(showsCapturingToast()) << "gone once the capture is in";
        EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete" }));

        endSession();
    }
}

TEST_F(WindowClickCapture, AFailedLiveCaptureFallsBackToTheFrozenWindowWithRoundedCorners)
{
    struct Case {
        const char* what;
        std::function<std::optional<PointImage>(QSizeF)> image;
        double timeoutS;
    };
    const Case cases[] = {
        { "no image", [](QSizeF) { return std::optional<PointImage>(); }, 60 },
        { "an image that is all but transparent",
            [](QSizeF size) {
                QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                return std::optional(PointImage::fromPixels(image));
            },
            60 },
        // Held until the test ends: far over the limit.
        { "no answer within the time limit", shapedWindow, 0.2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holdWindowImage(c.image);
        // The two cases with 60 seconds are let go beforehand, so that the image itself is what
        // fails. The one with 0.2 seconds stays held, and nothing but the time limit can end its
        // wait.
        if (c.timeoutS >= 1) {
            letGo();
        }
        clickIn(Action::quickPin, window(77, QRectF(100, 100, 400, 300)), c.timeoutS);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !pins.pins.empty(); }));
        EXPECT_TRUE(isFrozenWithRoundedCorners(pins.pins[0].image.pixels));
        EXPECT_FALSE(showsCapturingToast());
        endSession();
    }
}

TEST_F(WindowClickCapture, AWindowBeyondItsDisplayWithoutALiveImageEndsTheSessionWithAFailure)
{
    // Half of it is left of the primary display, where no display is: the
    // frozen screen has no whole picture of it.
    holdWindowImage([](QSizeF) { return std::optional<PointImage>(); });
    letGo();
    // The window spans x -200 to 300 and y 600 to 800. Display 2 lies to the left but ends at y
    // -300 + 800 = 500, so the part below x 0 is on no display. The centre at x 50 is on the
    // primary, where it can be clicked.
    clickIn(Action::quickPin, window(78, QRectF(-200, 600, 500, 200)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    EXPECT_FALSE(completions[0]);
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
    EXPECT_TRUE(pins.pins.empty());
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_EQ(ToastWindow::current()->message(), QStringLiteral("Could not capture the screen"));
    EXPECT_TRUE(panelsRecycled());
}

TEST_F(WindowClickCapture, ACaptureThatComesAfterTheSessionEndedIsDropped)
{
    holdWindowImage(shapedWindow);
    clickIn(Action::quickPin, window(77, QRectF(100, 100, 400, 300)));
    ASSERT_TRUE(session->isWaitingForWindowCapture());
    sendKey(Qt::Key_Escape);
    ASSERT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
    EXPECT_FALSE(showsCapturingToast());

    // The capture comes in late, and is delivered to nobody.
    letGo();
    // Once the job has finished, its result may still be queued for this thread. The queue is
    // emptied before the checks, or a wrong delivery would come too late to be noticed.
    ASSERT_TRUE(backgroundTaskPool().waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pins.pins.empty());
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
    EXPECT_EQ(completions.size(), 1u);
}

} // namespace
} // namespace OverlaySessionTest
