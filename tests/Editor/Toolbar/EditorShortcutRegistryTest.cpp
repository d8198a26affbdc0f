/*
 * Exercises how editor shortcuts are looked up, checked for conflicts, stored and restored. Key
 * presses go through the registry's action lookup, while binding reports the key assigned to an
 * action; the two can differ, as save has a binding the lookup does not return. Validation weighs
 * reserved keys, the editor's own bindings and global shortcuts supplied by a fake. The tests work
 * on the defaults database, so each creates its ScopedDefaults before anything reads or writes a
 * setting.
 */
#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "support/editor/FakeEditorShortcutHotkeys.h"
#include "Platform/NotificationCenter.h"
#include "support/TestSupport.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <gtest/gtest.h>

namespace {

using Action = EditorShortcutAction;
using Binding = EditorShortcutBinding;
using Item = ToolbarItemID;

constexpr quint32 kCtrl = Binding::commandKey;
constexpr quint32 kShift = Binding::shiftKey;
constexpr quint32 kAlt = Binding::optionKey;

// macOS key codes by physical position.
constexpr quint32 kR = 15;
constexpr quint32 kZ = 6;
constexpr quint32 kV = 9;
constexpr quint32 kF = 3;
constexpr quint32 kS = 1;
constexpr quint32 kG = 5;
constexpr quint32 kC = 8;

std::optional<Action> actionFor(quint32 keyCode, quint32 modifiers)
{
    return EditorShortcutRegistry::action({ keyCode, modifiers, false });
}

// A binding without modifiers also accepts Shift, so R and Shift+R both reach rectangle, whereas
// Ctrl or Alt makes a different shortcut. A binding with modifiers needs an exact match: Ctrl+Z is
// undo but Ctrl+Shift+Z is not.
TEST(EditorShortcutRegistryTest, DefaultBindingsDispatchWithCtrlAsCommand)
{
    TestSupport::ScopedDefaults defaults;
    EXPECT_EQ(actionFor(kR, 0), Action::toolbar(Item::rectangle));
    EXPECT_EQ(actionFor(kR, kShift), Action::toolbar(Item::rectangle)); // an upper-case R
    EXPECT_FALSE(actionFor(kR, kCtrl).has_value());
    EXPECT_FALSE(actionFor(kR, kAlt).has_value());
    EXPECT_EQ(actionFor(kV, 0), Action::select());
    EXPECT_EQ(actionFor(kF, 0), Action::shapeFill());
    EXPECT_EQ(actionFor(7, 0), Action::toolbar(Item::close));

    // Undo, redo, save and confirm have entry points of their own.
    EXPECT_FALSE(actionFor(kZ, kCtrl).has_value());
    EXPECT_FALSE(actionFor(kZ, 0).has_value());
    EXPECT_FALSE(actionFor(kS, kCtrl).has_value());

    const auto undo = EditorShortcutRegistry::binding(Action::toolbar(Item::undo));
    ASSERT_TRUE(undo.has_value());
    EXPECT_TRUE(undo->matches(kZ, kCtrl));
    EXPECT_FALSE(undo->matches(kZ, kCtrl | kShift));
    const auto redo = EditorShortcutRegistry::binding(Action::toolbar(Item::redo));
    ASSERT_TRUE(redo.has_value());
    // Redo is plain Z, so it takes Z and Shift+Z. Ctrl+Z must stay out, or one press would fit
    // both undo and redo.
    EXPECT_TRUE(redo->matches(kZ, 0));
    EXPECT_TRUE(redo->matches(kZ, kShift));
    EXPECT_FALSE(redo->matches(kZ, kCtrl));
    EXPECT_EQ(EditorShortcutRegistry::binding(Action::toolbar(Item::save)), (Binding { kS, kCtrl }));
    EXPECT_FALSE(EditorShortcutRegistry::binding(Action::toolbar(Item::confirm)).has_value());
    EXPECT_FALSE(EditorShortcutRegistry::binding(Action::toolbar(Item::spotlight)).has_value());
    // Caps Lock and other bits are ignored.
    EXPECT_TRUE(undo->matches(kZ, kCtrl | 0x400));
}

TEST(EditorShortcutRegistryTest, RefusedBindings)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    // Shift+G alone is taken, yet plain G is refused below with this same text, because a plain
    // key also answers to Shift and its shifted form is checked too.
    hotkeys.taken[{ kG, kShift }] = QStringLiteral("Used by the screenshot shortcut");
    const QString reserved = Localizer::string(QStringLiteral("editorShortcutReserved"));
    const auto conflictNaming
        = [](const QString& name) { return Localizer::string(QStringLiteral("editorShortcutConflict")).arg(name); };
    struct Case {
        const char* name;
        Binding binding;
        Action action;
        QString message;
    };
    // Conflicts follow the same Shift tolerance as dispatch, so Shift+R clashes with rectangle's
    // plain R. Plain Z and Ctrl+S clash as well, although the lookup returns nothing for them. A,
    // C, V and X are reserved together with Ctrl; plain V is refused as select's key instead.
    const std::vector<Case> refused {
        { "V for rectangle", { kV, 0 }, Action::toolbar(Item::rectangle),
            conflictNaming(Localizer::string(QStringLiteral("editorShortcutSelect"))) },
        { "Shift+R for ellipse", { kR, kShift }, Action::toolbar(Item::ellipse),
            conflictNaming(ToolbarItems::localizedTitle(Item::rectangle)) },
        { "plain Z", { kZ, 0 }, Action::toolbar(Item::pen), conflictNaming(ToolbarItems::localizedTitle(Item::redo)) },
        { "Ctrl+S", { kS, kCtrl }, Action::toolbar(Item::pin),
            conflictNaming(ToolbarItems::localizedTitle(Item::save)) },
        { "plain G against a global Shift+G", { kG, 0 }, Action::toolbar(Item::pin),
            QStringLiteral("Used by the screenshot shortcut") },
        { "Escape", { 53, 0 }, Action::toolbar(Item::pin), reserved },
        { "Escape with Ctrl", { 53, kCtrl }, Action::toolbar(Item::pin), reserved },
        { "left arrow with Alt", { 123, kAlt }, Action::toolbar(Item::pin), reserved },
        { "up arrow", { 126, 0 }, Action::toolbar(Item::pin), reserved },
        { "Delete with Shift", { 51, kShift }, Action::toolbar(Item::pin), reserved },
        { "Forward Delete", { 117, 0 }, Action::toolbar(Item::pin), reserved },
        { "Ctrl+A", { 0, kCtrl }, Action::toolbar(Item::pin), reserved },
        { "Ctrl+C", { kC, kCtrl }, Action::toolbar(Item::pin), reserved },
        { "Ctrl+V", { kV, kCtrl }, Action::toolbar(Item::pin), reserved },
        { "Ctrl+X", { 7, kCtrl }, Action::toolbar(Item::pin), reserved },
    };
    for (const Case& c : refused) {
        EXPECT_EQ(EditorShortcutRegistry::validationMessage(c.binding, c.action, hotkeys), c.message) << c.name;
    }
    // Near misses of the refused list: Ctrl+C is reserved but Ctrl+Shift+C is free, and Ctrl+R
    // does not clash with plain R. Ctrl+G passes because the shifted form is tried for plain keys,
    // not for keys with Ctrl.
    const std::vector<std::pair<Binding, Action>> accepted {
        { { kR, kCtrl }, Action::toolbar(Item::ellipse) },
        { { kC, kCtrl | kShift }, Action::toolbar(Item::pin) },
        { { kR, 0 }, Action::toolbar(Item::rectangle) }, // its own binding
        { { kG, kCtrl }, Action::toolbar(Item::pin) },
    };
    for (const auto& [binding, action] : accepted) {
        EXPECT_FALSE(EditorShortcutRegistry::validationMessage(binding, action, hotkeys).has_value())
            << binding.keyCode << " " << binding.modifiers;
    }
}

// The slot tells the global check which setting is being edited: clipboard for confirm, fileSave
// for save. Plain G costs two queries, with modifiers 0 and then Shift, while Ctrl+Alt+G costs
// one.
TEST(EditorShortcutRegistryTest, GlobalCheckPassesTheSlotAndTriesShiftForPlainKeys)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    EXPECT_FALSE(EditorShortcutRegistry::validationMessage({ kG, 0 }, Action::toolbar(Item::confirm), hotkeys));
    ASSERT_EQ(hotkeys.queries.size(), 2u);
    EXPECT_EQ(hotkeys.queries[0].modifiers, 0u);
    EXPECT_EQ(hotkeys.queries[1].modifiers, kShift);
    EXPECT_EQ(hotkeys.queries[0].slot, EditorShortcutHotkeys::Slot::clipboard);
    // The fake keeps appending, so without this the next size would be 3 instead of 1.
    hotkeys.queries.clear();
    EXPECT_FALSE(EditorShortcutRegistry::validationMessage({ kG, kCtrl | kAlt }, Action::toolbar(Item::save), hotkeys));
    ASSERT_EQ(hotkeys.queries.size(), 1u);
    EXPECT_EQ(hotkeys.queries[0].slot, EditorShortcutHotkeys::Slot::fileSave);
}

// Rectangle's shortcut is kept as an override in the editor configuration, whereas save is written
// to the file save hotkey setting and must not appear among the overrides, where a second copy
// could disagree with it.
TEST(EditorShortcutRegistryTest, OverridesSaveAndConfirmLiveInTheirSettingsAndPostInOrder)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    std::vector<QString> posted;
    auto& center = NotificationCenter::defaultCenter();
    const auto a = center.addObserver(QString(NotificationNames::hotkeyDidChange), [&] { posted.push_back("hotkey"); });
    const auto b
        = center.addObserver(QString(NotificationNames::editorShortcutsDidChange), [&] { posted.push_back("editor"); });

    EditorShortcutRegistry::setBinding({ kR, kCtrl }, Action::toolbar(Item::rectangle));
    EditorShortcutRegistry::setBinding({ kS, kCtrl | kShift }, Action::toolbar(Item::save));
    EXPECT_EQ(actionFor(kR, kCtrl), Action::toolbar(Item::rectangle));
    EXPECT_FALSE(actionFor(kR, 0).has_value());
    EXPECT_EQ(defaults.db().integerForKey(QStringLiteral("fileSaveHotkeyModifiers")), kCtrl | kShift);
    EXPECT_EQ(
        EditorShortcutRegistry::displayString(Action::toolbar(Item::save), hotkeys), QStringLiteral("Ctrl+Shift+S"));
    EXPECT_FALSE(Defaults::editorShortcutConfiguration().overrides.contains(QStringLiteral("toolbar.save")));

    // An override without a binding takes the shortcut away, tooltip included.
    auto configuration = Defaults::editorShortcutConfiguration();
    // An absent key means the default applies, while a key holding nullopt means no shortcut at
    // all. Erasing the entry instead would bring plain R back.
    configuration.overrides.insert(QStringLiteral("toolbar.rectangle"), std::nullopt);
    Defaults::setEditorShortcutConfiguration(configuration);
    EXPECT_FALSE(actionFor(kR, kCtrl).has_value());
    EXPECT_EQ(ToolbarItems::tooltip(Item::rectangle, hotkeys), ToolbarItems::localizedTitle(Item::rectangle));

    // Drops what the earlier calls posted, so the comparison below covers restoreDefault alone.
    posted.clear();
    EditorShortcutRegistry::restoreDefault(Action::toolbar(Item::save));
    EXPECT_EQ(EditorShortcutRegistry::binding(Action::toolbar(Item::save)), (Binding { kS, kCtrl }));
    EXPECT_EQ(posted, (std::vector<QString> { "hotkey", "editor" }));

    EditorShortcutRegistry::restoreAllDefaults();
    EXPECT_EQ(actionFor(kR, 0), Action::toolbar(Item::rectangle));
}

TEST(EditorShortcutRegistryTest, StoredDataInJsonAndUnreadableData)
{
    TestSupport::ScopedDefaults defaults;
    const QString key = QStringLiteral("editor.shortcutConfiguration.v1");
    // Code 15 with modifiers 256 is Ctrl+R. The empty object for pin is an override without a
    // binding, so its default key, 35, stops dispatching.
    defaults.db().setData(
        key, R"({"overrides":{"toolbar.rectangle":{"binding":{"keyCode":15,"modifiers":256}},"toolbar.pin":{}}})");
    EXPECT_EQ(actionFor(kR, kCtrl), Action::toolbar(Item::rectangle));
    EXPECT_FALSE(actionFor(35, 0).has_value());
    EXPECT_EQ(EditorShortcutConfiguration::fromJson(Defaults::editorShortcutConfiguration().toJson()),
        Defaults::editorShortcutConfiguration());

    // Covers text that is not JSON, a root that is an array, and an object without overrides; all
    // three fall back to the default bindings.
    for (const QByteArray& bad : { QByteArray("not json"), QByteArray("[1,2]"), QByteArray(R"({"other":{}})") }) {
        defaults.db().setData(key, bad);
        EXPECT_EQ(actionFor(kR, 0), Action::toolbar(Item::rectangle)) << bad.toStdString();
        EXPECT_EQ(actionFor(35, 0), Action::toolbar(Item::pin)) << bad.toStdString();
        // Reading leaves the stored data alone.
        EXPECT_EQ(defaults.db().dataForKey(key), bad);
    }
}

TEST(EditorShortcutRegistryTest, StoredHotkeysThatDoNotFitCountAsNotCustomised)
{
    TestSupport::ScopedDefaults defaults;
    // A key code is unsigned and cannot hold -1, so save stays on Ctrl+S instead of wrapping round
    // to a huge code.
    defaults.db().setInteger(QStringLiteral("fileSaveHotkeyKeyCode"), -1);
    defaults.db().setInteger(QStringLiteral("fileSaveHotkeyModifiers"), 256);
    EXPECT_EQ(EditorShortcutRegistry::binding(Action::toolbar(Item::save)), (Binding { kS, kCtrl }));
    // The legacy copy shortcut moves into the clipboard pair on first read.
    defaults.db().setInteger(QStringLiteral("saveHotkeyKeyCode"), 36);
    defaults.db().setInteger(QStringLiteral("saveHotkeyModifiers"), 0);
    EXPECT_EQ(EditorShortcutRegistry::binding(Action::toolbar(Item::confirm)), (Binding { 36, 0 }));
}

} // namespace
