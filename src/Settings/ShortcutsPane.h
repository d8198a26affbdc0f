#pragma once

#include "Settings/SettingsPane.h"

#include <QPointer>

#include <vector>

class HotkeyManager;
class QMessageBox;
class QPushButton;
class ShortcutRecorderRow;

// The twenty shortcuts of the program, one recorder row each, and Reset All.
// At most one row records at a time.
class ShortcutsPane final : public SettingsPane {
public:
    ShortcutsPane(HotkeyManager* hotkeys, QWidget* parent = nullptr);

    // Ends every recording in progress.
    void cancelShortcutRecordings();
    void refreshAllDisplays();
    void resetAll();
    void refreshLocalization() override;

    const std::vector<ShortcutRecorderRow*>& rows() const { return rows_; }
    ShortcutRecorderRow* row(const char* action) const;
    QPushButton* resetButton() const { return resetButton_; }
    // The alert of a refused combination while it is open.
    QMessageBox* alert() const;

private:
    void presentAlert(const QString& title, const QString& message);

    std::vector<ShortcutRecorderRow*> rows_;
    QPushButton* resetButton_ = nullptr;
    QPointer<QMessageBox> alert_;
};
