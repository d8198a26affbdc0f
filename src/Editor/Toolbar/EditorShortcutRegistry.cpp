/*
 * Resolves, matches, changes and validates the editor's shortcuts over two stores. Save and
 * confirm live in pairs of integer settings, chosen by hotkeySetting; the other actions live in
 * the JSON overrides, looked up by storage key. In both, a stored value wins over the built-in
 * default. Changes are written first and announced afterwards, so observers that read back see the
 * new state. Validation is a separate step that callers run before setBinding.
 */
#include "Editor/Toolbar/EditorShortcutRegistry.h"

#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Toolbar/EditorShortcutHotkeys.h"
#include "Platform/KeyMapping.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <array>
#include <limits>

namespace {

using Binding = EditorShortcutBinding;
using Item = ToolbarItemID;

constexpr quint32 kCommand = Binding::commandKey;
constexpr quint32 kShift = Binding::shiftKey;

using namespace KeyMapping;

constexpr std::array kArrowKeys { kVK_LeftArrow, kVK_RightArrow, kVK_DownArrow, kVK_UpArrow };

struct DefaultEntry {
    Item item;
    Binding binding;
};

// Undo and redo are listed although action() skips them, since display and conflict checks need
// their bindings. An item without an entry, such as spotlight, has no default here; save gets its
// own in defaultBinding.
constexpr std::array kToolbarDefaults {
    DefaultEntry { Item::rectangle, { kVK_ANSI_R, 0 } },
    DefaultEntry { Item::ellipse, { kVK_ANSI_O, 0 } },
    DefaultEntry { Item::arrow, { kVK_ANSI_A, 0 } },
    DefaultEntry { Item::line, { kVK_ANSI_L, 0 } },
    DefaultEntry { Item::pen, { kVK_ANSI_D, 0 } },
    DefaultEntry { Item::marker, { kVK_ANSI_H, 0 } },
    DefaultEntry { Item::mosaic, { kVK_ANSI_M, 0 } },
    DefaultEntry { Item::eraser, { kVK_ANSI_E, 0 } },
    DefaultEntry { Item::numbered, { kVK_ANSI_N, 0 } },
    DefaultEntry { Item::text, { kVK_ANSI_T, 0 } },
    DefaultEntry { Item::undo, { kVK_ANSI_Z, kCommand } },
    DefaultEntry { Item::redo, { kVK_ANSI_Z, 0 } },
    DefaultEntry { Item::pin, { kVK_ANSI_P, 0 } },
    DefaultEntry { Item::close, { kVK_ANSI_X, 0 } },
};
constexpr Binding kSelectDefault { kVK_ANSI_V, 0 };
constexpr Binding kShapeFillDefault { kVK_ANSI_F, 0 };
constexpr Binding kFileSaveDefault { kVK_ANSI_S, kCommand };

// The pair of integer settings behind save or confirm.
struct HotkeySetting {
    QString keyCode;
    QString modifiers;
};

// Having a setting is what marks an action as stored outside the JSON overrides. Reading, writing
// and restoring all branch on this result, so they agree on where a binding lives.
std::optional<HotkeySetting> hotkeySetting(const EditorShortcutAction& action)
{
    if (action.isToolbar(Item::save)) {
        return HotkeySetting { QStringLiteral("fileSaveHotkeyKeyCode"), QStringLiteral("fileSaveHotkeyModifiers") };
    }
    if (action.isToolbar(Item::confirm)) {
        return HotkeySetting { QStringLiteral("clipboardHotkeyKeyCode"), QStringLiteral("clipboardHotkeyModifiers") };
    }
    return std::nullopt;
}

bool fitsUnsigned32(qint64 value)
{
    // The settings hold signed 64-bit integers. Without this check the cast would wrap, turning
    // 4294967296 into key code 0, which is a valid key.
    return value >= 0 && value <= std::numeric_limits<quint32>::max();
}

// A stored pair that does not fit counts as not customised.
std::optional<Binding> storedHotkey(const HotkeySetting& setting)
{
    const UserDefaults& db = UserDefaults::standard();
    // The key code alone decides whether the pair counts as customised; stored modifiers without
    // it are ignored.
    if (!db.contains(setting.keyCode)) {
        return std::nullopt;
    }
    const qint64 keyCode = db.integerForKey(setting.keyCode);
    const qint64 modifiers = db.integerForKey(setting.modifiers);
    if (!fitsUnsigned32(keyCode) || !fitsUnsigned32(modifiers)) {
        return std::nullopt;
    }
    return Binding { static_cast<quint32>(keyCode), static_cast<quint32>(modifiers) };
}

bool isSeparatelyHandled(const EditorShortcutAction& action)
{
    return action.isToolbar(Item::undo) || action.isToolbar(Item::redo) || action.isToolbar(Item::save)
        || action.isToolbar(Item::confirm);
}

void postChanges(bool hotkeyChanged)
{
    auto& center = NotificationCenter::defaultCenter();
    if (hotkeyChanged) {
        center.post(QString(NotificationNames::hotkeyDidChange));
    }
    center.post(QString(NotificationNames::editorShortcutsDidChange));
}

// These two modifier sets overlap in matching: a binding without modifiers also fires with Shift
// held.
bool noneOrShiftOnly(quint32 modifiers)
{
    return modifiers == 0 || modifiers == kShift;
}

QString actionName(const EditorShortcutAction& action)
{
    switch (action.kind) {
    case EditorShortcutAction::Kind::select:
        return Localizer::string(QStringLiteral("editorShortcutSelect"));
    case EditorShortcutAction::Kind::shapeFill:
        return Localizer::string(QStringLiteral("editorShortcutShapeFill"));
    case EditorShortcutAction::Kind::toolbar:
        break;
    }
    return ToolbarItems::localizedTitle(action.item);
}

} // namespace

namespace EditorShortcutRegistry {

std::optional<EditorShortcutBinding> defaultBinding(const EditorShortcutAction& action)
{
    switch (action.kind) {
    case EditorShortcutAction::Kind::select:
        return kSelectDefault;
    case EditorShortcutAction::Kind::shapeFill:
        return kShapeFillDefault;
    case EditorShortcutAction::Kind::toolbar:
        break;
    }
    // Confirm falls through to the end and has no default binding; displayString supplies a text
    // for that case.
    if (action.item == Item::save) {
        return kFileSaveDefault;
    }
    for (const auto& entry : kToolbarDefaults) {
        if (entry.item == action.item) {
            return entry.binding;
        }
    }
    return std::nullopt;
}

std::optional<EditorShortcutBinding> binding(const EditorShortcutAction& action)
{
    // Runs before the confirm setting is read, so that anything the migration stores is already
    // seen by this call.
    if (action.isToolbar(Item::confirm)) {
        Defaults::migrateLegacySaveHotkeyIfNeeded();
    }
    if (const auto setting = hotkeySetting(action)) {
        if (const auto stored = storedHotkey(*setting)) {
            return stored;
        }
        return defaultBinding(action);
    }
    const EditorShortcutConfiguration configuration = Defaults::editorShortcutConfiguration();
    const auto found = configuration.overrides.constFind(action.storageKey());
    if (found != configuration.overrides.cend()) {
        // The value may be an empty optional, meaning the user's override removes the shortcut. It
        // is returned as it is and must not fall back to the default.
        return found.value();
    }
    return defaultBinding(action);
}

std::optional<QString> displayString(const EditorShortcutAction& action, const EditorShortcutHotkeys& hotkeys)
{
    const auto bound = binding(action);
    if (!bound) {
        if (action.isToolbar(Item::confirm)) {
            return Localizer::string(QStringLiteral("clipboardShortcutDefaultDisplay"));
        }
        return std::nullopt;
    }
    return hotkeys.modifierString(bound->modifiers) + hotkeys.keyString(bound->keyCode);
}

std::optional<EditorShortcutAction> action(const EditorKeyPress& press)
{
    // One read of the overrides for the whole walk.
    const EditorShortcutConfiguration configuration = Defaults::editorShortcutConfiguration();
    // Candidates are tried in the order of allCases, so the first one wins if two share a binding.
    // The lookup repeats the override part of binding(), which would read the configuration again
    // for each candidate. That part is enough because save and confirm, the actions stored
    // elsewhere, are skipped.
    for (const EditorShortcutAction& candidate : EditorShortcutAction::allCases()) {
        if (isSeparatelyHandled(candidate)) {
            continue;
        }
        const auto found = configuration.overrides.constFind(candidate.storageKey());
        const auto bound = found != configuration.overrides.cend() ? found.value() : defaultBinding(candidate);
        if (bound && bound->matches(press.keyCode, press.modifiers)) {
            return candidate;
        }
    }
    return std::nullopt;
}

void setBinding(const EditorShortcutBinding& newBinding, const EditorShortcutAction& action)
{
    if (const auto setting = hotkeySetting(action)) {
        UserDefaults& db = UserDefaults::standard();
        db.setInteger(setting->keyCode, newBinding.keyCode);
        db.setInteger(setting->modifiers, newBinding.modifiers);
        postChanges(true);
        return;
    }
    // The whole configuration is read, changed and written back, since the overrides are stored as
    // one value. The other entries have to be carried over or they would be lost.
    EditorShortcutConfiguration configuration = Defaults::editorShortcutConfiguration();
    configuration.overrides.insert(action.storageKey(), newBinding);
    Defaults::setEditorShortcutConfiguration(configuration);
    postChanges(false);
}

void restoreDefault(const EditorShortcutAction& action)
{
    if (const auto setting = hotkeySetting(action)) {
        UserDefaults& db = UserDefaults::standard();
        db.remove(setting->keyCode);
        db.remove(setting->modifiers);
        postChanges(true);
        return;
    }
    EditorShortcutConfiguration configuration = Defaults::editorShortcutConfiguration();
    // Removing the entry brings the default back, whereas storing an empty binding would leave the
    // action without a shortcut.
    configuration.overrides.remove(action.storageKey());
    Defaults::setEditorShortcutConfiguration(configuration);
    postChanges(false);
}

void restoreAllDefaults()
{
    Defaults::setEditorShortcutConfiguration({});
    UserDefaults& db = UserDefaults::standard();
    for (const Item item : { Item::save, Item::confirm }) {
        // The result is dereferenced unchecked because hotkeySetting has a value for both items in
        // this list. Adding an item without a setting would break that.
        const auto setting = hotkeySetting(EditorShortcutAction::toolbar(item));
        db.remove(setting->keyCode);
        db.remove(setting->modifiers);
    }
    postChanges(true);
}

bool isReserved(const EditorShortcutBinding& candidate)
{
    const quint32 key = candidate.keyCode;
    // These keys, like the arrows below, are refused with any modifiers.
    if (key == kVK_Escape || key == kVK_Delete || key == kVK_ForwardDelete) {
        return true;
    }
    for (const quint32 arrow : kArrowKeys) {
        if (key == arrow) {
            return true;
        }
    }
    // The comparison is exact: Command+C is reserved, but Command+Shift+C is not.
    const bool commandOnly = candidate.modifiers == kCommand;
    return commandOnly && (key == kVK_ANSI_A || key == kVK_ANSI_C || key == kVK_ANSI_V || key == kVK_ANSI_X);
}

// Checks run from reserved keys through the editor's own bindings to the global hot keys, and the
// first refusal is returned. The walk uses binding(), so undo, redo, save and confirm take part
// here although action() ignores them.
std::optional<QString> validationMessage(const EditorShortcutBinding& candidate,
    const EditorShortcutAction& assigningTo, const EditorShortcutHotkeys& hotkeys)
{
    if (isReserved(candidate)) {
        return Localizer::string(QStringLiteral("editorShortcutReserved"));
    }
    for (const EditorShortcutAction& other : EditorShortcutAction::allCases()) {
        // An action does not conflict with itself, so its current binding may be assigned again.
        if (other == assigningTo) {
            continue;
        }
        const auto bound = binding(other);
        if (!bound || bound->keyCode != candidate.keyCode) {
            continue;
        }
        // Equal modifiers collide, and so do none and Shift alone. With R bound, Shift+R is
        // refused because plain R already answers to it, while Command+R passes this test.
        if (bound->modifiers == candidate.modifiers
            || (noneOrShiftOnly(bound->modifiers) && noneOrShiftOnly(candidate.modifiers))) {
            return Localizer::string(QStringLiteral("editorShortcutConflict")).arg(actionName(other));
        }
    }
    // Stays empty for actions other than confirm and save, so no slot is exempted from the
    // conflict check.
    std::optional<EditorShortcutHotkeys::Slot> slot;
    if (assigningTo.isToolbar(Item::confirm)) {
        slot = EditorShortcutHotkeys::Slot::clipboard;
    } else if (assigningTo.isToolbar(Item::save)) {
        slot = EditorShortcutHotkeys::Slot::fileSave;
    }
    if (candidate.modifiers != 0) {
        return hotkeys.conflictMessage(candidate.keyCode, candidate.modifiers, slot);
    }
    // A binding without modifiers also fires with Shift, so both combinations have to be free. The
    // plain one is asked first and its message takes precedence.
    if (auto message = hotkeys.conflictMessage(candidate.keyCode, 0, slot)) {
        return message;
    }
    return hotkeys.conflictMessage(candidate.keyCode, kShift, slot);
}

} // namespace EditorShortcutRegistry
