#pragma once

#include <QRectF>
#include <QString>

// One on-screen window as the overlay sees it; the frame is in global display
// coordinates (points, origin at the top left of the primary display).
struct DetectedWindow {
    QString name;
    quint32 windowID = 0;
    int layer = 0;
    QRectF frame;

    static int systemPanelLayer();
    static bool isSelectableLayer(int layer);
    bool isSelectableCaptureTarget() const { return isSelectableLayer(layer); }
};
