#pragma once

#include "Editor/Toolbar/EditorShortcutAction.h"
#include "Editor/Toolbar/ToolbarLayout.h"
#include "Platform/NotificationCenter.h"
#include "Settings/SettingsPane.h"

#include <QPointer>

#include <memory>
#include <optional>

class EditorShortcutActionButton;
class HotkeyManager;
class QKeyEvent;
class QMenu;
class QMessageBox;
class QPushButton;
class RecordingKeyMonitor;
class ToolbarLayoutPreviewView;
class ToolbarSlotGridView;

// The editor's toolbar as three grids, the main strip, the side strip and
// the hidden items, with a miniature of the editor above them; every drop
// stores the layout. A click on a tile (or on one of the two extra-action
// buttons) records that action's editor shortcut: the next key pressed is
// checked and stored, Escape cancels.
class ToolbarSettingsPane final : public SettingsPane {
public:
    explicit ToolbarSettingsPane(HotkeyManager* hotkeys = nullptr, QWidget* parent = nullptr);
    ~ToolbarSettingsPane() override;

    void refreshLocalization() override;
    void resetLayout();
    void resetShortcuts();

    void beginShortcutRecording(const EditorShortcutAction& action);
    // Ends a recording in progress, storing nothing (the tab or the window is left).
    void endShortcutRecordingIfActive();
    const std::optional<EditorShortcutAction>& recordingAction() const { return recordingAction_; }
    bool hasKeyMonitor() const { return keyMonitor_ != nullptr; }
    // Opens the shortcut menu of the action at a global position and returns it.
    QMenu* showShortcutContextMenu(const EditorShortcutAction& action, QWidget* from, QPoint globalPosition);

    ToolbarLayoutPreviewView* preview() const { return preview_; }
    ToolbarSlotGridView* primaryGrid() const { return primary_; }
    ToolbarSlotGridView* sideGrid() const { return side_; }
    ToolbarSlotGridView* hiddenGrid() const { return hidden_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* shortcutResetButton() const { return shortcutReset_; }
    EditorShortcutActionButton* selectShortcutButton() const { return selectButton_; }
    EditorShortcutActionButton* shapeFillShortcutButton() const { return shapeFillButton_; }
    QLabel* shortcutHint() const { return shortcutHint_; }
    // The refused key's alert while it is open.
    QMessageBox* shortcutAlert() const;

private:
    ToolbarSlotGridView* addSection(QVBoxLayout* card, const char* titleKey, const char* hintKey, int spacingAfter);
    QLabel* hintLabel(const char* key);
    void syncFromWorkingLayout();
    void collectWorkingLayout();
    void storeLayout();
    void finishShortcutRecording();
    bool handleRecordingKey(const QKeyEvent& event);
    void refreshShortcutPresentation();
    void presentShortcutAlert(const QString& message);
    void clearShortcut(const EditorShortcutAction& action);

    HotkeyManager* hotkeys_;
    ToolbarLayout workingLayout_;
    ToolbarLayoutPreviewView* preview_ = nullptr;
    ToolbarSlotGridView* primary_ = nullptr;
    ToolbarSlotGridView* side_ = nullptr;
    ToolbarSlotGridView* hidden_ = nullptr;
    QLabel* shortcutHint_ = nullptr;
    EditorShortcutActionButton* selectButton_ = nullptr;
    EditorShortcutActionButton* shapeFillButton_ = nullptr;
    QPushButton* shortcutReset_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::optional<EditorShortcutAction> recordingAction_;
    std::unique_ptr<RecordingKeyMonitor> keyMonitor_;
    QPointer<QMessageBox> alert_;
    std::unique_ptr<NotificationCenter::ObserverToken> shortcutsObserver_;
    std::unique_ptr<NotificationCenter::ObserverToken> hotkeyObserver_;
};
