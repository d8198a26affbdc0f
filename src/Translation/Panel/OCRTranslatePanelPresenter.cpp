/*
 * Forwards both kinds of request to the panel's own static functions, handing each call a newly
 * built set of live services made from the stored monitor pointer; it keeps no panel and no other
 * state.
 */
#include "Translation/Panel/OCRTranslatePanelPresenter.h"

#include "Translation/Panel/OCRTranslatePanel.h"

OCRTranslatePanelPresenter::OCRTranslatePanelPresenter(GlobalInputMonitor* inputMonitor)
    : inputMonitor_(inputMonitor)
{
}

void OCRTranslatePanelPresenter::presentTextRecognition(
    const PointImage& image, const QRectF& anchorRect, QScreen* screen)
{
    OCRTranslatePanel::presentTextRecognition(
        image, anchorRect, screen, std::nullopt, OCRTranslatePanelServices::live(inputMonitor_));
}

void OCRTranslatePanelPresenter::presentScreenshotTranslation(
    const PointImage& image, const QRectF& anchorRect, QScreen* screen)
{
    OCRTranslatePanel::presentScreenshotTranslation(
        image, anchorRect, screen, OCRTranslatePanelServices::live(inputMonitor_));
}
