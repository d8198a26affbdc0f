/*
 * Reads and writes the settings of the editor tools, the beautify step and image merging. Sizes
 * and widths pass through the same limits on writing and on reading, so a number that reached the
 * database by another route is still bounded for callers. Two beautify getters also write: while
 * their current key is absent, they fill it from an older key. imageMergeTemplate() passes its
 * number on without limits.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"
#include "Utilities/FontCatalog.h"

#include <cmath>

using namespace Defaults::detail;

namespace {

// These strings are the names in the stored settings: changing one leaves the user's saved value
// unread.
const QString kLastEditorColorHex = QStringLiteral("lastEditorColorHex");
const QString kLastEditorLineWidth = QStringLiteral("lastEditorLineWidth");
const QString kLastNumberSize = QStringLiteral("lastNumberSize");
const QString kLastMarkerColorHex = QStringLiteral("lastMarkerColorHex");
const QString kLastMarkerLineWidth = QStringLiteral("lastMarkerLineWidth");
const QString kLastTextFontSize = QStringLiteral("lastTextFontSize");
const QString kTextFontName = QStringLiteral("textFontName");
const QString kLastArrowStyle = QStringLiteral("lastArrowStyle");
const QString kLastShapeFillMode = QStringLiteral("lastShapeFillMode");
const QString kLastShapeFill = QStringLiteral("lastShapeFill");
const QString kLastShapeStrokeStyle = QStringLiteral("lastShapeStrokeStyle");
const QString kMosaicStyle = QStringLiteral("mosaicStyle");
const QString kMosaicBlurRadius = QStringLiteral("mosaicBlurRadius");
const QString kRecentEmojis = QStringLiteral("recentEmojis");
const QString kLastBeautifyEnabled = QStringLiteral("lastBeautifyEnabled");
const QString kBeautifyAutoEnabled = QStringLiteral("beautifyAutoEnabled");
const QString kLastBeautifyShadowSize = QStringLiteral("lastBeautifyShadowSize");
const QString kLastBeautifyPadding = QStringLiteral("lastBeautifyPadding");
const QString kBeautifyToolbarPresetIDs = QStringLiteral("beautifyToolbarPresetIDs");
const QString kImageMergeSpacing = QStringLiteral("imageMergeSpacing");
const QString kImageMergeMargin = QStringLiteral("imageMergeMargin");
const QString kImageMergeCornerRadius = QStringLiteral("imageMergeCornerRadius");
const QString kImageMergeBackgroundColorHex = QStringLiteral("imageMergeBackgroundColorHex");
const QString kImageMergeTemplate = QStringLiteral("imageMergeTemplate");
const QString kImageMergeBackgroundIsSolid = QStringLiteral("imageMergeBackgroundIsSolid");

constexpr int kRecentEmojiLimit = 10;
constexpr int kBeautifyToolbarPresetLimit = 8;

// Image merge lengths: nothing below 0 (NaN included), at most hi.
double mergeLength(double value, double hi)
{
    // Any comparison with NaN is false, so NaN takes the 0 branch; a test for value <= 0 would let
    // it through to std::min. With hi = 80, 100 gives 80.
    return value > 0 ? std::min(value, hi) : 0.0;
}

// Beautify shadow sizes: non-finite is the default, otherwise 6..60.
double shadowSize(double value)
{
    // The finite test comes first because clamping alone would turn infinity into 60 instead of
    // the default. 2 gives 6 and 100 gives 60.
    return std::isfinite(value) ? clamped(value, 6.0, 60.0) : 24.0;
}

// Mosaic blur radii: finite values are held to 1..48, so 0.5 gives 1, while NaN and infinity give
// 12, the default the getter also uses.
double blurRadius(double value)
{
    return std::isfinite(value) ? clamped(value, 1.0, 48.0) : 12.0;
}

} // namespace

namespace Defaults {

std::optional<QString> lastEditorColorHex()
{
    return optionalColor(kLastEditorColorHex);
}

void setLastEditorColorHex(const std::optional<QString>& value)
{
    setOptionalColor(kLastEditorColorHex, value);
}

double lastEditorLineWidth()
{
    // 4 is the width when nothing is stored; the clamp is for stored numbers outside the range, so
    // 40 reads as 16.
    return clamped(number(kLastEditorLineWidth, 4), 1.0, 16.0);
}

void setLastEditorLineWidth(double value)
{
    db().setDouble(kLastEditorLineWidth, clamped(value, 1.0, 16.0));
}

double lastNumberSize()
{
    return clamped(number(kLastNumberSize, 5), 1.0, 25.0);
}

void setLastNumberSize(double value)
{
    db().setDouble(kLastNumberSize, clamped(value, 1.0, 25.0));
}

std::optional<QString> lastMarkerColorHex()
{
    return optionalColor(kLastMarkerColorHex);
}

void setLastMarkerColorHex(const std::optional<QString>& value)
{
    setOptionalColor(kLastMarkerColorHex, value);
}

double lastMarkerLineWidth()
{
    return clamped(number(kLastMarkerLineWidth, 5), 1.0, 10.0);
}

void setLastMarkerLineWidth(double value)
{
    db().setDouble(kLastMarkerLineWidth, clamped(value, 1.0, 10.0));
}

double lastTextFontSize()
{
    return clamped(number(kLastTextFontSize, 20), 10.0, 100.0);
}

void setLastTextFontSize(double value)
{
    db().setDouble(kLastTextFontSize, clamped(value, 10.0, 100.0));
}

std::optional<QString> textFontName()
{
    const auto name = text(kTextFontName);
    // A font that is not installed is hidden from callers, but its name stays stored, so the
    // choice returns once the font does.
    if (!name || name->isEmpty() || !FontCatalog::isInstalled(*name)) {
        return std::nullopt;
    }
    return name;
}

void setTextFontName(const std::optional<QString>& value)
{
    // An empty name counts as no choice and removes the key. Whether the font is installed is left
    // to the getter.
    if (!value || value->isEmpty()) {
        db().remove(kTextFontName);
    } else {
        db().setString(kTextFontName, *value);
    }
}

ArrowStyle lastArrowStyle()
{
    return enumValue(kLastArrowStyle, ArrowStyle::tapered);
}

void setLastArrowStyle(ArrowStyle value)
{
    // Saved as text, not as the enumerator's number, so reordering the enum leaves saved choices
    // intact.
    db().setString(kLastArrowStyle, rawValue(value));
}

ShapeFillMode lastShapeFillMode()
{
    // The mode's own key comes first. If it is absent or holds an unknown name, the boolean
    // lastShapeFill decides: true gives opaque, false gives none.
    if (const auto raw = text(kLastShapeFillMode)) {
        if (const auto mode = fromRawValue<ShapeFillMode>(*raw)) {
            return *mode;
        }
    }
    return db().boolForKey(kLastShapeFill) ? ShapeFillMode::opaque : ShapeFillMode::none;
}

void setLastShapeFillMode(ShapeFillMode value)
{
    db().setString(kLastShapeFillMode, rawValue(value));
    // Kept in step with the mode because the getter falls back on it. It only tells filled from
    // not filled, so a mode other than none would come back from it as opaque.
    db().setBool(kLastShapeFill, value != ShapeFillMode::none);
}

ShapeStrokeStyle lastShapeStrokeStyle()
{
    return enumValue(kLastShapeStrokeStyle, ShapeStrokeStyle::standard);
}

void setLastShapeStrokeStyle(ShapeStrokeStyle value)
{
    db().setString(kLastShapeStrokeStyle, rawValue(value));
}

MosaicStyle mosaicStyle()
{
    return enumValue(kMosaicStyle, MosaicStyle::pixelate);
}

void setMosaicStyle(MosaicStyle value)
{
    db().setString(kMosaicStyle, rawValue(value));
}

double mosaicBlurRadius()
{
    return blurRadius(number(kMosaicBlurRadius, 12));
}

void setMosaicBlurRadius(double value)
{
    db().setDouble(kMosaicBlurRadius, blurRadius(value));
}

QStringList recentEmojis()
{
    return stringList(kRecentEmojis, kRecentEmojiLimit);
}

void setRecentEmojis(const QStringList& value)
{
    setStringList(kRecentEmojis, value, kRecentEmojiLimit);
}

bool lastBeautifyEnabled()
{
    UserDefaults& d = db();
    // The old value must be copied before its key is removed. Once the new key exists this branch
    // is skipped, so the old setting cannot override a later choice.
    if (isAbsent(kLastBeautifyEnabled)) {
        d.setBool(kLastBeautifyEnabled, d.boolForKey(kBeautifyAutoEnabled));
        d.remove(kBeautifyAutoEnabled);
    }
    return d.boolForKey(kLastBeautifyEnabled);
}

void setLastBeautifyEnabled(bool value)
{
    db().setBool(kLastBeautifyEnabled, value);
    // With the new key stored, the getter no longer reaches its own removal of the old key, so it
    // is done here.
    db().remove(kBeautifyAutoEnabled);
}

double lastBeautifyShadowSize()
{
    UserDefaults& d = db();
    // The first read stores a size under the new key: an old padding of 80 becomes 60, one of 3
    // becomes 6, and a missing one gives 24. The padding key stays in place.
    if (isAbsent(kLastBeautifyShadowSize)) {
        // Only a stored number counts as the old padding.
        const auto legacy = d.object(kLastBeautifyPadding);
        const bool isNumber
            = legacy && (std::holds_alternative<double>(*legacy) || std::holds_alternative<qint64>(*legacy));
        d.setDouble(kLastBeautifyShadowSize, shadowSize(isNumber ? d.doubleForKey(kLastBeautifyPadding) : 24.0));
    }
    return shadowSize(number(kLastBeautifyShadowSize, 24.0));
}

void setLastBeautifyShadowSize(double value)
{
    db().setDouble(kLastBeautifyShadowSize, shadowSize(value));
}

QStringList beautifyToolbarPresetIDs()
{
    return stringList(kBeautifyToolbarPresetIDs, kBeautifyToolbarPresetLimit);
}

void setBeautifyToolbarPresetIDs(const QStringList& value)
{
    setStringList(kBeautifyToolbarPresetIDs, value, kBeautifyToolbarPresetLimit);
}

double imageMergeSpacing()
{
    // 12 is the default and 80 the upper limit; the margin uses 24 and 120, the corner radius 0
    // and 80.
    return mergeLength(number(kImageMergeSpacing, 12), 80);
}

void setImageMergeSpacing(double value)
{
    db().setDouble(kImageMergeSpacing, mergeLength(value, 80));
}

double imageMergeMargin()
{
    return mergeLength(number(kImageMergeMargin, 24), 120);
}

void setImageMergeMargin(double value)
{
    db().setDouble(kImageMergeMargin, mergeLength(value, 120));
}

double imageMergeCornerRadius()
{
    return mergeLength(number(kImageMergeCornerRadius, 0), 80);
}

void setImageMergeCornerRadius(double value)
{
    db().setDouble(kImageMergeCornerRadius, mergeLength(value, 80));
}

QString imageMergeBackgroundColorHex()
{
    return optionalColor(kImageMergeBackgroundColorHex).value_or(QStringLiteral("#FFFFFF"));
}

void setImageMergeBackgroundColorHex(const QString& value)
{
    // Text that does not normalise to a colour is stored as white, not refused, so it replaces the
    // previous colour.
    db().setString(kImageMergeBackgroundColorHex, normalizedHexColor(value).value_or(QStringLiteral("#FFFFFF")));
}

qint64 imageMergeTemplate()
{
    return integer(kImageMergeTemplate, 0);
}

void setImageMergeTemplate(qint64 rawValue)
{
    db().setInteger(kImageMergeTemplate, rawValue);
}

bool imageMergeBackgroundIsSolid()
{
    return flag(kImageMergeBackgroundIsSolid, false);
}

void setImageMergeBackgroundIsSolid(bool value)
{
    db().setBool(kImageMergeBackgroundIsSolid, value);
}

} // namespace Defaults
