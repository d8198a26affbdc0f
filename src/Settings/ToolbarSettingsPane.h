#pragma once

#include "Settings/SettingsPane.h"

class QPushButton;
class ToolbarLayoutPreviewView;
class ToolbarSlotGridView;

// The editor's toolbar as three grids, the main strip, the side strip and
// the hidden items; every drop stores the layout.
class ToolbarSettingsPane final : public SettingsPane {
public:
    explicit ToolbarSettingsPane(QWidget* parent = nullptr);

    void refreshLocalization() override;
    void resetLayout();

    ToolbarLayoutPreviewView* preview() const { return preview_; }
    ToolbarSlotGridView* primaryGrid() const { return primary_; }
    ToolbarSlotGridView* sideGrid() const { return side_; }
    ToolbarSlotGridView* hiddenGrid() const { return hidden_; }
    QPushButton* resetButton() const { return reset_; }

private:
    ToolbarSlotGridView* addGrid(const char* titleKey);
    void loadLayout();
    void storeLayout();

    ToolbarLayoutPreviewView* preview_ = nullptr;
    ToolbarSlotGridView* primary_ = nullptr;
    ToolbarSlotGridView* side_ = nullptr;
    ToolbarSlotGridView* hidden_ = nullptr;
    QPushButton* reset_ = nullptr;
};
