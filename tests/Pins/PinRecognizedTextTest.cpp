/*
 * Tests text recognition on a pinned image without a real recogniser. The fixture replaces two
 * hand-offs of the shared window manager: one returns a prepared answer, fails or blocks until
 * cancelled, the other records what the text panel would have been given. Each test sets the
 * answer or a flag first, toggles the selection mode on the view, waits until recognition has
 * ended, and then checks overlay, toolbar, toast, clipboard and the number of recognitions. That
 * count shows when a stored result is reused and when it is thrown away.
 */
#include "Pins/PinContentView.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinTestFixture.h"
#include "Pins/PinToolbarView.h"
#include "Platform/CancellationError.h"
#include "Translation/OCRProviderError.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QKeyEvent>
#include <QTest>

#include <atomic>

namespace {

QString text(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

// Boxes are 0.1 high, so the lines that twoLines() puts at 0.7 and 0.3 do not overlap.
RecognizedTextLine line(const QString& words, double y)
{
    RecognizedTextLine result;
    result.text = words;
    result.boundingBox = QRectF(0.1, y, 0.8, 0.1);
    return result;
}

// No overall text is given, only the lines, which is the case that gets an overlay and not the
// panel.
OCRResult twoLines()
{
    return OCRResult(std::nullopt,
        { line(QStringLiteral("first line"), 0.7), line(QStringLiteral("second line"), 0.3) }, OCRProviderKind::apple);
}

} // namespace

class PinRecognizedTextTest : public PinTest {
protected:
    void SetUp() override
    {
        PinTest::SetUp();
        PinHandOffs& handOffs = PinWindowManager::shared().handOffs();
        // Stands in for the recogniser and runs while the main thread goes on. Blocking is checked
        // before failing, and the answer is returned only when neither flag is set.
        handOffs.recognizeText = [this](const PointImage&, OCRProviderKind kind, const OCRProviderConfig&,
                                     const CancellationToken& token) {
            ++recognitions;
            lastKind = kind;
            if (blocks) {
                // Cancelling the token is the only way out of this loop, so a test that sets the
                // flag has to make the view drop its recognition.
                while (!token.isCancelled()) {
                    QThread::msleep(5);
                }
                throw CancellationError();
            }
            if (fails) {
                throw OCRProviderError::timeout();
            }
            return answer;
        };
        handOffs.presentTextRecognition
            = [this](const PointImage&, const QRectF& anchor, QScreen*, const OCRResult& result) {
                  panelAnchors.push_back(anchor);
                  panelTexts.push_back(result.text);
              };
        QImage pixels(400, 200, QImage::Format_RGB32);
        pixels.fill(Qt::white);
        // The pin is made after the hand-offs are replaced, so nothing it starts can reach a real
        // recogniser.
        window = PinLauncher::makeWindow(
            PointImage::fromPixels(pixels), QSizeF(400, 200), QPointF(50, 50), std::nullopt, false);
        view = qobject_cast<PinContentView*>(window->contentView());
    }

    // Also true when no recognition was ever started, so the tests go on to check what it left
    // behind.
    bool recognised()
    {
        return TestSupport::waitUntil([&] { return !view->isRecognizing(); });
    }

    PinWindow* window = nullptr;
    PinContentView* view = nullptr;
    OCRResult answer = twoLines();
    std::atomic<int> recognitions = 0;
    std::atomic<bool> blocks = false;
    std::atomic<bool> fails = false;
    OCRProviderKind lastKind = OCRProviderKind::apple;
    std::vector<QRectF> panelAnchors;
    QStringList panelTexts;
};

TEST_F(PinRecognizedTextTest, LinesAreLaidOverThePinAndAFinishedSelectionIsCopied)
{
    // The mode and the toolbar button switch on at once, before any result has arrived.
    view->toggleOCRSelection();
    EXPECT_EQ(toastMessage(), text("ocrRecognizing"));
    EXPECT_TRUE(view->isOCRSelectionEnabled());
    EXPECT_TRUE(view->toolbar()->isOCRActive());
    ASSERT_TRUE(recognised());
    EXPECT_TRUE(view->hasOCRResult());
    EXPECT_EQ(view->ocrOverlay()->lines().size(), 2);
    EXPECT_TRUE(view->ocrOverlay()->isVisible());
    EXPECT_TRUE(view->ocrOverlay()->showsLineBoxes());

    // Unfinished selections are not copied; a finished one is, trimmed.
    view->ocrOverlay()->onSelectText(QStringLiteral("first"), { 0 }, false);
    EXPECT_FALSE(pasteboard->hasType(PasteboardType::plainText));
    view->ocrOverlay()->onSelectText(QStringLiteral("  first line \n"), { 0 }, true);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("first line"));
    EXPECT_EQ(pasteboard->types(), QStringList({ PasteboardType::plainText }));
    EXPECT_EQ(toastMessage(), text("ocrLineCopied"));
    // The toast depends on how many lines were selected: one line and several lines have different
    // messages.
    view->ocrOverlay()->onSelectText(QStringLiteral("first line\nsecond line"), { 0, 1 }, true);
    EXPECT_EQ(toastMessage(), text("ocrCopied"));

    // Off and on again: the stored lines show at once, without a second recognition.
    view->toggleOCRSelection();
    EXPECT_FALSE(view->ocrOverlay()->isVisible());
    EXPECT_FALSE(view->toolbar()->isOCRActive());
    view->toggleOCRSelection();
    EXPECT_TRUE(view->ocrOverlay()->isVisible());
    EXPECT_EQ(recognitions, 1);
}

TEST_F(PinRecognizedTextTest, CtrlAAndCtrlCOnlyWithCtrlAloneAndWithoutCapsLock)
{
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    // Delivers the key directly and reports whether the view took it. Qt's modifier flags have no
    // Caps Lock, so that state can only be passed in the native modifiers.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, quint32 nativeModifiers = 0) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, nativeModifiers);
        QCoreApplication::sendEvent(view, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(press(Qt::Key_C, Qt::ControlModifier)); // nothing selected yet
    EXPECT_FALSE(press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(press(Qt::Key_A, Qt::ControlModifier, 0x2)); // Caps Lock
    // None of the refused keys may have copied anything; this must be checked before the accepted
    // ones below.
    EXPECT_FALSE(pasteboard->hasType(PasteboardType::plainText));
    EXPECT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    EXPECT_FALSE(pasteboard->hasType(PasteboardType::plainText)); // selecting copies nothing
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
    EXPECT_TRUE(pasteboard->string()->contains(QStringLiteral("second line")));
    EXPECT_EQ(toastMessage(), text("ocrCopied"));
}

TEST_F(PinRecognizedTextTest, TextWithoutLinesOpensThePanelBesideThePin)
{
    answer = OCRResult(QStringLiteral("only text"), {}, OCRProviderKind::apple);
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    ASSERT_EQ(panelTexts, QStringList({ QStringLiteral("only text") }));
    // The panel is anchored to the pin's whole frame on screen.
    EXPECT_EQ(panelAnchors.front(), window->frameInScreen());
    EXPECT_FALSE(view->isOCRSelectionEnabled());
    EXPECT_FALSE(view->toolbar()->isOCRActive());
    // A result without lines has nothing to lay over the pin, so it is not kept and the next press
    // has to recognise again.
    EXPECT_FALSE(view->hasOCRResult());
    // The next press recognises again.
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    EXPECT_EQ(recognitions, 2);
}

TEST_F(PinRecognizedTextTest, NoTextIsToldOnEveryPressWithoutRecognisingAgain)
{
    // Unlike text without lines, an empty result is kept: the second press repeats the toast from
    // it at once, which is why nothing is waited for there.
    answer = OCRResult(QString(), {}, OCRProviderKind::apple);
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    EXPECT_EQ(toastMessage(), text("ocrNoText"));
    EXPECT_FALSE(view->isOCRSelectionEnabled());
    // With the first toast gone, the same message below can only come from the second press.
    ToastWindow::dismissForCaptureIfNeeded();
    view->toggleOCRSelection();
    EXPECT_EQ(toastMessage(), text("ocrNoText"));
    EXPECT_EQ(recognitions, 1);

    // Another provider in the settings discards the stored result.
    Defaults::setOcrProviderKind(OCRProviderKind::ocrSpace);
    // The new answer would stay unseen if the stored empty result were still used.
    answer = twoLines();
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    EXPECT_EQ(recognitions, 2);
    EXPECT_EQ(lastKind, OCRProviderKind::ocrSpace);
    EXPECT_TRUE(view->ocrOverlay()->isVisible());
}

TEST_F(PinRecognizedTextTest, AFailureIsToldAndKeepsNoResult)
{
    fails = true;
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    EXPECT_EQ(toastMessage(), OCRProviderError::timeout().errorDescription());
    EXPECT_FALSE(view->isOCRSelectionEnabled());
    EXPECT_FALSE(view->hasOCRResult());
}

TEST_F(PinRecognizedTextTest, ANewImageDropsTheRunningRecognition)
{
    blocks = true;
    view->toggleOCRSelection();
    ASSERT_TRUE(view->isRecognizing());
    QImage other(100, 100, QImage::Format_RGB32);
    other.fill(Qt::black);
    view->setImage(PointImage::fromPixels(other));
    EXPECT_FALSE(view->isRecognizing());
    EXPECT_FALSE(view->isOCRSelectionEnabled());
    // The condition is never met, so this runs out its time limit and gives a late result the
    // chance to arrive and show itself.
    TestSupport::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(view->ocrOverlay()->lines().isEmpty());
    EXPECT_FALSE(view->hasOCRResult());
}

TEST_F(PinRecognizedTextTest, ZoomingHidesTheLinesUntilItEnds)
{
    view->toggleOCRSelection();
    ASSERT_TRUE(recognised());
    ASSERT_TRUE(view->ocrOverlay()->isVisible());
    // An angle of 120 is one ordinary wheel notch. No event follows it, so the view has to notice
    // by itself that zooming has ended.
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_FALSE(view->ocrOverlay()->isVisible());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->ocrOverlay()->isVisible(); }));
    // The zoom changed the pin's size, so the overlay must be fitted to the view again or its
    // boxes would miss the words.
    EXPECT_EQ(view->ocrOverlay()->geometry(), view->rect());
}
