#pragma once

#include "History/Panel/HistoryPanelControl.h"

// A 28-point round icon button of the panel's header.
class HistoryPanelActionButton final : public HistoryPanelControl {
public:
    HistoryPanelActionButton(const QString& symbolName, const QString& accessibilityLabel, QWidget* parent = nullptr);

    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    const QString& symbolName() const { return symbolName_; }
    void updateSymbol(const QString& symbolName);
    // Tool tip and accessibility label together.
    void setLabel(const QString& label);

    QSize sizeHint() const override { return { 28, 28 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbolName_;
    bool isSelected_ = false;
};
