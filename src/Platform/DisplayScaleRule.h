#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The scale (pixels per point) that Qt gives a screen on X11, worked out
// without a Qt screen, so that the agent (which runs on Qt's offscreen
// platform) reports the same scale as the main program: the server's DPI
// (Xft.dpi) over 96, rounded by the rounding policy, or a factor named for
// the screen, times the global factor.
namespace DisplayScaleRule {

enum class Rounding { passThrough, round, ceil, floor, roundPreferFloor };

struct ScreenFactor {
    // Empty: by position in the screen list.
    QString name;
    double factor = 1;
};

struct Settings {
    double globalFactor = 1; // QT_SCALE_FACTOR
    bool usesServerDpi = true; // QT_ENABLE_HIGHDPI_SCALING
    std::optional<int> dpiOverride; // QT_FONT_DPI
    Rounding rounding = Rounding::passThrough; // QT_SCALE_FACTOR_ROUNDING_POLICY
    std::vector<ScreenFactor> screenFactors; // QT_SCREEN_SCALE_FACTORS
};

// Read from the process environment, as Qt reads it.
Settings fromEnvironment();

// Xft.dpi of the server's resource database (the root's RESOURCE_MANAGER).
std::optional<int> xftDpi(const QByteArray& resourceManager);

// The scale of the screen at this position of the screen list (primary
// first) with this name, under the server's DPI setting.
double scale(const Settings& settings, std::optional<int> serverDpi, const QString& screenName, int screenIndex);

} // namespace DisplayScaleRule
