/*
 * Follows the text recognition panel from opening to dismissal, with a fake recogniser whose
 * result or error is set before the panel asks for it. Recognition ends later in the event loop,
 * so tests wait for isOCRReady() before they look at the text, the preview or the copy button. The
 * recognised text reaches the user in two places, the overlay on the preview and the editable text
 * view, and the tests check that selecting, copying and editing keep the two in step. The last
 * test checks the size and position rules by plain numbers first.
 */
#include "support/panel/FakePanelServices.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "support/panel/PanelTestSupport.h"
#include "Translation/Panel/PanelTextView.h"
#include "Translation/OCRProviderError.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace PanelTestSupport;

namespace {

const QSizeF kImage(400, 200);

PointImage whiteImage()
{
    QImage pixels(400, 200, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    return PointImage::fromPixels(pixels);
}

// Two lines in y-up points, the first one higher. Results made from them carry no text of their
// own, so "Hello world" and "second line" have to be joined from the words.
QList<RecognizedTextLine> twoLines()
{
    return { line({ { "Hello", QRectF(20, 150, 60, 20) }, { "world", QRectF(90, 150, 60, 20) } }, kImage),
        line({ { "second", QRectF(20, 100, 60, 20) }, { "line", QRectF(90, 100, 50, 20) } }, kImage) };
}

class RecognitionPanelTest : public ::testing::Test {
protected:
    // Dismisses what a test left open and sends the posted deletion, so the panel is gone before
    // the fakes and the clipboard are.
    void TearDown() override
    {
        if (OCRTranslatePanel::current()) {
            OCRTranslatePanel::current()->dismiss();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Without an initial result the panel starts recognising; with one it shows that result and
    // never asks the fakes.
    OCRTranslatePanel* open(std::optional<OCRResult> initial = std::nullopt)
    {
        return OCRTranslatePanel::presentTextRecognition(
            whiteImage(), QRectF(0, 0, 400, 200), nullptr, initial, fakes.services());
    }

    TestSupport::ScopedDefaults defaults;
    ScopedPasteboard clipboard;
    FakePanelServices fakes;
};

TEST_F(RecognitionPanelTest, ShowsTheRecognisedTextEditableWithCopyEnabled)
{
    fakes.result = OCRResult(std::nullopt, twoLines(), OCRProviderKind::apple);
    QPointer<OCRTranslatePanel> panel = open();
    // Checked before the event loop turns, while the result cannot have arrived yet.
    EXPECT_EQ(panel->ocrTextView()->toPlainText(), Localizer::string("ocrRecognizing"));
    EXPECT_FALSE(panel->ocrCopyButton()->isEnabled());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    EXPECT_EQ(panel->ocrTextView()->toPlainText(), "Hello world\nsecond line");
    EXPECT_FALSE(panel->ocrTextView()->isReadOnly());
    EXPECT_TRUE(panel->ocrCopyButton()->isEnabled());
    EXPECT_EQ(panel->previewView()->lines().size(), 2);
    EXPECT_TRUE(panel->previewView()->lineOverlay()->isVisible());
}

TEST_F(RecognitionPanelTest, EmptyResultsAndFailuresSayWhy)
{
    // An empty string and no lines: recognition succeeded but found nothing, unlike the error
    // further down.
    fakes.result = OCRResult(QString(), {}, OCRProviderKind::apple);
    QPointer<OCRTranslatePanel> panel = open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    EXPECT_EQ(panel->ocrTextView()->toPlainText(), Localizer::string("ocrNoText"));
    EXPECT_TRUE(panel->ocrTextView()->isReadOnly());
    EXPECT_FALSE(panel->ocrCopyButton()->isEnabled());

    fakes.recognitionError = std::make_exception_ptr(OCRProviderError::timeout());
    // Recognises again in the same panel, so the error's description has to replace the notice
    // about missing text.
    panel->runOCR(std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    EXPECT_EQ(panel->ocrTextView()->toPlainText(), OCRProviderError::timeout().errorDescription());
    EXPECT_FALSE(panel->ocrCopyButton()->isEnabled());
}

TEST_F(RecognitionPanelTest, AnInitialResultIsShownWithoutRecognisingAgain)
{
    QPointer<OCRTranslatePanel> panel = open(OCRResult(std::nullopt, twoLines(), OCRProviderKind::baidu));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    EXPECT_EQ(fakes.recognitions(), 0);
    EXPECT_EQ(panel->recognizedText(), "Hello world\nsecond line");
}

TEST_F(RecognitionPanelTest, ReleasingALineSelectionCopiesItAndSelectsItsText)
{
    fakes.result = OCRResult(std::nullopt, twoLines(), OCRProviderKind::apple);
    QPointer<OCRTranslatePanel> panel = open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    OCRLineSelectionOverlayView* overlay = panel->previewView()->lineOverlay();
    ASSERT_TRUE(overlay->selectAllText());
    // Select-all reports not final: the text view follows, nothing is copied.
    EXPECT_EQ(panel->ocrTextView()->textCursor().selectedText(), QString("Hello world\u2029second line"));
    EXPECT_EQ(clipboard.pasteboard().writeCount(), 0);
    // The copy joins lines with a plain newline, whereas QTextCursor::selectedText() puts U+2029
    // between paragraphs.
    EXPECT_TRUE(panel->previewView()->copySelectedRecognizedText());
    EXPECT_EQ(clipboard.text(), "Hello world\nsecond line");

    // After an edit the lines no longer match the text: the copy button copies the edit.
    panel->ocrTextView()->setFocus();
    // Selects everything so that the typed keys replace the text and do not add to it.
    panel->ocrTextView()->selectAll();
    QTest::keyClicks(panel->ocrTextView(), "edited");
    EXPECT_EQ(panel->recognizedText(), "edited");
    // Empties the clipboard, so what it holds afterwards can only come from copyOCRTapped().
    clipboard.pasteboard().replaceContent({});
    panel->copyOCRTapped();
    EXPECT_EQ(clipboard.text(), "edited");
}

TEST_F(RecognitionPanelTest, EscapeDismissesAndANewPanelReplacesTheOld)
{
    fakes.result = OCRResult(std::nullopt, twoLines(), OCRProviderKind::apple);
    QPointer<OCRTranslatePanel> first = open();
    // Even a pinned panel has to give way to a new one.
    first->pinTapped();
    QPointer<OCRTranslatePanel> second = open();
    EXPECT_EQ(OCRTranslatePanel::current(), second.data());
    // The old panel may be deleted already or just hidden; the QPointer allows for both.
    EXPECT_FALSE(first && first->isVisible());

    // The key goes to the text view and not to the panel, so Escape must work while the text has
    // the focus.
    QTest::keyClick(second->ocrTextView(), Qt::Key_Escape);
    // The panel stops being current at once, but the object lives until its deferred deletion is
    // sent.
    EXPECT_EQ(OCRTranslatePanel::current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(RecognitionPanelTest, SizesAndPlacesItselfAtTheTopCentre)
{
    // The panel takes the anchor's width within 360..500: 200 is raised, 800 is cut, and the 400
    // used further down stays as it is.
    EXPECT_EQ(OCRTranslatePanel::widthForAnchor(200), 360);
    EXPECT_EQ(OCRTranslatePanel::widthForAnchor(800), 500);
    // The image gets the panel's width less 28, so 472, and 472 x 400 / 800 = 236. Very flat and
    // very tall images are held at 64 and 260, and an image without width gets 236 as well.
    EXPECT_EQ(OCRTranslatePanel::previewHeight(500, QSizeF(800, 400)), 236);
    EXPECT_EQ(OCRTranslatePanel::previewHeight(500, QSizeF(4000, 10)), 64);
    EXPECT_EQ(OCRTranslatePanel::previewHeight(500, QSizeF(10, 4000)), 260);
    EXPECT_EQ(OCRTranslatePanel::previewHeight(500, QSizeF(0, 400)), 236);

    // Spans x 100..1100 and y 30..730. A panel 500 wide is centred at 100 + 250 = 350 and starts
    // 24 below the top, at 54. At a height of 690 it would end at 744, so its top moves up to 730
    // - 690 = 40.
    const QRect visible(100, 30, 1000, 700);
    EXPECT_EQ(OCRTranslatePanel::frame(visible, 500, 300), QRect(350, 54, 500, 300));
    // Taller than the room below: pushed up to the visible bottom.
    EXPECT_EQ(OCRTranslatePanel::frame(visible, 500, 690).top(), 40);

    fakes.result = OCRResult(std::nullopt, twoLines(), OCRProviderKind::apple);
    QPointer<OCRTranslatePanel> panel = open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->width(), 400);
    EXPECT_EQ(panel->y(), screen.top() + 24);
    // Centres are whole numbers, so odd and even widths may differ by one.
    EXPECT_NEAR(panel->geometry().center().x(), screen.center().x(), 1);
    EXPECT_GE(panel->height(), 180);
    EXPECT_LE(panel->height(), std::min(screen.height() - 40, 700));
}

} // namespace
