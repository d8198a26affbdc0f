/*
 * Forwards the PinLaunching interface to PinLauncher and keeps no state of its own; makeWindow
 * gives std::nullopt for the one argument the interface lacks.
 */
#include "Pins/LivePinLaunching.h"

#include "Pins/PinLauncher.h"

QScreen* LivePinLaunching::activeScreen() const
{
    return PinLauncher::activeScreen();
}

QSizeF LivePinLaunching::fittedSize(QSizeF imageSize, QScreen* screen) const
{
    return PinLauncher::fittedSize(imageSize, screen);
}

void LivePinLaunching::makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory)
{
    PinLauncher::makeWindow(image, size, origin, std::nullopt, saveToHistory);
}
