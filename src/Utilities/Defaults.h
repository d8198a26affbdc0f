#pragma once

#include "Utilities/ArrowStyle.h"
#include "Utilities/MosaicStyle.h"
#include "Utilities/OCRProviderKind.h"
#include "Utilities/RawValueEnum.h"
#include "Utilities/RecordingSavePreference.h"
#include "Utilities/ScreenRecordingFormat.h"
#include "Utilities/ScreenshotImageQuality.h"
#include "Utilities/ShapeFillMode.h"
#include "Utilities/ShapeStrokeStyle.h"
#include "Utilities/TranslationLanguage.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

// Every user setting of the program, over UserDefaults::standard(). Getters read
// the database on every call and apply the key's default, clamp and
// normalisation; setters write through at once. Safe from any thread; setters
// that post a notification are called on the main thread. The interface
// language lives in Utilities/DefaultsLanguage.h.
//
// Folders are absolute, cleaned paths without a trailing slash.
namespace Defaults {

enum class HistoryNotchTriggerMode { hover, click };
enum class MagnifierLensPanelCoordinateMode { points, pixels };
// Not stored by raw value: derived from and written as two flags.
enum class HistoryPanelDisplayMode { dialog, notch };

// Keys that callers pass to screenshotQuality().
inline constexpr QLatin1String screenshotClipboardQualityKey { "screenshotClipboardQuality" };
inline constexpr QLatin1String screenshotSaveQualityKey { "screenshotSaveQuality" };
inline constexpr QLatin1String screenshotUploadQualityKey { "screenshotUploadQuality" };

// Whether what is stored under the key could be read: while not (a damaged
// settings file, an entry of a kind or shape this build does not know), its
// getter gives the default, which is not the user's choice and must not be
// acted on as one. The settings whose value decides that stored data is
// deleted (the history's switches and limits below) also count as unread
// while they hold a value of another kind than their own, which their
// getters coerce.
bool canRead(QLatin1String key);

// General
bool showMenuBar();
void setShowMenuBar(bool value);
bool showCopyToast();
void setShowCopyToast(bool value);
int countdownSeconds();
void setCountdownSeconds(int value);

// Capture and overlay
std::optional<double> selectionAspectRatio();
void setSelectionAspectRatio(std::optional<double> value);
bool hasSelectionAspectRatio();
bool windowShadowEnabled();
void setWindowShadowEnabled(bool value);
double windowShadowSize();
void setWindowShadowSize(double value);
// Nothing while historyCacheEnabled() is false.
std::optional<QString> lastPickedColorHex();
void setLastPickedColorHex(const std::optional<QString>& value);
// key: one of the three quality keys above.
ScreenshotImageQuality screenshotQuality(const QString& key);
void setScreenshotQuality(const QString& key, ScreenshotImageQuality quality);

// Magnifier lens panel (read only: nothing in the program writes them)
double magnifierLensPanelOffsetX();
double magnifierLensPanelOffsetY();
bool magnifierLensPanelShowCopyHint();
bool magnifierLensPanelShowFormatHint();
bool magnifierLensPanelFollowSystemAppearance();
double magnifierLensPanelDarkBackgroundRed();
double magnifierLensPanelDarkBackgroundGreen();
double magnifierLensPanelDarkBackgroundBlue();
double magnifierLensPanelDarkBackgroundAlpha();
double magnifierLensPanelLightBackgroundRed();
double magnifierLensPanelLightBackgroundGreen();
double magnifierLensPanelLightBackgroundBlue();
double magnifierLensPanelLightBackgroundAlpha();
double magnifierLensPanelMagnification();
MagnifierLensPanelCoordinateMode magnifierLensPanelCoordinateMode();

// Editor styles
std::optional<QString> lastEditorColorHex();
void setLastEditorColorHex(const std::optional<QString>& value);
double lastEditorLineWidth();
void setLastEditorLineWidth(double value);
double lastNumberSize();
void setLastNumberSize(double value);
std::optional<QString> lastMarkerColorHex();
void setLastMarkerColorHex(const std::optional<QString>& value);
double lastMarkerLineWidth();
void setLastMarkerLineWidth(double value);
double lastTextFontSize();
void setLastTextFontSize(double value);
// Only a family that is still installed counts.
std::optional<QString> textFontName();
void setTextFontName(const std::optional<QString>& value);
ArrowStyle lastArrowStyle();
void setLastArrowStyle(ArrowStyle value);
ShapeFillMode lastShapeFillMode();
void setLastShapeFillMode(ShapeFillMode value);
ShapeStrokeStyle lastShapeStrokeStyle();
void setLastShapeStrokeStyle(ShapeStrokeStyle value);
MosaicStyle mosaicStyle();
void setMosaicStyle(MosaicStyle value);
double mosaicBlurRadius();
void setMosaicBlurRadius(double value);
QStringList recentEmojis();
void setRecentEmojis(const QStringList& value);

// Beautify
bool lastBeautifyEnabled();
void setLastBeautifyEnabled(bool value);
double lastBeautifyShadowSize();
void setLastBeautifyShadowSize(double value);
QStringList beautifyToolbarPresetIDs();
void setBeautifyToolbarPresetIDs(const QStringList& value);

// Image merge
double imageMergeSpacing();
void setImageMergeSpacing(double value);
double imageMergeMargin();
void setImageMergeMargin(double value);
double imageMergeCornerRadius();
void setImageMergeCornerRadius(double value);
QString imageMergeBackgroundColorHex();
void setImageMergeBackgroundColorHex(const QString& value);
// The template's raw value as stored (0 when absent); the reader decides what an unknown one means.
qint64 imageMergeTemplate();
void setImageMergeTemplate(qint64 rawValue);
bool imageMergeBackgroundIsSolid();
void setImageMergeBackgroundIsSolid(bool value);

// History and clipboard texts
inline constexpr QLatin1String historyCacheEnabledKey { "historyCacheEnabled" };
inline constexpr QLatin1String historyCacheLimitKey { "historyCacheLimit" };
inline constexpr QLatin1String clipboardTextCacheEnabledKey { "clipboardTextCacheEnabled" };
inline constexpr QLatin1String clipboardTextHistoryLimitKey { "clipboardTextHistoryLimit" };
bool historyCacheEnabled();
void setHistoryCacheEnabled(bool value);
int historyCacheLimit();
void setHistoryCacheLimit(int value);
bool clipboardTextCacheEnabled();
void setClipboardTextCacheEnabled(bool value);
int clipboardTextHistoryLimit();
void setClipboardTextHistoryLimit(int value);
HistoryPanelDisplayMode historyPanelDisplayMode();
void setHistoryPanelDisplayMode(HistoryPanelDisplayMode mode);
HistoryNotchTriggerMode historyNotchTriggerMode();
void setHistoryNotchTriggerMode(HistoryNotchTriggerMode value);

// Screen recording
bool recordingSystemAudioEnabled();
void setRecordingSystemAudioEnabled(bool value);
bool recordingMicrophoneEnabled();
void setRecordingMicrophoneEnabled(bool value);
RecordingSavePreference recordingSavePreference();
void setRecordingSavePreference(RecordingSavePreference value);
ScreenRecordingFormat recordingSaveFormat();
void setRecordingSaveFormat(ScreenRecordingFormat value);
QString recordingSaveDirectory();
void setRecordingSaveDirectory(const QString& path);
// The chosen microphone's UID; none (the key absent) means the default input.
std::optional<QString> recordingMicrophoneDeviceUID();
void setRecordingMicrophoneDeviceUID(const std::optional<QString>& uid);

// Files and naming
QString screenshotSaveDirectory();
void setScreenshotSaveDirectory(const QString& path);
// The folders used when none is configured: "screenshots" and "record" in the
// documents folder.
QString defaultScreenshotSaveDirectory();
QString defaultRecordingSaveDirectory();
bool askSaveLocation();
void setAskSaveLocation(bool value);
bool autoRevealSavedFiles();
void setAutoRevealSavedFiles(bool value);
QString imageFilenameTemplate();
void setImageFilenameTemplate(const QString& value);
QString recordingFilenameTemplate();
void setRecordingFilenameTemplate(const QString& value);
// The next value of a file-name counter of the scope: the daily counter when a
// day stamp is given, the running one otherwise. Stored only when consumed.
qint64 filenameSequenceValue(const QString& scope, const std::optional<QString>& dayStamp, bool consume);

// Shortcuts: true when the action's key-code key is stored, whatever its value.
bool hasCustomScreenshotHotkey();
bool hasCustomQuickPinHotkey();
bool hasCustomSelectedImagePinHotkey();
bool hasCustomClipboardImagePinHotkey();
bool hasCustomClipboardTextPinHotkey();
bool hasCustomSelectedImageEditHotkey();
bool hasCustomClipboardImageEditHotkey();
bool hasCustomTextRecognitionHotkey();
bool hasCustomCopyImageTextHotkey();
bool hasCustomScreenshotTranslationHotkey();
bool hasCustomRecordHotkey();
bool hasCustomImageMergeHotkey();
bool hasCustomFinderUploadHotkey();
bool hasCustomFullScreenScreenshotHotkey();
bool hasCustomColorPickerHotkey();
bool hasCustomHistoryPanelHotkey();
bool hasCustomClipboardHotkey();
bool hasCustomFileSaveHotkey();
bool hasCustomPreviousHistoryImageHotkey();
bool hasCustomNextHistoryImageHotkey();
// Moves the copy shortcut of earlier versions into the clipboard pair, once.
void migrateLegacySaveHotkeyIfNeeded();
// Removes every stored shortcut pair; posts nothing.
void resetShortcutHotkeysToDefaults();
// The stored pair of an action's settings prefix ("screenshot", "clipboard"):
// the key code and the modifier bits (0 when only the key code is stored).
// Nothing when the key code is absent or either value lies outside 0 ... 2^32 - 1.
struct StoredHotkey {
    quint32 keyCode = 0;
    quint32 modifiers = 0;
};
std::optional<StoredHotkey> storedHotkey(const QString& prefix);

// Providers
OCRProviderKind ocrProviderKind();
void setOcrProviderKind(OCRProviderKind value);
// Nothing when no target was picked; nothing removes the choice. Posts nothing.
std::optional<TranslationLanguage> translationTargetLanguage();
void setTranslationTargetLanguage(std::optional<TranslationLanguage> value);
// Posts the translation change notification.
bool translationDictionaryMode();
void setTranslationDictionaryMode(bool value);

} // namespace Defaults

template <> struct RawValues<Defaults::HistoryNotchTriggerMode> {
    static constexpr std::array table {
        std::pair { Defaults::HistoryNotchTriggerMode::hover, "hover" },
        std::pair { Defaults::HistoryNotchTriggerMode::click, "click" },
    };
};

template <> struct RawValues<Defaults::MagnifierLensPanelCoordinateMode> {
    static constexpr std::array table {
        std::pair { Defaults::MagnifierLensPanelCoordinateMode::points, "points" },
        std::pair { Defaults::MagnifierLensPanelCoordinateMode::pixels, "pixels" },
    };
};
