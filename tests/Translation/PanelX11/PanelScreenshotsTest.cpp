/*
 * Drives the translation panel into several states, as a user and the translation services would,
 * and saves a picture of each as the X server shows it. FakePanelServices stands in for
 * recognition and translation: a test fills its members before presenting the panel, waits until
 * the panel has got far enough, feeds any streams and then calls save(). The waits matter because
 * the panel reaches these states asynchronously. Each test runs in a light and a dark palette, and
 * is skipped unless an output folder is set and Qt runs on xcb.
 */
#include "Translation/Panel/DictionaryResultView.h"
#include "support/panel/FakePanelServices.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/x11/ScreenshotAppearance.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A page of text drawn into an image, with the word boxes a recogniser
// would give (normalised, origin at the bottom left).
struct Document {
    PointImage image;
    // Top line first, with one token per word, so lines[1].tokens[1] is the second word of the
    // second line.
    QList<RecognizedTextLine> lines;
};

// Draws word by word rather than line by line, so that a token's box comes from the same position
// and metrics as its ink, whatever font Qt picks.
Document sampleDocument(const QColor& paper, const QColor& ink)
{
    const QSize size(720, 300);
    QImage pixels(size, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(paper);
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetricsF metrics(font);
    const QStringList texts { QStringLiteral("Screenshots become text you can select."),
        QStringLiteral("Drag across the words, then let go:"), QStringLiteral("the selection is copied at once.") };
    Document document;
    // Baselines fall at 70, 150 and 230 of the 300 pixel rows; a fourth line would land at 310,
    // off the page.
    double baseline = 70;
    for (const QString& text : texts) {
        RecognizedTextLine line;
        line.text = text;
        double x = 40;
        for (const QString& word : text.split(QLatin1Char(' '))) {
            const double width = metrics.horizontalAdvance(word);
            painter.drawText(QPointF(x, baseline), word);
            const QRectF box(x, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
            // Pixel rows count downwards but the boxes count upwards, so the lower edge becomes
            // the origin. With a descent of 6, the first line ends at row 76 and its y is 1 - 76 /
            // 300, about 0.747.
            const QRectF normalised(box.x() / size.width(), 1.0 - box.bottom() / size.height(),
                box.width() / size.width(), box.height() / size.height());
            line.tokens.append({ word, normalised });
            line.boundingBox = line.boundingBox.isNull() ? normalised : line.boundingBox.united(normalised);
            x += width + metrics.horizontalAdvance(QLatin1Char(' '));
        }
        document.lines.append(line);
        baseline += 80;
    }
    // Painting has to end before the pixels are handed on, or the image would be passed along with
    // a painter still active on it.
    painter.end();
    document.image = PointImage::fromPixels(pixels);
    return document;
}

QPalette appearance(bool dark)
{
    QPalette palette = TestSupport::screenshotPalette(dark);
    if (dark) {
        palette.setColor(QPalette::Highlight, QColor(38, 110, 220));
    }
    return palette;
}

// The parameter is true for dark. It picks both the palette and the file name suffix, so the two
// runs of a test don't overwrite each other's picture.
class PanelScreenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
        if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
            // A skip here keeps the test body from running, but TearDown still runs, so that has
            // to cope with no panel and no saved palette.
            GTEST_SKIP() << "set VISTEL_SCREENSHOT_DIR and run under the private Xvfb";
        }
        previous = QApplication::palette();
        // The palette is in place before a test creates its panel, so the widgets start out with
        // the right colours.
        QApplication::setPalette(appearance(GetParam()));
    }
    void TearDown() override
    {
        // The panel is still open after a normal run and also after a failed assertion that left
        // the test early.
        if (OCRTranslatePanel::current()) {
            OCRTranslatePanel::current()->dismiss();
        }
        // Deferred deletions normally wait for an event loop to take control again, and none runs
        // between tests. Sending them here destroys such objects while the fakes they may use
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!folder.isEmpty()) {
            QApplication::setPalette(previous);
        }
    }

    // What the X server shows of the panel.
    void save(OCRTranslatePanel* panel, const QString& name)
    {
        // A failed assertion returns from save() alone; the calling test carries on. Grabbing
        // before the window is exposed could catch the screen without the panel.
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
        // Pending layout and paint events run first, then a full repaint, then whatever that
        // repaint queued, so the grab doesn't show a half-updated panel.
        QCoreApplication::processEvents();
        panel->repaint();
        QCoreApplication::processEvents();
        // Twelve pixels of surroundings are kept on every side, so a 400 by 300 frame gives a 424
        // by 324 picture.
        const QRect frame = panel->frameGeometry().adjusted(-12, -12, 12, 12);
        const QPixmap grab
            = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString file = QDir(folder).filePath(name + (GetParam() ? "-dark.png" : "-light.png"));
        ASSERT_TRUE(grab.save(file));
    }

    QString folder;
    QPalette previous;
    TestSupport::ScopedDefaults defaults;
    FakePanelServices fakes;
};

// Selects text by a drag made of synthetic mouse events, aimed at word boxes instead of fixed
// pixels, so the test holds for any font or panel size.
TEST_P(PanelScreenshots, Selection)
{
    const Document document = sampleDocument(QColor(250, 250, 247), QColor(30, 30, 30));
    fakes.result = OCRResult(std::nullopt, document.lines, OCRProviderKind::apple);
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextRecognition(
        document.image, QRectF(0, 0, 720, 300), QGuiApplication::primaryScreen(), std::nullopt, fakes.services());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
    // The second line from "across" to the end of the third line's "is".
    OCRLineSelectionOverlayView* overlay = panel->previewView()->lineOverlay();
    const QRectF image = overlay->fittedImageRect();
    // Turns a word's normalised centre into overlay coordinates. The fitted rectangle also has y
    // going up, hence the subtraction from the overlay's height: if the image filled a view 300
    // high, a centre at 0.25 would give 300 - 75 = 225.
    auto at = [&](int line, int word) {
        const QRectF box = document.lines[line].tokens[word].boundingBox;
        return QPoint(int(image.x() + box.center().x() * image.width()),
            int(overlay->height() - (image.y() + box.center().y() * image.height())));
    };
    QMouseEvent press(QEvent::MouseButtonPress, at(1, 1), overlay->mapToGlobal(at(1, 1)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &press);
    // A move event names no button of its own; the held left button goes in the second argument.
    // No release follows, so the picture shows the drag still under way.
    QMouseEvent move(
        QEvent::MouseMove, at(2, 2), overlay->mapToGlobal(at(2, 2)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &move);
    // Both ends lie at word centres, yet the words come out whole, and the line break is kept.
    EXPECT_EQ(overlay->selectedText(), "across the words, then let go:\nthe selection is");
    save(panel, "panel-selection");
}

// Catches three cards in different states: two answers still arriving, as their streams are never
// finished, and one that failed.
TEST_P(PanelScreenshots, StreamingCards)
{
    fakes.kinds = { TranslationProviderKind::openai, TranslationProviderKind::claude, TranslationProviderKind::deepl };
    fakes.automaticTarget = TranslationLanguage::french;
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextTranslation(
        QStringLiteral("Screenshots become text you can select. Drag across the words, then let go."),
        QGuiApplication::primaryScreen(), fakes.services());
    // All three requests must have started before a stream is looked up by its provider.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fakes.streams.size() == 3; }));
    fakes.stream(TranslationProviderKind::openai)->push(QStringLiteral("Les captures deviennent du texte "));
    fakes.stream(TranslationProviderKind::claude)
        ->push(QStringLiteral("Les captures d'écran deviennent un texte que vous pouvez sélectionner. Faites glisser"));
    fakes.stream(TranslationProviderKind::deepl)
        ->fail(std::make_exception_ptr(TranslationServiceError::http(456, "Quota exceeded")));
    // The cards update independently, so the picture waits for the error card and both partial
    // texts together.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return !panel->translationResultView(TranslationProviderKind::deepl)->retryButton()->isHidden()
            && !panel->translationResultView(TranslationProviderKind::claude)->shownText().isEmpty()
            && !panel->translationResultView(TranslationProviderKind::openai)->shownText().isEmpty();
    }));
    save(panel, "panel-streaming");
}

TEST_P(PanelScreenshots, DictionaryEntry)
{
    // The mode is set before the panel is presented, so the lookup starts in dictionary mode.
    defaults.db().setBool(QStringLiteral("translation.dictionaryMode"), true);
    fakes.kinds = { TranslationProviderKind::openai };
    fakes.entry = DictionaryEntry { QStringLiteral("serendipity"), QStringLiteral("/ˌser.ənˈdɪp.ə.ti/"),
        QStringLiteral("noun"), QStringLiteral("The fact of finding interesting or valuable things by chance."),
        QStringLiteral("Meeting her there was pure serendipity."),
        QStringLiteral("La rencontrer là fut un pur hasard."), QStringLiteral("C2") };
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextTranslation(
        QStringLiteral("serendipity"), QGuiApplication::primaryScreen(), fakes.services());
    // The dictionary view may not exist yet on the first polls, so the pointer is tested before
    // its fields.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return panel->dictionaryResultView() && !panel->dictionaryResultView()->fieldsStack()->isHidden(); }));
    save(panel, "panel-dictionary");
}

// Goes through a missing provider, a short answer and a long one. The order matters, because the
// stream counts below add up over the whole test.
TEST_P(PanelScreenshots, ContentChanges)
{
    const Document document = sampleDocument(QColor(250, 250, 247), QColor(30, 30, 30));
    fakes.result = OCRResult(std::nullopt, document.lines, OCRProviderKind::apple);

    // No usable provider: the card with its hint, whole.
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentScreenshotTranslation(
        document.image, QRectF(0, 0, 360, 150), QGuiApplication::primaryScreen(), fakes.services());
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return panel->translationPlaceholderLabel()->text().contains(
            Localizer::string(QStringLiteral("ocrNoProviderTitle")));
    }));
    save(panel, "panel-no-provider");
    panel->dismiss();

    // A wide language button beside the title, and a short answer.
    fakes.kinds = { TranslationProviderKind::openai };
    fakes.automaticTarget = TranslationLanguage::vietnamese;
    panel = OCRTranslatePanel::presentScreenshotTranslation(
        document.image, QRectF(0, 0, 360, 150), QGuiApplication::primaryScreen(), fakes.services());
    // The first panel had no provider and started no stream, so the count is one here and two
    // after the language change.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fakes.streams.size() == 1; }));
    fakes.streams.back()->push(QStringLiteral("Ảnh chụp trở thành văn bản."));
    fakes.streams.back()->finish();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return panel->translationResultView(TranslationProviderKind::openai)->copyButton()->isEnabled(); }));
    save(panel, "panel-short-answer");

    // A long answer makes the panel grow, then scroll.
    panel->selectTargetLanguage(TranslationLanguage::french);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fakes.streams.size() == 2; }));
    QString longAnswer;
    // Thirty copies of a 71-character sentence make 2130 characters.
    for (int i = 0; i < 30; ++i) {
        longAnswer += QStringLiteral("Les captures d'écran deviennent un texte que vous pouvez sélectionner. ");
    }
    fakes.streams.back()->push(longAnswer);
    fakes.streams.back()->finish();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return panel->translationResultView(TranslationProviderKind::openai)->copyButton()->isEnabled(); }));
    save(panel, "panel-long-answer");
}

// The generator turns the parameter into a readable test name ending in "light" or "dark".
INSTANTIATE_TEST_SUITE_P(Appearances, PanelScreenshots, ::testing::Values(false, true),
    [](const auto& instance) { return instance.param ? "dark" : "light"; });

} // namespace
