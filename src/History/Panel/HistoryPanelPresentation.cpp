/*
 * Maps each form of the panel to its layout numbers, with the preview size computed from the tile
 * width so that the two stay in step.
 */
#include "History/Panel/HistoryPanelPresentation.h"

#include <QGuiApplication>
#include <QScreen>

namespace HistoryPanelPresentationMetrics {

namespace {

bool isDialog(HistoryPanelPresentation presentation)
{
    return presentation == HistoryPanelPresentation::dialog;
}

} // namespace

QSizeF tileSize(HistoryPanelPresentation presentation)
{
    return isDialog(presentation) ? QSizeF(180, 146) : QSizeF(150, 134);
}

double headerInset(HistoryPanelPresentation presentation)
{
    return isDialog(presentation) ? 18 : 30;
}

double gridInset(HistoryPanelPresentation presentation)
{
    return isDialog(presentation) ? 18 : 16;
}

double sectionInset(HistoryPanelPresentation presentation)
{
    return isDialog(presentation) ? 0 : 12;
}

double lookAheadDistance(HistoryPanelPresentation presentation)
{
    // Three tile widths without spacing, 3 * 180 or 3 * 150; written out, so a new tile size does
    // not change it.
    return isDialog(presentation) ? 540 : 450;
}

int previewPixelSize(HistoryPanelPresentation presentation, double scale)
{
    // The cast drops the fraction: a 150-point tile at scale 1.25 asks for 187 pixels, not 188.
    return static_cast<int>(tileSize(presentation).width() * scale);
}

int previewPixelSize(HistoryPanelPresentation presentation)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return previewPixelSize(presentation, screen ? screen->devicePixelRatio() : 2.0);
}

} // namespace HistoryPanelPresentationMetrics
