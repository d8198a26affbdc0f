#pragma once

#include <QSizeF>

// The two forms of the panel body, which fix tile size, insets and the pixel
// size of preview requests.
enum class HistoryPanelPresentation { dialog, notch };

namespace HistoryPanelPresentationMetrics {

QSizeF tileSize(HistoryPanelPresentation presentation);
double headerInset(HistoryPanelPresentation presentation);
double gridInset(HistoryPanelPresentation presentation);
// Left and right; top and bottom are 0.
double sectionInset(HistoryPanelPresentation presentation);
double lookAheadDistance(HistoryPanelPresentation presentation);
// Tile width times the main screen's scale (2 without a screen), truncated.
int previewPixelSize(HistoryPanelPresentation presentation);
int previewPixelSize(HistoryPanelPresentation presentation, double scale);

inline constexpr double itemSpacing = 14;
inline constexpr int pageSize = 30;

} // namespace HistoryPanelPresentationMetrics
