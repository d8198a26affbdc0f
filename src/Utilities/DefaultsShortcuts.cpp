/*
 * Stores each shortcut as two integers, a key code and its modifiers, under keys built from an
 * action name and a fixed suffix. The presence of the key code decides whether an action has a
 * custom shortcut. Asking about the clipboard shortcut first runs a one-time move of the pair
 * stored for "save", so that query can write to the store. The reset removes both halves of each
 * listed action's pair.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"

#include <array>
#include <limits>

using namespace Defaults::detail;

namespace {

// "screenshot" gives "screenshotHotkeyKeyCode".
QString keyCodeKey(const char* action)
{
    return QLatin1String(action) + QLatin1String("HotkeyKeyCode");
}

QString modifiersKey(const char* action)
{
    return QLatin1String(action) + QLatin1String("HotkeyModifiers");
}

// Modifiers stored without a key code do not count as a custom shortcut.
bool hasCustom(const char* action)
{
    return db().contains(keyCodeKey(action));
}

// Every action with a stored pair, the legacy pin shortcut included, in the
// order the reset removes them.
constexpr std::array kResetActions {
    "screenshot",
    "pin",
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
    "clipboard",
    "fileSave",
    "previousHistoryImage",
    "nextHistoryImage",
    "historyPanel",
};

} // namespace

namespace Defaults {

bool hasCustomScreenshotHotkey()
{
    return hasCustom("screenshot");
}
bool hasCustomQuickPinHotkey()
{
    return hasCustom("quickPin");
}
bool hasCustomSelectedImagePinHotkey()
{
    return hasCustom("selectedImagePin");
}
bool hasCustomClipboardImagePinHotkey()
{
    return hasCustom("clipboardImagePin");
}
bool hasCustomClipboardTextPinHotkey()
{
    return hasCustom("clipboardTextPin");
}
bool hasCustomSelectedImageEditHotkey()
{
    return hasCustom("selectedImageEdit");
}
bool hasCustomClipboardImageEditHotkey()
{
    return hasCustom("clipboardImageEdit");
}
bool hasCustomTextRecognitionHotkey()
{
    return hasCustom("textRecognition");
}
bool hasCustomCopyImageTextHotkey()
{
    return hasCustom("copyImageText");
}
bool hasCustomScreenshotTranslationHotkey()
{
    return hasCustom("screenshotTranslation");
}
bool hasCustomRecordHotkey()
{
    return hasCustom("record");
}
bool hasCustomImageMergeHotkey()
{
    return hasCustom("imageMerge");
}
bool hasCustomFinderUploadHotkey()
{
    return hasCustom("finderUpload");
}
bool hasCustomFullScreenScreenshotHotkey()
{
    return hasCustom("fullScreenScreenshot");
}
bool hasCustomColorPickerHotkey()
{
    return hasCustom("colorPicker");
}
bool hasCustomHistoryPanelHotkey()
{
    return hasCustom("historyPanel");
}
bool hasCustomFileSaveHotkey()
{
    return hasCustom("fileSave");
}
bool hasCustomPreviousHistoryImageHotkey()
{
    return hasCustom("previousHistoryImage");
}
bool hasCustomNextHistoryImageHotkey()
{
    return hasCustom("nextHistoryImage");
}

// The move has to come first, or a shortcut still stored under "save" would be missed on the first
// call.
bool hasCustomClipboardHotkey()
{
    migrateLegacySaveHotkeyIfNeeded();
    return hasCustom("clipboard");
}

// Runs its move at most once per store. storedHotkey() does not call it, so a caller reading the
// "clipboard" pair directly must run this first.
void migrateLegacySaveHotkeyIfNeeded()
{
    const QString migratedKey = QStringLiteral("clipboardHotkeyMigrated");
    UserDefaults& d = db();
    // Whether it ran, or which shortcut is the user's, cannot be told while
    // those entries cannot be read.
    if (d.boolForKey(migratedKey) || !d.canRead(migratedKey)) {
        return;
    }
    // Marked before looking for a pair, so a run that finds nothing to move also counts, and a
    // "save" pair written later stays where it is.
    d.setBool(migratedKey, true);
    const QString saveKeyCode = keyCodeKey("save");
    const QString saveModifiers = modifiersKey("save");
    // A shortcut already stored for the clipboard takes precedence; the "save" pair is then left
    // in the store untouched.
    if (!d.contains(saveKeyCode) || !isAbsent(keyCodeKey("clipboard"))) {
        return;
    }
    d.setInteger(keyCodeKey("clipboard"), d.integerForKey(saveKeyCode));
    d.setInteger(modifiersKey("clipboard"), d.integerForKey(saveModifiers));
    // The old entries go after both values have been copied, because the copies are read from
    // them.
    d.remove(saveKeyCode);
    d.remove(saveModifiers);
}

void resetShortcutHotkeysToDefaults()
{
    UserDefaults& d = db();
    // Both halves go together, so modifiers from an old shortcut cannot be combined with a key
    // code stored later.
    for (const char* action : kResetActions) {
        d.remove(keyCodeKey(action));
        d.remove(modifiersKey(action));
    }
}

std::optional<StoredHotkey> storedHotkey(const QString& prefix)
{
    const UserDefaults& d = db();
    // Builds the keys itself from the prefix; the suffixes must match those in keyCodeKey() and
    // modifiersKey().
    const QString keyCode = prefix + QLatin1String("HotkeyKeyCode");
    if (!d.contains(keyCode)) {
        return std::nullopt;
    }
    const qint64 code = d.integerForKey(keyCode);
    const qint64 modifiers = d.integerForKey(prefix + QLatin1String("HotkeyModifiers"));
    constexpr qint64 limit = std::numeric_limits<quint32>::max();
    // Checked in 64 bits before narrowing, where 4294967296 would wrap to 0 and -1 would become
    // 4294967295. One bad half rejects the whole pair; a key code of 0 is accepted.
    if (code < 0 || code > limit || modifiers < 0 || modifiers > limit) {
        return std::nullopt;
    }
    return StoredHotkey { static_cast<quint32>(code), static_cast<quint32>(modifiers) };
}

} // namespace Defaults
