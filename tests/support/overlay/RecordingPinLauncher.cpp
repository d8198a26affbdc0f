/*
 * Answers with the primary screen and the image's unchanged size, and stores each requested pin
 * window in a list instead of opening one.
 */
#include "support/overlay/RecordingPinLauncher.h"

#include <QGuiApplication>

namespace TestSupport {

QScreen* RecordingPinLauncher::activeScreen() const
{
    return QGuiApplication::primaryScreen();
}

QSizeF RecordingPinLauncher::fittedSize(QSizeF imageSize, QScreen*) const
{
    return imageSize;
}

void RecordingPinLauncher::makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory)
{
    pins.push_back({ image, size, origin, saveToHistory });
}

} // namespace TestSupport
