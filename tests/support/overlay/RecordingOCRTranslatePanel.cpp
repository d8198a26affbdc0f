/*
 * Stores each request with a mode string that tells text recognition from screenshot translation,
 * so both kinds share one list in the order they were made.
 */
#include "support/overlay/RecordingOCRTranslatePanel.h"

namespace TestSupport {

void RecordingOCRTranslatePanel::presentTextRecognition(
    const PointImage& image, const QRectF& anchorRect, QScreen* screen)
{
    presentations.push_back({ QStringLiteral("textRecognition"), image, anchorRect, screen });
}

void RecordingOCRTranslatePanel::presentScreenshotTranslation(
    const PointImage& image, const QRectF& anchorRect, QScreen* screen)
{
    presentations.push_back({ QStringLiteral("screenshotTranslation"), image, anchorRect, screen });
}

} // namespace TestSupport
