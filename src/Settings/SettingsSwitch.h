#pragma once

#include <QAbstractButton>

// The small on/off switch of a settings row.
class SettingsSwitch : public QAbstractButton {
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 32, 18 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
