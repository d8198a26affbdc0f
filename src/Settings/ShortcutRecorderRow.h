#pragma once

#include "Settings/CardView.h"
#include "Trigger/HotkeyManager.h"

#include <QPointer>

#include <functional>
#include <memory>

class LocalizedTexts;
class QLabel;
class QPushButton;
class QToolButton;
class RecordingKeyMonitor;

// One shortcut of the Shortcuts tab: its title, the current keys, Set (or
// Cancel while recording) and a restore button. While it records, a key
// filter on the whole application takes the next key press; the filter
// exists only then, and keys are never logged.
class ShortcutRecorderRow final : public CardView {
public:
    enum class Kind {
        // A system-wide hot key: needs a modifier unless it is F1 to F20.
        global,
        // The editor's copy: any key, no default.
        copy,
        // The editor's save and the history-image keys: any key, a built-in default.
        builtInDefault,
    };

    struct Definition {
        // The settings prefix ("screenshot" for screenshotHotkeyKeyCode ...).
        const char* action;
        HotkeyManager::HotkeySlot slot;
        Kind kind;
        QString titleKey;
        QString restoreTipKey;
        // What the row shows without a stored shortcut (global and copy rows).
        QString defaultDisplayKey;
        std::optional<HotkeyManager::Action> hotkeyAction;
    };

    struct Callbacks {
        // Before this row starts recording: every other row stops.
        std::function<void(ShortcutRecorderRow*)> willRecord;
        std::function<void()> needsModifier;
        std::function<void(const QString&)> conflict;
    };

    ShortcutRecorderRow(const Definition& definition, HotkeyManager* hotkeys, Callbacks callbacks,
        LocalizedTexts& texts, QWidget* parent = nullptr);
    ~ShortcutRecorderRow() override;

    const Definition& definition() const { return definition_; }
    bool isRecording() const { return recording_; }
    void setClicked();
    void restoreClicked();
    // Ends a recording and keeps the stored shortcut; nothing when idle.
    void cancelRecording();
    void refreshDisplay();

    QString displayText() const;
    QPushButton* setButton() const { return setButton_; }
    QToolButton* restoreButton() const { return restoreButton_; }

private:
    void finishRecording();
    bool handleKey(const class QKeyEvent& event);
    QString keyCodeKey() const;
    QString modifiersKey() const;

    Definition definition_;
    HotkeyManager* hotkeys_;
    Callbacks callbacks_;
    QLabel* field_;
    QPushButton* setButton_;
    QToolButton* restoreButton_;
    bool recording_ = false;
    std::unique_ptr<RecordingKeyMonitor> keyMonitor_;
};
