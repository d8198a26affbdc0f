/*
 * Pins down the contract of the settings layer: what a missing key reads as, how stored values are
 * repaired on reading, what the setters write and which notifications they post. Most tests are
 * tables whose rows run against their own scoped database, so the effects of one row stay out of
 * the next. Values are placed directly in the database to test getters, and read back from it to
 * test setters. Later tests cover migrations from older keys, folders, filename counters, the
 * history panel mode, shortcuts and keys that cannot be read. Several getters migrate data as they
 * read, so the order of reads and checks matters there.
 */
#include "Utilities/Defaults.h"

#include "Platform/NotificationCenter.h"
#include "support/TestSupport.h"
#include "Utilities/DisplayCapabilities.h"
#include "Utilities/FontCatalog.h"
#include "Utilities/NotificationNames.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Every reading is compared as text so that one table can hold all kinds.
std::string show(bool v)
{
    return v ? "true" : "false";
}
std::string show(int v)
{
    return std::to_string(v);
}
std::string show(double v)
{
    // Seventeen significant digits identify a double exactly, so a value that is slightly off
    // cannot pass as equal. The price is that 0.8 prints as 0.80000000000000004, which the
    // expected texts have to spell out.
    return QString::number(v, 'g', 17).toStdString();
}
std::string show(const QString& v)
{
    return v.toStdString();
}
std::string show(const QStringList& v)
{
    return v.join(QLatin1Char('|')).toStdString();
}
template <typename T> std::string show(const std::optional<T>& v)
{
    // An empty optional becomes "nil", which keeps it apart from an empty string or list, shown as
    // "".
    return v ? show(*v) : "nil";
}
// The constraint keeps this template to enumerations; they are shown by the raw value that is also
// used for storage.
template <typename E>
requires std::is_enum_v<E> std::string show(E v)
{
    return rawValue(v).toStdString();
}
// As a non-template function it is preferred over the enum template, so this mode is shown without
// going through rawValue().
std::string show(Defaults::HistoryPanelDisplayMode v)
{
    return v == Defaults::HistoryPanelDisplayMode::notch ? "notch" : "dialog";
}

using Reader = std::function<std::string()>;
// Wraps the expression in a lambda so that it is evaluated when the row runs. Evaluated while the
// table is being built, it would read before the test has set up its scoped database.
#define READ(expr) [] { return show(expr); }

// NaN fails every ordered comparison, so clamping alone cannot be relied on to bring it into
// range. The tables therefore expect a fixed fallback for it, such as 4 for the magnification.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One getter with the text it has to produce while its key is absent; the name serves for failure
// messages and for the exceptions in the test loop.
struct DefaultCase {
    const char* name;
    Reader read;
    std::string expected;
};

// Expected texts follow show(): "nil" is an empty optional and "" an empty list. A new setting
// needs a row here to have both its default and its lack of side effects checked.
const DefaultCase kFreshDefaults[] = {
    { "showMenuBar", READ(Defaults::showMenuBar()), "true" },
    { "showCopyToast", READ(Defaults::showCopyToast()), "true" },
    { "countdownSeconds", READ(Defaults::countdownSeconds()), "3" },
    { "selectionAspectRatio", READ(Defaults::selectionAspectRatio()), "nil" },
    { "hasSelectionAspectRatio", READ(Defaults::hasSelectionAspectRatio()), "false" },
    { "windowShadowEnabled", READ(Defaults::windowShadowEnabled()), "true" },
    { "windowShadowSize", READ(Defaults::windowShadowSize()), "22" },
    { "lastPickedColorHex", READ(Defaults::lastPickedColorHex()), "nil" },
    { "clipboardQuality", READ(Defaults::screenshotQuality(Defaults::screenshotClipboardQualityKey)), "original" },
    { "saveQuality", READ(Defaults::screenshotQuality(Defaults::screenshotSaveQualityKey)), "original" },
    { "uploadQuality", READ(Defaults::screenshotQuality(Defaults::screenshotUploadQualityKey)), "original" },
    { "lensOffsetX", READ(Defaults::magnifierLensPanelOffsetX()), "15" },
    { "lensOffsetY", READ(Defaults::magnifierLensPanelOffsetY()), "15" },
    { "lensCopyHint", READ(Defaults::magnifierLensPanelShowCopyHint()), "true" },
    { "lensFormatHint", READ(Defaults::magnifierLensPanelShowFormatHint()), "true" },
    { "lensFollowAppearance", READ(Defaults::magnifierLensPanelFollowSystemAppearance()), "true" },
    { "lensDarkRed", READ(Defaults::magnifierLensPanelDarkBackgroundRed()), "0" },
    { "lensDarkGreen", READ(Defaults::magnifierLensPanelDarkBackgroundGreen()), "0" },
    { "lensDarkBlue", READ(Defaults::magnifierLensPanelDarkBackgroundBlue()), "0" },
    { "lensDarkAlpha", READ(Defaults::magnifierLensPanelDarkBackgroundAlpha()), "0.80000000000000004" },
    { "lensLightRed", READ(Defaults::magnifierLensPanelLightBackgroundRed()), "1" },
    { "lensLightGreen", READ(Defaults::magnifierLensPanelLightBackgroundGreen()), "1" },
    { "lensLightBlue", READ(Defaults::magnifierLensPanelLightBackgroundBlue()), "1" },
    { "lensLightAlpha", READ(Defaults::magnifierLensPanelLightBackgroundAlpha()), "0.80000000000000004" },
    { "lensMagnification", READ(Defaults::magnifierLensPanelMagnification()), "4" },
    { "lensCoordinateMode", READ(Defaults::magnifierLensPanelCoordinateMode()), "pixels" },
    { "lastEditorColorHex", READ(Defaults::lastEditorColorHex()), "nil" },
    { "lastEditorLineWidth", READ(Defaults::lastEditorLineWidth()), "4" },
    { "lastNumberSize", READ(Defaults::lastNumberSize()), "5" },
    { "lastMarkerColorHex", READ(Defaults::lastMarkerColorHex()), "nil" },
    { "lastMarkerLineWidth", READ(Defaults::lastMarkerLineWidth()), "5" },
    { "lastTextFontSize", READ(Defaults::lastTextFontSize()), "20" },
    { "lastArrowStyle", READ(Defaults::lastArrowStyle()), "tapered" },
    { "lastShapeFillMode", READ(Defaults::lastShapeFillMode()), "none" },
    { "lastShapeStrokeStyle", READ(Defaults::lastShapeStrokeStyle()), "standard" },
    { "mosaicStyle", READ(Defaults::mosaicStyle()), "pixelate" },
    { "mosaicBlurRadius", READ(Defaults::mosaicBlurRadius()), "12" },
    { "recentEmojis", READ(Defaults::recentEmojis()), "" },
    { "lastBeautifyEnabled", READ(Defaults::lastBeautifyEnabled()), "false" },
    { "lastBeautifyShadowSize", READ(Defaults::lastBeautifyShadowSize()), "24" },
    { "beautifyToolbarPresetIDs", READ(Defaults::beautifyToolbarPresetIDs()), "" },
    { "imageMergeSpacing", READ(Defaults::imageMergeSpacing()), "12" },
    { "imageMergeMargin", READ(Defaults::imageMergeMargin()), "24" },
    { "imageMergeCornerRadius", READ(Defaults::imageMergeCornerRadius()), "0" },
    { "imageMergeBackgroundColorHex", READ(Defaults::imageMergeBackgroundColorHex()), "#FFFFFF" },
    { "historyCacheEnabled", READ(Defaults::historyCacheEnabled()), "true" },
    { "historyCacheLimit", READ(Defaults::historyCacheLimit()), "10" },
    { "clipboardTextCacheEnabled", READ(Defaults::clipboardTextCacheEnabled()), "false" },
    { "clipboardTextHistoryLimit", READ(Defaults::clipboardTextHistoryLimit()), "100" },
    { "historyNotchTriggerMode", READ(Defaults::historyNotchTriggerMode()), "hover" },
    { "recordingSystemAudioEnabled", READ(Defaults::recordingSystemAudioEnabled()), "false" },
    { "recordingMicrophoneEnabled", READ(Defaults::recordingMicrophoneEnabled()), "false" },
    { "recordingSavePreference", READ(Defaults::recordingSavePreference()), "manual" },
    { "recordingSaveFormat", READ(Defaults::recordingSaveFormat()), "mp4" },
    { "askSaveLocation", READ(Defaults::askSaveLocation()), "true" },
    { "autoRevealSavedFiles", READ(Defaults::autoRevealSavedFiles()), "true" },
    { "imageFilenameTemplate", READ(Defaults::imageFilenameTemplate()), "vistel-{date}-{time}" },
    { "recordingFilenameTemplate", READ(Defaults::recordingFilenameTemplate()), "vistel-rec-{date}-{time}" },
    { "hasCustomScreenshotHotkey", READ(Defaults::hasCustomScreenshotHotkey()), "false" },
    { "hasCustomClipboardHotkey", READ(Defaults::hasCustomClipboardHotkey()), "false" },
    { "hasCustomFileSaveHotkey", READ(Defaults::hasCustomFileSaveHotkey()), "false" },
    { "ocrProviderKind", READ(Defaults::ocrProviderKind()), "apple" },
};

TEST(Defaults, AFreshDatabaseReadsEveryDefault)
{
    for (const DefaultCase& c : kFreshDefaults) {
        // A new scope for each row keeps a key stored by a migrating getter from being blamed on a
        // later row.
        TestSupport::ScopedDefaults defaults;
        // The read has to come before the key list is taken, since the check below looks for what
        // this read left behind.
        EXPECT_EQ(c.read(), c.expected) << c.name;
        // A read never writes a default back (the two migrations store what they found).
        const QStringList keys = defaults.db().keys();
        // These three getters run a migration and may store something even in a fresh database;
        // the shadow size, for one, stores 24 when there is no legacy padding. The std::string
        // wrapper makes the comparison look at characters, where two const char pointers would be
        // compared by address.
        if (std::string(c.name) != "lastBeautifyEnabled" && std::string(c.name) != "lastBeautifyShadowSize"
            && std::string(c.name) != "hasCustomClipboardHotkey") {
            EXPECT_TRUE(keys.isEmpty()) << c.name << " wrote " << keys.join(u',').toStdString();
        }
    }
}

// A value put in the database under its raw key, and the text the getter makes of it. The key is
// spelled out because it can differ from the getter's name, as "ocr.provider" does for
// ocrProviderKind().
struct StoredCase {
    const char* key;
    UserDefaults::Value stored;
    Reader read;
    std::string expected;
};

// Decodes the literal as UTF-8, so emoji and combining accents survive, and gives the table a
// QString rather than a bare pointer.
const QString s(const char* text)
{
    return QString::fromUtf8(text);
}

const StoredCase kStoredValues[] = {
    // Rounded limits.
    { "historyCacheLimit", qint64(7), READ(Defaults::historyCacheLimit()), "10" },
    { "historyCacheLimit", qint64(14), READ(Defaults::historyCacheLimit()), "10" },
    { "historyCacheLimit", qint64(15), READ(Defaults::historyCacheLimit()), "20" },
    { "historyCacheLimit", qint64(154), READ(Defaults::historyCacheLimit()), "150" },
    { "historyCacheLimit", qint64(155), READ(Defaults::historyCacheLimit()), "160" },
    { "historyCacheLimit", qint64(195), READ(Defaults::historyCacheLimit()), "200" },
    { "historyCacheLimit", qint64(1000), READ(Defaults::historyCacheLimit()), "200" },
    { "historyCacheLimit", std::numeric_limits<qint64>::max(), READ(Defaults::historyCacheLimit()), "200" },
    { "historyCacheLimit", std::numeric_limits<qint64>::min(), READ(Defaults::historyCacheLimit()), "10" },
    { "historyCacheLimit", s("abc"), READ(Defaults::historyCacheLimit()), "10" },
    { "clipboardTextHistoryLimit", qint64(10), READ(Defaults::clipboardTextHistoryLimit()), "50" },
    { "clipboardTextHistoryLimit", qint64(74), READ(Defaults::clipboardTextHistoryLimit()), "50" },
    { "clipboardTextHistoryLimit", qint64(75), READ(Defaults::clipboardTextHistoryLimit()), "100" },
    { "clipboardTextHistoryLimit", qint64(260), READ(Defaults::clipboardTextHistoryLimit()), "250" },
    { "clipboardTextHistoryLimit", qint64(275), READ(Defaults::clipboardTextHistoryLimit()), "300" },
    { "clipboardTextHistoryLimit", qint64(9999), READ(Defaults::clipboardTextHistoryLimit()), "500" },
    // Clamps.
    { "countdownSeconds", qint64(1), READ(Defaults::countdownSeconds()), "3" },
    { "countdownSeconds", qint64(42), READ(Defaults::countdownSeconds()), "10" },
    { "countdownSeconds", 7.9, READ(Defaults::countdownSeconds()), "7" },
    { "windowShadowSize", 100.0, READ(Defaults::windowShadowSize()), "60" },
    { "windowShadowSize", 1.0, READ(Defaults::windowShadowSize()), "6" },
    { "lastEditorLineWidth", 0.5, READ(Defaults::lastEditorLineWidth()), "1" },
    { "lastNumberSize", 30.0, READ(Defaults::lastNumberSize()), "25" },
    { "lastMarkerLineWidth", 11.0, READ(Defaults::lastMarkerLineWidth()), "10" },
    { "lastTextFontSize", 5.0, READ(Defaults::lastTextFontSize()), "10" },
    { "magnifierLensPanelMagnification", 40.0, READ(Defaults::magnifierLensPanelMagnification()), "16" },
    { "magnifierLensPanelMagnification", 0.5, READ(Defaults::magnifierLensPanelMagnification()), "1" },
    { "magnifierLensPanelMagnification", kNaN, READ(Defaults::magnifierLensPanelMagnification()), "4" },
    { "magnifierLensPanelOffsetX", -300.0, READ(Defaults::magnifierLensPanelOffsetX()), "-300" },
    { "mosaicBlurRadius", kInf, READ(Defaults::mosaicBlurRadius()), "12" },
    { "mosaicBlurRadius", 0.0, READ(Defaults::mosaicBlurRadius()), "1" },
    { "mosaicBlurRadius", 60.0, READ(Defaults::mosaicBlurRadius()), "48" },
    { "lastBeautifyShadowSize", kNaN, READ(Defaults::lastBeautifyShadowSize()), "24" },
    { "lastBeautifyShadowSize", 70.0, READ(Defaults::lastBeautifyShadowSize()), "60" },
    { "imageMergeSpacing", -5.0, READ(Defaults::imageMergeSpacing()), "0" },
    { "imageMergeSpacing", kNaN, READ(Defaults::imageMergeSpacing()), "0" },
    { "imageMergeSpacing", 90.0, READ(Defaults::imageMergeSpacing()), "80" },
    { "imageMergeMargin", 500.0, READ(Defaults::imageMergeMargin()), "120" },
    { "imageMergeCornerRadius", 81.0, READ(Defaults::imageMergeCornerRadius()), "80" },
    // Aspect ratio: only a finite ratio above zero counts.
    { "selectionAspectRatio", 1.5, READ(Defaults::selectionAspectRatio()), "1.5" },
    { "selectionAspectRatio", 0.0, READ(Defaults::hasSelectionAspectRatio()), "false" },
    { "selectionAspectRatio", -2.0, READ(Defaults::selectionAspectRatio()), "nil" },
    { "selectionAspectRatio", kInf, READ(Defaults::selectionAspectRatio()), "nil" },
    // Colours.
    { "lastEditorColorHex", s("  #a1b2c3\n"), READ(Defaults::lastEditorColorHex()), "#A1B2C3" },
    { "lastEditorColorHex", s("ff8800"), READ(Defaults::lastEditorColorHex()), "#FF8800" },
    { "lastEditorColorHex", s("#a1b2c"), READ(Defaults::lastEditorColorHex()), "nil" },
    { "lastEditorColorHex", s("red"), READ(Defaults::lastEditorColorHex()), "nil" },
    { "lastEditorColorHex", s("##FF8800"), READ(Defaults::lastEditorColorHex()), "nil" },
    { "lastMarkerColorHex", s("#F80"), READ(Defaults::lastMarkerColorHex()), "nil" },
    { "lastMarkerColorHex", s("#00ff00"), READ(Defaults::lastMarkerColorHex()), "#00FF00" },
    { "lastPickedColorHex", s("#123abc"), READ(Defaults::lastPickedColorHex()), "#123ABC" },
    { "imageMergeBackgroundColorHex", s("blue"), READ(Defaults::imageMergeBackgroundColorHex()), "#FFFFFF" },
    { "imageMergeBackgroundColorHex", s("#0a0b0c"), READ(Defaults::imageMergeBackgroundColorHex()), "#0A0B0C" },
    // Enumerations: exact raw values only.
    { "historyNotchTriggerMode", s("click"), READ(Defaults::historyNotchTriggerMode()), "click" },
    { "historyNotchTriggerMode", s("Click"), READ(Defaults::historyNotchTriggerMode()), "hover" },
    { "magnifierLensPanelCoordinateMode", s("points"), READ(Defaults::magnifierLensPanelCoordinateMode()), "points" },
    { "magnifierLensPanelCoordinateMode", s("Points"), READ(Defaults::magnifierLensPanelCoordinateMode()), "pixels" },
    { "recordingSavePreference", s("gif"), READ(Defaults::recordingSavePreference()), "gif" },
    { "recordingSavePreference", s("webm"), READ(Defaults::recordingSavePreference()), "manual" },
    { "recordingSaveFormat", s("gif"), READ(Defaults::recordingSaveFormat()), "gif" },
    { "recordingSaveFormat", s("GIF"), READ(Defaults::recordingSaveFormat()), "mp4" },
    { "mosaicStyle", s("blur"), READ(Defaults::mosaicStyle()), "blur" },
    { "mosaicStyle", s("Blur"), READ(Defaults::mosaicStyle()), "pixelate" },
    { "lastArrowStyle", s("dotTail"), READ(Defaults::lastArrowStyle()), "dotTail" },
    { "lastArrowStyle", s("curved"), READ(Defaults::lastArrowStyle()), "tapered" },
    { "lastShapeStrokeStyle", s("handDrawn"), READ(Defaults::lastShapeStrokeStyle()), "handDrawn" },
    { "lastShapeStrokeStyle", qint64(2), READ(Defaults::lastShapeStrokeStyle()), "standard" },
    { "ocr.provider", s("ollama"), READ(Defaults::ocrProviderKind()), "ollama" },
    { "ocr.provider", s("tesseract"), READ(Defaults::ocrProviderKind()), "apple" },
    { "screenshotSaveQuality", s("compressed"), READ(Defaults::screenshotQuality(Defaults::screenshotSaveQualityKey)),
        "compressed" },
    { "screenshotSaveQuality", s("balanced"), READ(Defaults::screenshotQuality(Defaults::screenshotSaveQualityKey)),
        "compressed" },
    { "screenshotUploadQuality", s("compact"), READ(Defaults::screenshotQuality(Defaults::screenshotUploadQualityKey)),
        "compressed" },
    { "screenshotClipboardQuality", s("lossless"),
        READ(Defaults::screenshotQuality(Defaults::screenshotClipboardQualityKey)), "original" },
    // Flags keep what is stored, also against their default.
    { "historyCacheEnabled", false, READ(Defaults::historyCacheEnabled()), "false" },
    { "showMenuBar", false, READ(Defaults::showMenuBar()), "false" },
    { "clipboardTextCacheEnabled", true, READ(Defaults::clipboardTextCacheEnabled()), "true" },
    { "askSaveLocation", qint64(0), READ(Defaults::askSaveLocation()), "false" },
    // Templates.
    { "imageFilenameTemplate", s("  "), READ(Defaults::imageFilenameTemplate()), "vistel-{date}-{time}" },
    { "imageFilenameTemplate", s(" shot-{counter} \n"), READ(Defaults::imageFilenameTemplate()), "shot-{counter}" },
    { "recordingFilenameTemplate", s("\t"), READ(Defaults::recordingFilenameTemplate()), "vistel-rec-{date}-{time}" },
    // Lists.
    { "recentEmojis", QStringList { s(" 😀"), s("😀"), s(""), s("🎉") }, READ(Defaults::recentEmojis()), "😀|🎉" },
    { "recentEmojis", s("😀"), READ(Defaults::recentEmojis()), "" },
    { "beautifyToolbarPresetIDs", QStringList { s("e\u0301"), s("\u00e9"), s(" b ") },
        READ(Defaults::beautifyToolbarPresetIDs()), "e\u0301|b" },
};

TEST(Defaults, StoredValuesReadThroughTheKeysRules)
{
    for (const StoredCase& c : kStoredValues) {
        TestSupport::ScopedDefaults defaults;
        // Storing through the database bypasses the setters' normalisation, so the getter alone
        // has to cope with wrong kinds and values out of range.
        defaults.db().set(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(c.read(), c.expected) << c.key << " (expected " << c.expected << ")";
    }
}

TEST(Defaults, LastPickedColorIsHiddenWhileTheHistoryIsOff)
{
    TestSupport::ScopedDefaults defaults;
    defaults.db().setString(QStringLiteral("lastPickedColorHex"), QStringLiteral("#112233"));
    // The flag is written directly because setHistoryCacheEnabled(false) would delete the colour,
    // and then nothing would be left to show that the getter merely hides it.
    defaults.db().setBool(QStringLiteral("historyCacheEnabled"), false);
    EXPECT_FALSE(Defaults::lastPickedColorHex().has_value());
    // The colour is still stored, so the empty result comes from the history flag and not from a
    // missing key.
    EXPECT_TRUE(defaults.db().contains(QStringLiteral("lastPickedColorHex")));
}

// A setter call and what the database has to hold under the raw key afterwards.
struct WriteCase {
    const char* name;
    // Deferred like the readers, so that the call reaches the scoped database of its own row.
    std::function<void()> write;
    const char* key;
    std::optional<UserDefaults::Value> expected; // nothing: the key is removed
};

// Setters apply the same rounding and clamping as the getters: 33 is stored as 30, 5 as 10 and a
// text limit of 275 as 300. Invalid input ends in one of two ways. An optional setting, such as
// the editor colour or the aspect ratio, loses its key; a setting that always has a value stores
// its default, as the merge background does with #FFFFFF and the blur radius with 12 for NaN. An
// emoji list without entries removes its key as well.
const WriteCase kWrites[] = {
    { "limit 33", [] { Defaults::setHistoryCacheLimit(33); }, "historyCacheLimit", qint64(30) },
    { "limit 5", [] { Defaults::setHistoryCacheLimit(5); }, "historyCacheLimit", qint64(10) },
    { "text limit 275", [] { Defaults::setClipboardTextHistoryLimit(275); }, "clipboardTextHistoryLimit", qint64(300) },
    { "countdown 0", [] { Defaults::setCountdownSeconds(0); }, "countdownSeconds", qint64(3) },
    { "shadow 100", [] { Defaults::setWindowShadowSize(100); }, "windowShadowSize", 60.0 },
    { "line width 20", [] { Defaults::setLastEditorLineWidth(20); }, "lastEditorLineWidth", 16.0 },
    { "blur NaN", [] { Defaults::setMosaicBlurRadius(kNaN); }, "mosaicBlurRadius", 12.0 },
    { "beautify shadow inf", [] { Defaults::setLastBeautifyShadowSize(kInf); }, "lastBeautifyShadowSize", 24.0 },
    { "merge margin", [] { Defaults::setImageMergeMargin(-1); }, "imageMergeMargin", 0.0 },
    { "colour", [] { Defaults::setLastEditorColorHex(QStringLiteral(" #abcdef")); }, "lastEditorColorHex",
        QStringLiteral("#ABCDEF") },
    { "colour red", [] { Defaults::setLastEditorColorHex(QStringLiteral("red")); }, "lastEditorColorHex",
        std::nullopt },
    { "colour nil", [] { Defaults::setLastMarkerColorHex(std::nullopt); }, "lastMarkerColorHex", std::nullopt },
    { "merge colour invalid", [] { Defaults::setImageMergeBackgroundColorHex(QStringLiteral("#12")); },
        "imageMergeBackgroundColorHex", QStringLiteral("#FFFFFF") },
    { "ratio 0", [] { Defaults::setSelectionAspectRatio(0.0); }, "selectionAspectRatio", std::nullopt },
    { "ratio NaN", [] { Defaults::setSelectionAspectRatio(kNaN); }, "selectionAspectRatio", std::nullopt },
    { "ratio 16:9", [] { Defaults::setSelectionAspectRatio(16.0 / 9.0); }, "selectionAspectRatio", 16.0 / 9.0 },
    { "emojis",
        [] {
            // Trimming comes before the duplicate check, so " 😀" and "😀" collapse into one entry;
            // with the empty string dropped, two of the four remain.
            Defaults::setRecentEmojis({ QStringLiteral(" 😀"), QStringLiteral("😀"), QString(), QStringLiteral("🎉") });
        },
        "recentEmojis", QStringList { QStringLiteral("😀"), QStringLiteral("🎉") } },
    { "emojis empty", [] { Defaults::setRecentEmojis({}); }, "recentEmojis", std::nullopt },
    { "presets nine",
        [] {
            // Nine distinct presets go in and the first eight are kept, so "i" is the one that
            // falls off the end.
            Defaults::setBeautifyToolbarPresetIDs(
                { u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs, u"h"_qs, u"i"_qs });
        },
        "beautifyToolbarPresetIDs",
        QStringList { u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs, u"h"_qs } },
    { "template blank", [] { Defaults::setImageFilenameTemplate(QStringLiteral("  ")); }, "imageFilenameTemplate",
        QStringLiteral("vistel-{date}-{time}") },
    { "template trimmed", [] { Defaults::setRecordingFilenameTemplate(QStringLiteral(" rec ")); },
        "recordingFilenameTemplate", QStringLiteral("rec") },
    { "enum", [] { Defaults::setRecordingSavePreference(RecordingSavePreference::gif); }, "recordingSavePreference",
        QStringLiteral("gif") },
    { "ocr", [] { Defaults::setOcrProviderKind(OCRProviderKind::openAICompatible); }, "ocr.provider",
        QStringLiteral("openAICompatible") },
    { "quality",
        [] { Defaults::setScreenshotQuality(Defaults::screenshotSaveQualityKey, ScreenshotImageQuality::compressed); },
        "screenshotSaveQuality", QStringLiteral("compressed") },
};

TEST(Defaults, SettersStoreTheNormalisedValue)
{
    for (const WriteCase& c : kWrites) {
        TestSupport::ScopedDefaults defaults;
        // The key must exist beforehand: a row that expects removal would otherwise pass with a
        // setter that does nothing. The text also shows that a setter replaces a value of another
        // kind.
        defaults.db().setString(QString::fromLatin1(c.key), QStringLiteral("previous"));
        c.write();
        // Comparing the stored object checks its kind along with its value, so a limit kept as the
        // double 30.0 would not match qint64(30).
        EXPECT_EQ(defaults.db().object(QString::fromLatin1(c.key)), c.expected) << c.name;
    }
}

TEST(Defaults, TwelveEmojisKeepTheFirstTen)
{
    TestSupport::ScopedDefaults defaults;
    QStringList emojis;
    // Twelve consecutive code points from U+1F600 give distinct emojis, so the list is shortened
    // by the limit of ten and not by the removal of duplicates. They lie above U+FFFF, hence
    // fromUcs4(), which encodes each as a surrogate pair.
    for (char32_t c = U'😀'; c < U'😀' + 12; ++c) {
        emojis.append(QString::fromUcs4(&c, 1));
    }
    Defaults::setRecentEmojis(emojis);
    // The expected value is the head of the input, so both the length and the order are checked.
    EXPECT_EQ(Defaults::recentEmojis(), emojis.mid(0, 10));
}

TEST(Defaults, ShapeFillModeFallsBackToTheLegacyFlagAndWritesIt)
{
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    // While the mode key is absent, the old boolean decides, and true stands for opaque.
    db.setBool(QStringLiteral("lastShapeFill"), true);
    EXPECT_EQ(Defaults::lastShapeFillMode(), ShapeFillMode::opaque);
    // An unknown mode is treated like an absent one: the read goes on to the legacy flag instead
    // of ending at none.
    db.setString(QStringLiteral("lastShapeFillMode"), QStringLiteral("bogus"));
    EXPECT_EQ(Defaults::lastShapeFillMode(), ShapeFillMode::opaque);

    // The boolean cannot express translucent, so the setter stores true for it. The mode key holds
    // the exact value and takes precedence over the flag.
    Defaults::setLastShapeFillMode(ShapeFillMode::translucent);
    EXPECT_EQ(db.stringForKey(QStringLiteral("lastShapeFillMode")), QStringLiteral("translucent"));
    EXPECT_TRUE(db.boolForKey(QStringLiteral("lastShapeFill")));
    Defaults::setLastShapeFillMode(ShapeFillMode::none);
    EXPECT_EQ(db.stringForKey(QStringLiteral("lastShapeFillMode")), QStringLiteral("none"));
    // Looking at the object tells a stored false from an absent key, which boolForKey() may not
    // distinguish.
    EXPECT_EQ(db.object(QStringLiteral("lastShapeFill")), UserDefaults::Value(false));
    EXPECT_EQ(Defaults::lastShapeFillMode(), ShapeFillMode::none);
}

TEST(Defaults, BeautifyFlagMigratesOnceFromTheLegacyKey)
{
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    db.setBool(QStringLiteral("beautifyAutoEnabled"), true);
    // This read performs the migration; the checks after it depend on it having run.
    EXPECT_TRUE(Defaults::lastBeautifyEnabled());
    EXPECT_FALSE(db.contains(QStringLiteral("beautifyAutoEnabled")));
    // The value now sits under the new key, so later reads no longer need the legacy one.
    EXPECT_EQ(db.object(QStringLiteral("lastBeautifyEnabled")), UserDefaults::Value(true));

    // A legacy key that reappears does not override the stored flag, and the setter removes it.
    db.setBool(QStringLiteral("beautifyAutoEnabled"), false);
    EXPECT_TRUE(Defaults::lastBeautifyEnabled());
    // Passing false makes the outcome independent of the legacy value, which is also false: the
    // setter has to replace the stored true and drop the old key in one call.
    Defaults::setLastBeautifyEnabled(false);
    EXPECT_FALSE(db.contains(QStringLiteral("beautifyAutoEnabled")));
    EXPECT_FALSE(Defaults::lastBeautifyEnabled());
}

TEST(Defaults, BeautifyShadowSizeMigratesFromTheLegacyPadding)
{
    // A legacy padding, possibly absent, and the shadow size that has to come out of its
    // migration.
    struct Case {
        std::optional<UserDefaults::Value> padding;
        double expected;
    };
    // A numeric padding is carried over and clamped to 6 to 60, so 80 becomes 60, 2 becomes 6 and
    // 30 stays. NaN, text and an absent key give the default of 24; the text "40" is not parsed as
    // a number.
    const Case cases[] = {
        { qint64(80), 60 },
        { 2.0, 6 },
        { 30.0, 30 },
        { kNaN, 24 },
        { QStringLiteral("40"), 24 },
        { std::nullopt, 24 },
    };
    for (const Case& c : cases) {
        TestSupport::ScopedDefaults defaults;
        auto& db = defaults.db();
        if (c.padding) {
            db.set(QStringLiteral("lastBeautifyPadding"), *c.padding);
        }
        // The getter has to run first, because it writes the key that the next check looks up.
        EXPECT_EQ(Defaults::lastBeautifyShadowSize(), c.expected);
        EXPECT_EQ(db.doubleForKey(QStringLiteral("lastBeautifyShadowSize")), c.expected);
        // Unlike the beautify flag's migration, this one leaves its legacy key in place: the
        // padding is present afterwards exactly when the row had stored one.
        EXPECT_EQ(db.contains(QStringLiteral("lastBeautifyPadding")), c.padding.has_value());
    }
}

// Counts the posts of one notification from its construction on.
class ObservedNotifications {
public:
    // The callback captures this, so the object has to stay where it was constructed while it is
    // listening.
    explicit ObservedNotifications(QLatin1String name)
        : token_(NotificationCenter::defaultCenter().addObserver(QString(name), [this] { ++count; }))
    {
    }
    // Declared before token_, so it is already zero when the observer is registered and is still
    // alive while the token is being destroyed.
    int count = 0;

private:
    std::unique_ptr<NotificationCenter::ObserverToken> token_;
};

// A preparation, a write and the number of posts that the write alone has to cause.
struct NotificationCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> write;
    QLatin1String notification;
    int expectedPosts;
};

// The limits post on every write, even when 33 rounds to the 30 already stored. The switches and
// the recording folder post only when the value as read changes: turning on a history that is on
// by default counts as no change, and neither does the default folder with a trailing slash, since
// both paths standardise to the same one. The screenshot folder row listens for the recording
// folder's notification to show that the two are kept apart.
const NotificationCase kNotifications[] = {
    { "limit on every write", [] { Defaults::setHistoryCacheLimit(30); }, [] { Defaults::setHistoryCacheLimit(33); },
        NotificationNames::historyCacheLimitDidChange, 1 },
    { "text limit on every write", [] {}, [] { Defaults::setClipboardTextHistoryLimit(100); },
        NotificationNames::clipboardTextHistoryLimitDidChange, 1 },
    { "history off", [] {}, [] { Defaults::setHistoryCacheEnabled(false); },
        NotificationNames::historyCacheEnabledDidChange, 1 },
    { "history unchanged", [] {}, [] { Defaults::setHistoryCacheEnabled(true); },
        NotificationNames::historyCacheEnabledDidChange, 0 },
    { "clipboard texts on", [] {}, [] { Defaults::setClipboardTextCacheEnabled(true); },
        NotificationNames::clipboardTextCacheEnabledDidChange, 1 },
    { "clipboard texts unchanged", [] {}, [] { Defaults::setClipboardTextCacheEnabled(false); },
        NotificationNames::clipboardTextCacheEnabledDidChange, 0 },
    { "recording folder changed", [] {}, [] { Defaults::setRecordingSaveDirectory(QStringLiteral("/tmp/rec")); },
        NotificationNames::recordingSaveDirectoryDidChange, 1 },
    { "recording folder as it reads", [] {},
        [] { Defaults::setRecordingSaveDirectory(Defaults::defaultRecordingSaveDirectory() + QLatin1Char('/')); },
        NotificationNames::recordingSaveDirectoryDidChange, 0 },
    { "screenshot folder", [] {}, [] { Defaults::setScreenshotSaveDirectory(QStringLiteral("/tmp/shots")); },
        NotificationNames::recordingSaveDirectoryDidChange, 0 },
    { "shortcut reset posts nothing", [] {}, [] { Defaults::resetShortcutHotkeysToDefaults(); },
        NotificationNames::hotkeyDidChange, 0 },
};

TEST(Defaults, SettersPostTheirChangeNotifications)
{
    for (const NotificationCase& c : kNotifications) {
        TestSupport::ScopedDefaults defaults;
        // The preparation runs before the observer exists. In the other order the first row would
        // count two posts, because its preparation writes a limit as well.
        c.prepare();
        ObservedNotifications observed(c.notification);
        c.write();
        EXPECT_EQ(observed.count, c.expectedPosts) << c.name;
    }
}

TEST(Defaults, TurningTheHistoryOffForgetsThePickedColour)
{
    TestSupport::ScopedDefaults defaults;
    Defaults::setLastPickedColorHex(QStringLiteral("#abcdef"));
    // Turning on a history that is already on must leave the colour alone, so deletion is tied to
    // switching off.
    Defaults::setHistoryCacheEnabled(true);
    EXPECT_EQ(Defaults::lastPickedColorHex(), QStringLiteral("#ABCDEF"));
    Defaults::setHistoryCacheEnabled(false);
    // The key itself has to be gone. An empty getter result would prove nothing here, since the
    // getter hides the colour anyway while the history is off.
    EXPECT_FALSE(defaults.db().contains(QStringLiteral("lastPickedColorHex")));
    // With the history on again nothing is hidden, so an empty result confirms that the colour was
    // really forgotten.
    Defaults::setHistoryCacheEnabled(true);
    EXPECT_FALSE(Defaults::lastPickedColorHex().has_value());
}

TEST(Defaults, FoldersAreStandardisedWithTheDocumentsFolderAsDefault)
{
    TestSupport::ScopedDefaults defaults;
    // The expected defaults are built from the same standard location, so the test does not depend
    // on the user's folder names. An empty location would turn them into paths at the root, hence
    // the assertion.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    documents = QDir::cleanPath(documents);
    const QString home = QDir::homePath();
    // One stored text for both folder keys, with the screenshot folder it has to give; the
    // recording folder is derived from it in the loop.
    struct Case {
        std::optional<QString> stored;
        QString screenshots;
    };
    // Blank text counts as absent. Otherwise the path is trimmed, a leading ~ becomes the home
    // folder, dots and trailing slashes are resolved, and a relative path is taken from the
    // current directory. For example " /srv/a/../b/./c/ \n" loses its blanks, a/.. cancels out and
    // ./ disappears, which leaves /srv/b/c.
    const Case cases[] = {
        { std::nullopt, documents + u"/screenshots"_qs },
        { u"  "_qs, documents + u"/screenshots"_qs },
        { u"~/Pictures/shots/"_qs, home + u"/Pictures/shots"_qs },
        { u"~"_qs, home },
        { u" /srv/a/../b/./c/ \n"_qs, u"/srv/b/c"_qs },
        { u"relative/dir"_qs, QDir::current().absoluteFilePath(u"relative/dir"_qs) },
    };
    for (const Case& c : cases) {
        // The rows share one database, so both keys are cleared first; an absent row would
        // otherwise read the path of the row before it.
        defaults.db().remove(u"screenshotSaveDirectory"_qs);
        defaults.db().remove(u"recordingSaveDirectory"_qs);
        if (c.stored) {
            defaults.db().setString(u"screenshotSaveDirectory"_qs, *c.stored);
            defaults.db().setString(u"recordingSaveDirectory"_qs, *c.stored);
        }
        EXPECT_EQ(Defaults::screenshotSaveDirectory(), c.screenshots) << c.stored.value_or(u"absent"_qs).toStdString();
        // Both folders follow the same path rules and differ only in their default, so the
        // expected values part ways just for absent or blank text.
        const QString recordings
            = c.stored && !c.stored->trimmed().isEmpty() ? c.screenshots : documents + u"/record"_qs;
        EXPECT_EQ(Defaults::recordingSaveDirectory(), recordings);
    }
    EXPECT_EQ(Defaults::defaultRecordingSaveDirectory(), documents + u"/record"_qs);

    Defaults::setScreenshotSaveDirectory(u"~/Desktop/"_qs);
    // The setter stores the expanded path, so neither the tilde nor the trailing slash reaches the
    // database.
    EXPECT_EQ(defaults.db().stringForKey(u"screenshotSaveDirectory"_qs), home + u"/Desktop"_qs);
    // Reading creates nothing.
    EXPECT_FALSE(QFileInfo::exists(home + u"/Desktop/never-created"_qs));
}

TEST(Defaults, DailyAndRunningCountersAdvanceOnlyWhenConsumed)
{
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    // A fixed day is passed in, so the result does not depend on the clock.
    const QString today = u"20250314"_qs;
    // The image counter was last used the day before and stands at 6, which makes the first
    // request for today cross a change of day.
    db.setString(u"filenameDailyCounterDay.image"_qs, u"20250313"_qs);
    db.setInteger(u"filenameDailyCounter.image"_qs, 6);

    // With false the call only looks ahead: the day differs, so the next value is 1, while the
    // stored day and the 6 stay as they were.
    EXPECT_EQ(Defaults::filenameSequenceValue(u"image"_qs, today, false), 1);
    EXPECT_EQ(db.stringForKey(u"filenameDailyCounterDay.image"_qs), u"20250313"_qs);
    EXPECT_EQ(db.integerForKey(u"filenameDailyCounter.image"_qs), 6);

    // With true the value is consumed, so the new day and the count of 1 are stored together. Were
    // the old day kept, the next call would start at 1 again.
    EXPECT_EQ(Defaults::filenameSequenceValue(u"image"_qs, today, true), 1);
    EXPECT_EQ(db.stringForKey(u"filenameDailyCounterDay.image"_qs), today);
    EXPECT_EQ(db.integerForKey(u"filenameDailyCounter.image"_qs), 1);
    // Consuming again gives 2; the two previews that follow both give 3, because a preview does
    // not use up its number.
    EXPECT_EQ(Defaults::filenameSequenceValue(u"image"_qs, today, true), 2);
    EXPECT_EQ(Defaults::filenameSequenceValue(u"image"_qs, today, false), 3);
    EXPECT_EQ(Defaults::filenameSequenceValue(u"image"_qs, today, false), 3);

    // The running counter of another scope is independent and starts at 1.
    EXPECT_EQ(Defaults::filenameSequenceValue(u"recording"_qs, std::nullopt, false), 1);
    EXPECT_FALSE(db.contains(u"filenameCounter.recording"_qs));
    EXPECT_EQ(Defaults::filenameSequenceValue(u"recording"_qs, std::nullopt, true), 1);
    EXPECT_EQ(Defaults::filenameSequenceValue(u"recording"_qs, std::nullopt, true), 2);
    // The key holds the last value handed out, not the next one.
    EXPECT_EQ(db.integerForKey(u"filenameCounter.recording"_qs), 2);
    // Using the daily image counter has not touched the running one: they live under separate keys
    // even within one scope.
    EXPECT_FALSE(db.contains(u"filenameCounter.image"_qs));

    // A counter at the top of the range does not overflow.
    db.setInteger(u"filenameCounter.image"_qs, std::numeric_limits<qint64>::max());
    // Adding one to the largest qint64 would be signed overflow, which is undefined, so the
    // counter stays at the maximum.
    EXPECT_EQ(Defaults::filenameSequenceValue(u"image"_qs, std::nullopt, true), std::numeric_limits<qint64>::max());
}

// Screens with a camera housing, as the display capability sees them.
std::vector<DisplayCapabilities::ScreenInsets> notchedScreens()
{
    // Two strips 32 high cover x from 0 to 600 and from 900 to 1500, which leaves a gap of 300
    // between them for the housing.
    return { DisplayCapabilities::ScreenInsets { 32, QRectF(0, 0, 600, 32), QRectF(900, 0, 600, 32) } };
}

TEST(Defaults, HistoryPanelDisplayModeFollowsTheFlagsAndTheNotch)
{
    using Mode = Defaults::HistoryPanelDisplayMode;
    // The flags are optional because an absent flag and a stored false lead to different modes.
    struct Case {
        std::optional<bool> dialog;
        std::optional<bool> notch;
        bool supported;
        Mode expected;
    };
    // With neither flag stored, the notch is used where the screen supports it. As soon as one is
    // stored, the absent one counts as off, so a lone false for the dialog still gives the dialog.
    // The notch then needs its own flag on, the dialog flag off and a supporting screen; every
    // other combination gives the dialog.
    const Case cases[] = {
        { std::nullopt, std::nullopt, false, Mode::dialog },
        { std::nullopt, std::nullopt, true, Mode::notch },
        { false, std::nullopt, true, Mode::dialog },
        { true, std::nullopt, true, Mode::dialog },
        { std::nullopt, true, true, Mode::notch },
        { false, true, true, Mode::notch },
        { true, true, true, Mode::dialog },
        { false, true, false, Mode::dialog },
        { false, false, true, Mode::dialog },
    };
    for (const Case& c : cases) {
        TestSupport::ScopedDefaults defaults;
        // The unsupported case supplies one default-constructed screen rather than none, so it
        // stands for a display without a housing and not for a missing display.
        DisplayCapabilities::ScopedScreenInsets screens([supported = c.supported] {
            return supported ? notchedScreens() : std::vector<DisplayCapabilities::ScreenInsets>(1);
        });
        // A flag is stored only when the row has one, which keeps "absent" distinct from "false".
        if (c.dialog) {
            defaults.db().setBool(u"historyPanelDialogEnabled"_qs, *c.dialog);
        }
        if (c.notch) {
            defaults.db().setBool(u"historyPanelNotchEnabled"_qs, *c.notch);
        }
        EXPECT_EQ(show(Defaults::historyPanelDisplayMode()), show(c.expected))
            << show(c.dialog) << "/" << show(c.notch) << " supported " << c.supported;
    }
}

TEST(Defaults, SettingTheDisplayModeWritesBothFlagsAndPostsOnChange)
{
    using Mode = Defaults::HistoryPanelDisplayMode;
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    {
        // No notch: asking for it gives the dialog, which was already in effect.
        DisplayCapabilities::ScopedScreenInsets screens(
            [] { return std::vector<DisplayCapabilities::ScreenInsets>(2); });
        // The observer lives in this block, so its count starts at zero here and does not run on
        // into the next one.
        ObservedNotifications observed(NotificationNames::historyPanelDisplayModesDidChange);
        // The mode that was granted is stored, not the one requested: the dialog flag becomes true
        // and the notch flag false, so a display with a housing attached later would still get the
        // dialog.
        Defaults::setHistoryPanelDisplayMode(Mode::notch);
        EXPECT_EQ(db.object(u"historyPanelDialogEnabled"_qs), UserDefaults::Value(true));
        EXPECT_EQ(db.object(u"historyPanelNotchEnabled"_qs), UserDefaults::Value(false));
        EXPECT_EQ(observed.count, 0);
    }
    {
        DisplayCapabilities::ScopedScreenInsets screens(notchedScreens);
        ObservedNotifications observed(NotificationNames::historyPanelDisplayModesDidChange);
        // The flags from the block above still select the dialog, so this is a real change and
        // posts once.
        Defaults::setHistoryPanelDisplayMode(Mode::notch);
        EXPECT_EQ(Defaults::historyPanelDisplayMode(), Mode::notch);
        EXPECT_EQ(db.object(u"historyPanelDialogEnabled"_qs), UserDefaults::Value(false));
        EXPECT_EQ(observed.count, 1);
        // Asking for the mode already in effect leaves the count at 1; switching back to the
        // dialog then raises it to 2.
        Defaults::setHistoryPanelDisplayMode(Mode::notch);
        EXPECT_EQ(observed.count, 1);
        Defaults::setHistoryPanelDisplayMode(Mode::dialog);
        EXPECT_EQ(observed.count, 2);
    }
}

// Prefixes of the shortcut keys: "record" stands for recordHotkeyKeyCode and
// recordHotkeyModifiers. The order has to match kHasCustom, because the two arrays are paired by
// index.
const char* const kShortcutActions[] = {
    "screenshot",
    "quickPin",
    "selectedImagePin",
    "clipboardImagePin",
    "clipboardTextPin",
    "selectedImageEdit",
    "clipboardImageEdit",
    "textRecognition",
    "copyImageText",
    "screenshotTranslation",
    "record",
    "imageMerge",
    "finderUpload",
    "fullScreenScreenshot",
    "colorPicker",
    "historyPanel",
    "clipboard",
    "fileSave",
    "previousHistoryImage",
    "nextHistoryImage",
};

// The query for each action, in the order of kShortcutActions. A new shortcut has to be added to
// both arrays at the same position.
const std::function<bool()> kHasCustom[] = {
    Defaults::hasCustomScreenshotHotkey,
    Defaults::hasCustomQuickPinHotkey,
    Defaults::hasCustomSelectedImagePinHotkey,
    Defaults::hasCustomClipboardImagePinHotkey,
    Defaults::hasCustomClipboardTextPinHotkey,
    Defaults::hasCustomSelectedImageEditHotkey,
    Defaults::hasCustomClipboardImageEditHotkey,
    Defaults::hasCustomTextRecognitionHotkey,
    Defaults::hasCustomCopyImageTextHotkey,
    Defaults::hasCustomScreenshotTranslationHotkey,
    Defaults::hasCustomRecordHotkey,
    Defaults::hasCustomImageMergeHotkey,
    Defaults::hasCustomFinderUploadHotkey,
    Defaults::hasCustomFullScreenScreenshotHotkey,
    Defaults::hasCustomColorPickerHotkey,
    Defaults::hasCustomHistoryPanelHotkey,
    Defaults::hasCustomClipboardHotkey,
    Defaults::hasCustomFileSaveHotkey,
    Defaults::hasCustomPreviousHistoryImageHotkey,
    Defaults::hasCustomNextHistoryImageHotkey,
};

TEST(Defaults, EachActionIsCustomExactlyWhenItsKeyCodeIsStored)
{
    // This catches a missing entry at compile time but not a swapped one; swapped entries make the
    // checks in the loop fail.
    static_assert(std::size(kShortcutActions) == std::size(kHasCustom));
    for (size_t i = 0; i < std::size(kShortcutActions); ++i) {
        TestSupport::ScopedDefaults defaults;
        const QString action = QString::fromLatin1(kShortcutActions[i]);
        // Modifiers alone do not make a shortcut custom; only the key code counts.
        defaults.db().setInteger(action + u"HotkeyModifiers"_qs, 256);
        EXPECT_FALSE(kHasCustom[i]()) << kShortcutActions[i];
        // Zero is a valid key code, so the query has to test whether the key is present and not
        // whether its value is non-zero.
        defaults.db().setInteger(action + u"HotkeyKeyCode"_qs, 0);
        EXPECT_TRUE(kHasCustom[i]()) << kShortcutActions[i];
        // Every query is asked for every action, so one that looks at another action's key is
        // found even if its own check happens to pass.
        for (size_t j = 0; j < std::size(kHasCustom); ++j) {
            EXPECT_EQ(kHasCustom[j](), i == j) << kShortcutActions[i] << " made " << kShortcutActions[j] << " custom";
        }
    }
}

TEST(Defaults, ResetRemovesEveryPairButNotTheMigrationState)
{
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    QStringList actions;
    for (const char* action : kShortcutActions) {
        actions.append(QString::fromLatin1(action));
    }
    // "pin" has no query in kHasCustom, but the reset has to remove its pair as well.
    actions.append(u"pin"_qs);
    for (const QString& action : actions) {
        db.setInteger(action + u"HotkeyKeyCode"_qs, 8);
        db.setInteger(action + u"HotkeyModifiers"_qs, 256);
    }
    // These three keys belong to the migration and must survive the reset. Without the marker the
    // next clipboard query could move the saved pair in and make the shortcut custom again right
    // after the reset.
    db.setBool(u"clipboardHotkeyMigrated"_qs, true);
    db.setInteger(u"saveHotkeyKeyCode"_qs, 1);
    db.setInteger(u"saveHotkeyModifiers"_qs, 256);

    Defaults::resetShortcutHotkeysToDefaults();

    // The keys are listed before the queries below run, since the clipboard query can write while
    // migrating. Sorting makes the comparison independent of the order in which the database
    // returns them.
    QStringList left = db.keys();
    left.sort();
    EXPECT_EQ(
        left, (QStringList { u"clipboardHotkeyMigrated"_qs, u"saveHotkeyKeyCode"_qs, u"saveHotkeyModifiers"_qs }));
    for (const auto& hasCustom : kHasCustom) {
        EXPECT_FALSE(hasCustom());
    }
}

TEST(Defaults, LegacySaveShortcutMovesOnceIntoTheClipboardPair)
{
    {
        TestSupport::ScopedDefaults defaults;
        auto& db = defaults.db();
        db.setInteger(u"saveHotkeyKeyCode"_qs, 8);
        db.setInteger(u"saveHotkeyModifiers"_qs, 256);
        // The query runs the migration before it answers, so the moved pair already counts as
        // custom: 8 and 256 now sit under the clipboard keys.
        EXPECT_TRUE(Defaults::hasCustomClipboardHotkey());
        EXPECT_EQ(db.integerForKey(u"clipboardHotkeyKeyCode"_qs), 8);
        EXPECT_EQ(db.integerForKey(u"clipboardHotkeyModifiers"_qs), 256);
        EXPECT_FALSE(db.contains(u"saveHotkeyKeyCode"_qs));
        EXPECT_FALSE(db.contains(u"saveHotkeyModifiers"_qs));
        EXPECT_TRUE(db.boolForKey(u"clipboardHotkeyMigrated"_qs));

        // It never runs again, even when a legacy pair reappears and the clipboard pair is gone.
        db.remove(u"clipboardHotkeyKeyCode"_qs);
        db.setInteger(u"saveHotkeyKeyCode"_qs, 9);
        // The marker alone blocks a second run, so the new key code 9 is neither moved nor
        // removed.
        EXPECT_FALSE(Defaults::hasCustomClipboardHotkey());
        EXPECT_EQ(db.integerForKey(u"saveHotkeyKeyCode"_qs), 9);
    }
    {
        TestSupport::ScopedDefaults defaults;
        auto& db = defaults.db();
        db.setInteger(u"saveHotkeyKeyCode"_qs, 8);
        db.setInteger(u"saveHotkeyModifiers"_qs, 256);
        // A clipboard pair of its own takes precedence: 3 and 2304 stay, and the legacy pair is
        // left untouched instead of being deleted. The migration still counts as done, so the
        // marker is set.
        db.setInteger(u"clipboardHotkeyKeyCode"_qs, 3);
        db.setInteger(u"clipboardHotkeyModifiers"_qs, 2304);
        // Called directly, which shows that the migration does not depend on the clipboard query
        // being asked first.
        Defaults::migrateLegacySaveHotkeyIfNeeded();
        EXPECT_EQ(db.integerForKey(u"clipboardHotkeyKeyCode"_qs), 3);
        EXPECT_EQ(db.integerForKey(u"clipboardHotkeyModifiers"_qs), 2304);
        EXPECT_EQ(db.integerForKey(u"saveHotkeyKeyCode"_qs), 8);
        EXPECT_EQ(db.integerForKey(u"saveHotkeyModifiers"_qs), 256);
        EXPECT_TRUE(db.boolForKey(u"clipboardHotkeyMigrated"_qs));
    }
}

} // namespace

namespace {

TEST(Defaults, TextFontCountsOnlyWhileTheFamilyIsInstalled)
{
    TestSupport::ScopedDefaults defaults;
    EXPECT_FALSE(Defaults::textFontName().has_value());
    // The setter accepts a family that is not installed and stores the name; the check against the
    // catalogue happens on reading. A choice thus takes effect again once its font is installed.
    Defaults::setTextFontName(u"No Such Family 4711"_qs);
    EXPECT_EQ(defaults.db().stringForKey(u"textFontName"_qs), u"No Such Family 4711"_qs);
    EXPECT_FALSE(Defaults::textFontName().has_value());

    // A fatal assertion is needed here, because first() on an empty list is undefined.
    ASSERT_FALSE(FontCatalog::families().isEmpty());
    const QString installed = FontCatalog::families().first();
    Defaults::setTextFontName(installed);
    EXPECT_EQ(Defaults::textFontName(), installed);
    // An empty name clears the setting just as nullopt does below.
    Defaults::setTextFontName(QString());
    EXPECT_FALSE(defaults.db().contains(u"textFontName"_qs));
    // Stores something first, so that the removal by nullopt is tested on a key that exists.
    Defaults::setTextFontName(u"x"_qs);
    Defaults::setTextFontName(std::nullopt);
    EXPECT_FALSE(defaults.db().contains(u"textFontName"_qs));
}

} // namespace

namespace {

// The switches and limits that decide which captures the history deletes
// count as unread while they hold a value of another kind, even where their
// getters make something of it; every other key only while it cannot be
// read at all.
TEST(Defaults, TheSettingsThatDecideDeletionsCountAsUnreadInAnotherKind)
{
    // For each key, a value of its own kind and several of other kinds that have to be refused.
    // Only the kind matters, not the value: 25 is no multiple of ten and would be rounded by the
    // getter, yet it counts as readable, while the double 25.0 does not.
    const struct {
        QLatin1String key;
        UserDefaults::Value own;
        std::vector<UserDefaults::Value> others;
    } settings[] = {
        { Defaults::historyCacheEnabledKey, true, { u"on"_qs, qint64(1), QStringList { u"true"_qs } } },
        { Defaults::clipboardTextCacheEnabledKey, true, { u"yes"_qs, 1.0 } },
        { Defaults::historyCacheLimitKey, qint64(25), { u"25"_qs, 25.0, true, QStringList { u"25"_qs } } },
        { Defaults::clipboardTextHistoryLimitKey, qint64(150), { u"150"_qs, 150.0 } },
    };
    for (const auto& setting : settings) {
        // Adds the key to each failure message in this round, since the checks in it look alike.
        SCOPED_TRACE(setting.key.data());
        TestSupport::ScopedDefaults defaults;
        EXPECT_TRUE(Defaults::canRead(setting.key)) << "absent: the default is the user's";
        defaults.db().set(setting.key, setting.own);
        EXPECT_TRUE(Defaults::canRead(setting.key));
        for (const UserDefaults::Value& other : setting.others) {
            // Each value replaces the previous one under the same key, so every refusal concerns
            // just the kind stored last.
            defaults.db().set(setting.key, other);
            EXPECT_FALSE(Defaults::canRead(setting.key)) << "stored kind " << other.index();
        }
        // Finally the key is made unreadable in the database itself, which has to give the same
        // answer as a wrong kind.
        defaults.db().makeUnreadable(setting.key);
        EXPECT_FALSE(Defaults::canRead(setting.key));
    }
    TestSupport::ScopedDefaults defaults;
    // The countdown does not decide about deletions, so text under its key still counts as
    // readable, although an integer is expected there.
    defaults.db().setString(u"countdownSeconds"_qs, u"5"_qs);
    EXPECT_TRUE(Defaults::canRead(QLatin1String("countdownSeconds")));
}

// A migration fills a key that is absent; one that cannot be read is not
// absent: nothing is written over it, and its getter gives the default.
TEST(Defaults, MigrationsLeaveAKeyThatCannotBeReadAlone)
{
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    // All three migrations are given legacy values to move; without them, leaving the keys alone
    // would prove nothing.
    db.setBool(u"beautifyAutoEnabled"_qs, true);
    db.setDouble(u"lastBeautifyPadding"_qs, 40);
    db.setInteger(u"saveHotkeyKeyCode"_qs, 8);
    db.setInteger(u"saveHotkeyModifiers"_qs, 256);
    for (const QString& key :
        { u"lastBeautifyEnabled"_qs, u"lastBeautifyShadowSize"_qs, u"clipboardHotkeyMigrated"_qs }) {
        db.makeUnreadable(key);
    }
    // Taken after the keys were made unreadable, so any difference later on comes from the
    // getters.
    const QStringList before = db.keys();

    // The defaults come back although the legacy keys hold true and 40, so an unreadable key does
    // not send the read on to the older one either.
    EXPECT_FALSE(Defaults::lastBeautifyEnabled());
    EXPECT_EQ(Defaults::lastBeautifyShadowSize(), 24);
    EXPECT_FALSE(Defaults::hasCustomClipboardHotkey());
    // No key was added or removed, which means that the legacy values are still there for a later
    // attempt.
    EXPECT_EQ(db.keys(), before);
    for (const QString& key :
        { u"lastBeautifyEnabled"_qs, u"lastBeautifyShadowSize"_qs, u"clipboardHotkeyMigrated"_qs }) {
        // Still unreadable, so no getter has replaced the contents with a default.
        EXPECT_FALSE(db.canRead(key)) << key.toStdString();
    }

    // Nor is a clipboard shortcut that cannot be read replaced by the legacy one.
    db.remove(u"clipboardHotkeyMigrated"_qs);
    db.makeUnreadable(u"clipboardHotkeyKeyCode"_qs);
    // With the marker gone the migration is free to run again, and it has to treat the unreadable
    // key code as present. The legacy 8 therefore stays where it is instead of being moved over
    // it.
    Defaults::migrateLegacySaveHotkeyIfNeeded();
    EXPECT_FALSE(db.canRead(u"clipboardHotkeyKeyCode"_qs));
    EXPECT_EQ(db.integerForKey(u"saveHotkeyKeyCode"_qs), 8);
}

} // namespace
