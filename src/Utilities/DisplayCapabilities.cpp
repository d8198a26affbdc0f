/*
 * Decides whether a display can host the notch panel, using screen descriptions from an installed
 * provider or, without one, from Qt. The provider lives in a single static slot that
 * ScopedScreenInsets swaps and restores.
 */
#include "Utilities/DisplayCapabilities.h"

#include <QGuiApplication>
#include <QScreen>

namespace DisplayCapabilities {

namespace {

ScreenInsetsProvider& providerOverride()
{
    static ScreenInsetsProvider provider;
    return provider;
}

} // namespace

std::vector<ScreenInsets> connectedScreens()
{
    std::vector<ScreenInsets> screens;
    // Screens exist only with a GUI application; without one the list is empty.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return screens;
    }
    const auto list = QGuiApplication::screens();
    screens.resize(static_cast<size_t>(list.size()));
    return screens;
}

bool supportsHistoryPanelNotch(const std::vector<ScreenInsets>& screens)
{
    for (const ScreenInsets& screen : screens) {
        // Written as a negation so that a NaN inset is skipped too.
        if (!(screen.safeAreaTopInset > 0.0)) {
            continue;
        }
        if (!screen.auxiliaryTopLeftArea.isEmpty() && !screen.auxiliaryTopRightArea.isEmpty()) {
            return true;
        }
    }
    return false;
}

std::vector<ScreenInsets> currentScreens()
{
    const ScreenInsetsProvider& provider = providerOverride();
    return provider ? provider() : connectedScreens();
}

bool supportsHistoryPanelNotch()
{
    return supportsHistoryPanelNotch(currentScreens());
}

// Saves the provider in place, so nested overrides work when they end in reverse order.
ScopedScreenInsets::ScopedScreenInsets(ScreenInsetsProvider provider)
    : previous_(std::move(providerOverride()))
{
    providerOverride() = std::move(provider);
}

ScopedScreenInsets::~ScopedScreenInsets()
{
    providerOverride() = std::move(previous_);
}

} // namespace DisplayCapabilities
