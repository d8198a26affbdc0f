/*
 * Lets the capture overlay pin images through an interface, by forwarding each call to
 * PinLauncher's static functions; the object itself holds no state.
 */
#include "App/PinLauncherPins.h"

#include "Capture/Overlay/PinLaunching.h"
#include "Capture/Pins/PinLauncher.h"

namespace {

class PinLauncherPins final : public PinLaunching {
public:
    QScreen* activeScreen() const override { return PinLauncher::activeScreen(); }
    QSizeF fittedSize(QSizeF imageSize, QScreen* screen) const override
    {
        return PinLauncher::fittedSize(imageSize, screen);
    }
    void makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory) override
    {
        // The interface has no counterpart for the fourth argument, so pins made this way leave it
        // empty.
        PinLauncher::makeWindow(image, size, origin, std::nullopt, saveToHistory);
    }
};

} // namespace

std::unique_ptr<PinLaunching> makePinLauncherPins()
{
    return std::make_unique<PinLauncherPins>();
}
