/*
 * Shows an editor action with its shortcut and reports clicks through two callbacks that the owner
 * sets. The button does not change shortcuts itself. After setRecordingShortcut() or a shortcut
 * change the owner has to call refreshTitle(), because the setter just stores the flag.
 */
#include "Settings/EditorShortcutActionButton.h"

#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Settings/LocalizedTexts.h"
#include "Settings/SettingsStyle.h"

#include <QMouseEvent>

EditorShortcutActionButton::EditorShortcutActionButton(const EditorShortcutAction& action, QWidget* parent)
    : QPushButton(parent)
    , action_(action)
{
    setFont(SettingsStyle::font(13, QFont::Normal));
    setMinimumHeight(28);
    connect(this, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an unset callback is skipped.
        if (onActivate) {
            onActivate(action_);
        }
    });
    refreshTitle();
}

QString EditorShortcutActionButton::actionName(const EditorShortcutAction& action)
{
    switch (action.kind) {
    case EditorShortcutAction::Kind::select:
        return localized("editorShortcutSelect");
    case EditorShortcutAction::Kind::shapeFill:
        return localized("editorShortcutShapeFill");
    // Toolbar actions take their name from their item, below the switch.
    case EditorShortcutAction::Kind::toolbar:
        break;
    }
    return ToolbarItems::localizedTitle(action.item);
}

void EditorShortcutActionButton::refreshTitle()
{
    QString display;
    if (recording_) {
        // While recording, an ellipsis takes the place of the shortcut.
        display = QStringLiteral("\u2026");
    } else {
        const auto shown = EditorShortcutRegistry::displayString(action_, HotkeyManagerShortcutNames());
        display = shown ? *shown : localized("toolbarSettingsShortcutNone");
    }
    const QString title = actionName(action_) + QStringLiteral("  ") + display;
    setText(title);
    setToolTip(title);
}

void EditorShortcutActionButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Right presses stop here and do not reach QPushButton; the global position tells the
        // owner where the pointer was.
        event->accept();
        if (onContextMenu) {
            onContextMenu(action_, this, event->globalPosition().toPoint());
        }
        return;
    }
    QPushButton::mousePressEvent(event);
}
