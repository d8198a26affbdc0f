#pragma once

#include <QAbstractButton>

// The round pin toggle in the panel's corner: a shadowed circle, green while
// pinned. Never takes the keyboard focus.
class PanelPinButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelPinButton(QWidget* parent = nullptr);

    bool isPinned() const { return pinned_; }
    void setPinned(bool pinned);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateAppearance();

    bool pinned_ = false;
};
