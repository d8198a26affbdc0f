/*
 * Reads shortcuts from the settings, checks a new combination against them and turns them into
 * text. One table links each global action to its settings prefix, its slot and its conflict
 * message, and the lookups and the conflict check walk that table. Global shortcuts pass through
 * currentHotkey, which drops unusable ones, while the in-app shortcuts are read directly, three of
 * them with a default. Nothing is cached here, so each query asks the settings again.
 */
#include "Trigger/HotkeyManager.h"

#include "Platform/KeyMapping.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QAction>
#include <QKeyEvent>

#include <array>

namespace {

using Action = HotkeyManager::Action;
using Hotkey = HotkeyManager::Hotkey;
using HotkeySlot = HotkeyManager::HotkeySlot;

// One row per global action. A new action needs its row here to be found by currentHotkey,
// settingsPrefix and the conflict check.
struct GlobalShortcut {
    Action action;
    const char* prefix;
    // Lets the conflict check skip the row whose own shortcut is being assigned.
    HotkeySlot slot;
    const char* conflictKey;
};

// The global actions with settings of their own; after the screenshot, in
// the order the conflict check compares them.
constexpr std::array kGlobalShortcuts {
    GlobalShortcut { Action::screenshot, "screenshot", HotkeySlot::screenshot, "shortcutConflictScreenshot" },
    GlobalShortcut { Action::quickPin, "quickPin", HotkeySlot::quickPin, "shortcutConflictQuickPin" },
    GlobalShortcut { Action::selectedImagePin, "selectedImagePin", HotkeySlot::selectedImagePin,
        "shortcutConflictSelectedImagePin" },
    GlobalShortcut { Action::clipboardImagePin, "clipboardImagePin", HotkeySlot::clipboardImagePin,
        "shortcutConflictClipboardImagePin" },
    GlobalShortcut { Action::clipboardTextPin, "clipboardTextPin", HotkeySlot::clipboardTextPin,
        "shortcutConflictClipboardTextPin" },
    GlobalShortcut { Action::selectedImageEdit, "selectedImageEdit", HotkeySlot::selectedImageEdit,
        "shortcutConflictSelectedImageEdit" },
    GlobalShortcut { Action::clipboardImageEdit, "clipboardImageEdit", HotkeySlot::clipboardImageEdit,
        "shortcutConflictClipboardImageEdit" },
    GlobalShortcut {
        Action::textRecognition, "textRecognition", HotkeySlot::textRecognition, "shortcutConflictTextRecognition" },
    GlobalShortcut {
        Action::copyImageText, "copyImageText", HotkeySlot::copyImageText, "shortcutConflictCopyImageText" },
    GlobalShortcut { Action::screenshotTranslation, "screenshotTranslation", HotkeySlot::screenshotTranslation,
        "shortcutConflictScreenshotTranslation" },
    GlobalShortcut { Action::record, "record", HotkeySlot::record, "shortcutConflictRecord" },
    GlobalShortcut { Action::imageMerge, "imageMerge", HotkeySlot::imageMerge, "shortcutConflictImageMerge" },
    GlobalShortcut { Action::finderUpload, "finderUpload", HotkeySlot::finderUpload, "shortcutConflictFileUpload" },
    GlobalShortcut { Action::fullScreenScreenshot, "fullScreenScreenshot", HotkeySlot::fullScreenScreenshot,
        "shortcutConflictFullScreenScreenshot" },
    GlobalShortcut { Action::colorPicker, "colorPicker", HotkeySlot::colorPicker, "shortcutConflictColorPicker" },
    GlobalShortcut { Action::historyPanel, "historyPanel", HotkeySlot::historyPanel, "shortcutConflictHistoryPanel" },
};

// Returns the pair as stored, without judging it; the rule that a global shortcut needs a modifier
// is applied in currentHotkey.
std::optional<Hotkey> stored(const char* prefix)
{
    const auto pair = Defaults::storedHotkey(QLatin1String(prefix));
    if (!pair) {
        return std::nullopt;
    }
    return Hotkey { pair->keyCode, pair->modifiers };
}

// The fallback counts only when nothing is stored; a stored pair is used whole, never mixed with
// the default.
Hotkey storedOr(const char* prefix, Hotkey fallback)
{
    return stored(prefix).value_or(fallback);
}

QString conflict(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

} // namespace

// Keeps the table's order, which puts the screenshot first.
std::vector<Action> HotkeyManager::globalActions()
{
    std::vector<Action> actions;
    for (const GlobalShortcut& shortcut : kGlobalShortcuts) {
        actions.push_back(shortcut.action);
    }
    return actions;
}

// The countdown and the history preview have no row, so they yield an empty string.
QString HotkeyManager::settingsPrefix(Action action)
{
    for (const GlobalShortcut& shortcut : kGlobalShortcuts) {
        if (shortcut.action == action) {
            return QLatin1String(shortcut.prefix);
        }
    }
    return {};
}

std::optional<Hotkey> HotkeyManager::currentHotkey(Action action)
{
    for (const GlobalShortcut& shortcut : kGlobalShortcuts) {
        if (shortcut.action != action) {
            continue;
        }
        const auto hotkey = stored(shortcut.prefix);
        // A bare letter as a system-wide key would be taken from typing everywhere, so without
        // modifiers only function keys count: F5 alone passes, A alone is treated as no shortcut.
        if (!hotkey || (hotkey->modifiers == 0 && !isFunctionKey(hotkey->keyCode))) {
            return std::nullopt;
        }
        return hotkey;
    }
    return std::nullopt;
}

std::optional<Hotkey> HotkeyManager::currentClipboardHotkey()
{
    // Runs before the read, so that anything it changes is already in place when the clipboard
    // entry is looked up.
    Defaults::migrateLegacySaveHotkeyIfNeeded();
    return stored("clipboard");
}

Hotkey HotkeyManager::currentFileSaveHotkey()
{
    // cmdKey is the bit that modifierString shows as Ctrl, so the default reads Ctrl+S.
    return storedOr("fileSave", { KeyMapping::kVK_ANSI_S, KeyMapping::cmdKey });
}

Hotkey HotkeyManager::currentPreviousHistoryImageHotkey()
{
    return storedOr("previousHistoryImage", { KeyMapping::kVK_ANSI_Comma, 0 });
}

Hotkey HotkeyManager::currentNextHistoryImageHotkey()
{
    return storedOr("nextHistoryImage", { KeyMapping::kVK_ANSI_Period, 0 });
}

// Compares in a fixed order and returns at the first match: the screenshot and its countdown, the
// other global actions, then the in-app shortcuts. The slot being assigned is skipped, so storing
// its present shortcut again is no conflict. With no slot given, everything is compared.
std::optional<QString> HotkeyManager::hotkeyConflictMessage(
    quint32 keyCode, quint32 modifiers, std::optional<HotkeySlot> assigningTo)
{
    // Assigning a screenshot shortcut without optionKey also claims the same key with optionKey
    // for the countdown. For cmdKey plus a key, another action on cmdKey|optionKey plus that key
    // therefore clashes too. With optionKey already in the combination there is no countdown key
    // to protect, just as registerAction grabs none.
    const bool twinApplies = assigningTo == HotkeySlot::screenshot && (modifiers & KeyMapping::optionKey) == 0;
    const quint32 twinModifiers = modifiers | KeyMapping::optionKey;
    // An absent shortcut matches nothing.
    const auto exact = [&](const std::optional<Hotkey>& other) {
        return other && other->keyCode == keyCode && other->modifiers == modifiers;
    };
    const auto exactOrTwin = [&](const std::optional<Hotkey>& other) {
        return other && other->keyCode == keyCode
            && (other->modifiers == modifiers || (twinApplies && other->modifiers == twinModifiers));
    };
    const auto isAssigning = [&](HotkeySlot slot) { return assigningTo == slot; };

    if (!isAssigning(HotkeySlot::screenshot)) {
        const auto screenshot = currentHotkey(Action::screenshot);
        if (exact(screenshot)) {
            return conflict("shortcutConflictScreenshot");
        }
        // The reverse case: the countdown key is not stored anywhere, so it is derived from the
        // screenshot shortcut and compared with the candidate.
        if (screenshot && (screenshot->modifiers & KeyMapping::optionKey) == 0
            && exact(Hotkey { screenshot->keyCode, screenshot->modifiers | KeyMapping::optionKey })) {
            return conflict("shortcutConflictCountdown");
        }
    }
    for (const GlobalShortcut& shortcut : kGlobalShortcuts) {
        // The screenshot row was dealt with above, together with its countdown.
        if (shortcut.action == Action::screenshot || isAssigning(shortcut.slot)) {
            continue;
        }
        // currentHotkey returns nothing for a stored key that does not count, so such an entry
        // blocks no combination.
        if (exactOrTwin(currentHotkey(shortcut.action))) {
            return conflict(shortcut.conflictKey);
        }
    }
    if (!isAssigning(HotkeySlot::clipboard) && exact(currentClipboardHotkey())) {
        return conflict("shortcutConflictClipboard");
    }
    // This and the two history checks compare defaults as well: with nothing stored, a plain comma
    // still clashes with the previous history image.
    if (!isAssigning(HotkeySlot::fileSave) && exact(currentFileSaveHotkey())) {
        return conflict("shortcutConflictFileSave");
    }
    if (!isAssigning(HotkeySlot::previousHistoryImage) && exactOrTwin(currentPreviousHistoryImageHotkey())) {
        return conflict("shortcutConflictPreviousHistoryImage");
    }
    if (!isAssigning(HotkeySlot::nextHistoryImage) && exactOrTwin(currentNextHistoryImageHotkey())) {
        return conflict("shortcutConflictNextHistoryImage");
    }
    return std::nullopt;
}

// Each part ends in a plus sign, so a key name can be appended directly: cmdKey|shiftKey gives
// "Ctrl+Shift+". Zero gives an empty string, and other bits are ignored.
QString HotkeyManager::modifierString(quint32 modifiers)
{
    QString text;
    if (modifiers & KeyMapping::cmdKey) {
        text += QLatin1String("Ctrl+");
    }
    if (modifiers & KeyMapping::optionKey) {
        text += QLatin1String("Alt+");
    }
    if (modifiers & KeyMapping::shiftKey) {
        text += QLatin1String("Shift+");
    }
    if (modifiers & KeyMapping::controlKey) {
        text += QLatin1String("Super+");
    }
    return text;
}

QString HotkeyManager::keyString(quint32 keyCode)
{
    if (const auto name = KeyMapping::keyName(keyCode)) {
        return *name;
    }
    // Keeps a shortcut readable when its key has no name; such a code 200 would show as "Key 200".
    return QLatin1String("Key ") + QString::number(keyCode);
}

bool HotkeyManager::isFunctionKey(quint32 keyCode)
{
    return KeyMapping::isFunctionKey(keyCode);
}

std::optional<QString> HotkeyManager::currentClipboardDisplayString()
{
    const auto hotkey = currentClipboardHotkey();
    if (!hotkey) {
        return std::nullopt;
    }
    return modifierString(hotkey->modifiers) + keyString(hotkey->keyCode);
}

bool HotkeyManager::eventMatchesClipboardHotkey(const QKeyEvent& event)
{
    const auto hotkey = currentClipboardHotkey();
    if (!hotkey) {
        return false;
    }
    const auto keyCode = KeyMapping::keyCode(event);
    // The modifiers must be equal as a whole, so with Ctrl+C stored, Ctrl+Shift+C does not match.
    return keyCode == hotkey->keyCode && KeyMapping::carbonModifiers(event.modifiers()) == hotkey->modifiers;
}

void HotkeyManager::apply(quint32 keyCode, quint32 modifiers, QAction& item)
{
    // Cutting at the first tab makes repeated calls replace the shortcut text instead of adding to
    // it: "Copy\tCtrl+C" gives "Copy" again.
    const QString title = item.text().section(QLatin1Char('\t'), 0, 0);
    // Tested here because keyString would otherwise supply its "Key " text; an old shortcut text
    // is removed as well.
    if (!KeyMapping::keyName(keyCode)) {
        item.setText(title);
        return;
    }
    // Qt menus show the text after a tab in the shortcut column. This sets text only and gives the
    // action no key sequence that would trigger it.
    item.setText(title + QLatin1Char('\t') + modifierString(modifiers & KeyMapping::allModifiers) + keyString(keyCode));
}
