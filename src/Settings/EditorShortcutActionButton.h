#pragma once

#include "Editor/Toolbar/EditorShortcutAction.h"

#include <QPushButton>

#include <functional>

// An editor action without a toolbar tile (selection mode, cycling the shape
// fill): its name and shortcut. A click records a new shortcut, a right
// click opens the shortcut menu.
class EditorShortcutActionButton final : public QPushButton {
public:
    explicit EditorShortcutActionButton(const EditorShortcutAction& action, QWidget* parent = nullptr);

    const EditorShortcutAction& shortcutAction() const { return action_; }
    std::function<void(const EditorShortcutAction&)> onActivate;
    std::function<void(const EditorShortcutAction&, QWidget*, QPoint)> onContextMenu;

    bool isRecordingShortcut() const { return recording_; }
    void setRecordingShortcut(bool recording) { recording_ = recording; }
    void refreshTitle();

    // The action's name in the current language.
    static QString actionName(const EditorShortcutAction& action);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    EditorShortcutAction action_;
    bool recording_ = false;
};
