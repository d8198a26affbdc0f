#pragma once

#include "Settings/SettingsTab.h"

#include <QWidget>

// One tab of the sidebar: an icon chip and the tab's title. A press selects
// the tab at once; Space and Return do the same from the keyboard.
class TabButton : public QWidget {
    Q_OBJECT
public:
    explicit TabButton(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    QSize sizeHint() const override { return { 196, 46 }; }

Q_SIGNALS:
    void activated(SettingsTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SettingsTab tab_;
    QString title_;
    bool selected_ = false;
    bool hovered_ = false;
};
