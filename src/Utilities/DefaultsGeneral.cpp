/*
 * Gives typed access to general settings kept as key and value in the shared store. A getter
 * supplies its default when the entry is missing and does not write that default back, so absence
 * stays visible in the store. The countdown and the shadow size are clamped on reading as well as
 * on writing, because an entry may not have come through the setters here. The last picked colour
 * also depends on the history switch, which its getter asks first.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"

#include <cmath>

using namespace Defaults::detail;

namespace {

const QString kShowMenuBar = QStringLiteral("showMenuBar");
const QString kShowCopyToast = QStringLiteral("showCopyToast");
const QString kCountdownSeconds = QStringLiteral("countdownSeconds");
const QString kSelectionAspectRatio = QStringLiteral("selectionAspectRatio");
const QString kWindowShadowEnabled = QStringLiteral("windowShadowEnabled");
const QString kWindowShadowSize = QStringLiteral("windowShadowSize");
const QString kLastPickedColorHex = QStringLiteral("lastPickedColorHex");
const QString kOcrProvider = QStringLiteral("ocr.provider");

// Zero and negative numbers are no ratio. The finite test is needed as well, since infinity would
// pass the comparison with zero.
bool usableRatio(double value)
{
    return std::isfinite(value) && value > 0;
}

// Joins the common prefix and the suffix into the key, so "OffsetX" reads
// "magnifierLensPanelOffsetX". The number comes back as stored, without a range check; a caller
// that needs bounds applies them itself, as the magnification does.
double lensNumber(const char* suffix, double fallback)
{
    return number(QLatin1String("magnifierLensPanel") + QLatin1String(suffix), fallback);
}

// The flags read this way share one default: on, until a false is stored.
bool lensFlag(const char* suffix)
{
    return flag(QLatin1String("magnifierLensPanel") + QLatin1String(suffix), true);
}

} // namespace

namespace Defaults {

bool showMenuBar()
{
    return flag(kShowMenuBar, true);
}

void setShowMenuBar(bool value)
{
    db().setBool(kShowMenuBar, value);
}

bool showCopyToast()
{
    return flag(kShowCopyToast, true);
}

void setShowCopyToast(bool value)
{
    db().setBool(kShowCopyToast, value);
}

int countdownSeconds()
{
    // Clamped as a 64-bit number before the cast. A stored 4294967301 gives 10, where casting
    // first would wrap it to 5. A missing entry gives 3.
    return static_cast<int>(clamped(integer(kCountdownSeconds, 3), qint64(3), qint64(10)));
}

void setCountdownSeconds(int value)
{
    db().setInteger(kCountdownSeconds, clamped(qint64(value), qint64(3), qint64(10)));
}

std::optional<double> selectionAspectRatio()
{
    // Absence is tested first because this setting has no default number to fall back on: nothing
    // stored means no fixed ratio.
    if (!db().contains(kSelectionAspectRatio)) {
        return std::nullopt;
    }
    const double value = db().doubleForKey(kSelectionAspectRatio);
    // A stored number that is not a usable ratio reads as nothing, so callers can divide by the
    // result without testing it for zero.
    return usableRatio(value) ? std::optional(value) : std::nullopt;
}

// Nothing and an unusable number have the same effect: both remove the entry. Passing 0 therefore
// clears an earlier ratio instead of leaving it in place.
void setSelectionAspectRatio(std::optional<double> value)
{
    if (value && usableRatio(*value)) {
        db().setDouble(kSelectionAspectRatio, *value);
    } else {
        db().remove(kSelectionAspectRatio);
    }
}

bool hasSelectionAspectRatio()
{
    return selectionAspectRatio().has_value();
}

bool windowShadowEnabled()
{
    return flag(kWindowShadowEnabled, true);
}

void setWindowShadowEnabled(bool value)
{
    db().setBool(kWindowShadowEnabled, value);
}

double windowShadowSize()
{
    // A missing entry gives 22, a stored 100 gives 60 and a stored 2 gives 6.
    return clamped(number(kWindowShadowSize, 22), 6.0, 60.0);
}

void setWindowShadowSize(double value)
{
    db().setDouble(kWindowShadowSize, clamped(value, 6.0, 60.0));
}

std::optional<QString> lastPickedColorHex()
{
    // While the history is off, no colour is reported, whatever the entry holds.
    if (!historyCacheEnabled()) {
        return std::nullopt;
    }
    return optionalColor(kLastPickedColorHex);
}

// The text is normalised before it is stored, so "ff3b30" is kept as "#FF3B30". Nothing, or text
// that is no colour, removes the entry.
void setLastPickedColorHex(const std::optional<QString>& value)
{
    setOptionalColor(kLastPickedColorHex, value);
}

// The caller names the key, so several settings can share this mapping.
ScreenshotImageQuality screenshotQuality(const QString& key)
{
    const auto raw = text(key);
    if (!raw) {
        return ScreenshotImageQuality::original;
    }
    // Three stored words lead to the one compressed quality. Any other text, like a missing entry,
    // falls through to original.
    if (*raw == QLatin1String("compressed") || *raw == QLatin1String("balanced") || *raw == QLatin1String("compact")) {
        return ScreenshotImageQuality::compressed;
    }
    return ScreenshotImageQuality::original;
}

void setScreenshotQuality(const QString& key, ScreenshotImageQuality quality)
{
    db().setString(key, rawValue(quality));
}

double magnifierLensPanelOffsetX()
{
    return lensNumber("OffsetX", 15);
}
double magnifierLensPanelOffsetY()
{
    return lensNumber("OffsetY", 15);
}
bool magnifierLensPanelShowCopyHint()
{
    return lensFlag("ShowCopyHint");
}
bool magnifierLensPanelShowFormatHint()
{
    // The stored suffix is ShowShiftHint, unlike the method's name; changing it here would make
    // existing entries go unread.
    return lensFlag("ShowShiftHint");
}
bool magnifierLensPanelFollowSystemAppearance()
{
    return lensFlag("FollowSystemAppearance");
}
double magnifierLensPanelDarkBackgroundRed()
{
    return lensNumber("DarkBackgroundRed", 0);
}
double magnifierLensPanelDarkBackgroundGreen()
{
    return lensNumber("DarkBackgroundGreen", 0);
}
double magnifierLensPanelDarkBackgroundBlue()
{
    return lensNumber("DarkBackgroundBlue", 0);
}
double magnifierLensPanelDarkBackgroundAlpha()
{
    return lensNumber("DarkBackgroundAlpha", 0.8);
}
double magnifierLensPanelLightBackgroundRed()
{
    return lensNumber("LightBackgroundRed", 1);
}
double magnifierLensPanelLightBackgroundGreen()
{
    return lensNumber("LightBackgroundGreen", 1);
}
double magnifierLensPanelLightBackgroundBlue()
{
    return lensNumber("LightBackgroundBlue", 1);
}
double magnifierLensPanelLightBackgroundAlpha()
{
    return lensNumber("LightBackgroundAlpha", 0.8);
}

double magnifierLensPanelMagnification()
{
    const double value = lensNumber("Magnification", 4);
    // The finite test comes before the clamp, which would turn a NaN into 1 and infinity into 16;
    // both give the default 4 instead. Finite values are only bounded: 40 gives 16 and 0.5 gives
    // 1.
    return std::isfinite(value) ? clamped(value, 1.0, 16.0) : 4.0;
}

MagnifierLensPanelCoordinateMode magnifierLensPanelCoordinateMode()
{
    // A word that names no mode is treated like a missing entry and gives pixels.
    return enumValue(QStringLiteral("magnifierLensPanelCoordinateMode"), MagnifierLensPanelCoordinateMode::pixels);
}

OCRProviderKind ocrProviderKind()
{
    return enumValue(kOcrProvider, OCRProviderKind::apple);
}

void setOcrProviderKind(OCRProviderKind value)
{
    db().setString(kOcrProvider, rawValue(value));
}

} // namespace Defaults
