#pragma once

#include "Editor/Toolbar/ToolbarItemID.h"

#include <QAbstractButton>
#include <QImage>

class QPainter;

// A square icon button of the editor's strips and style bars. The icon is
// drawn in the state's colour (normal or selected), on the selected fill when
// selected, dimmed when disabled or held down.
class HoverToolTip;

class ToolButton : public QAbstractButton {
    Q_OBJECT
public:
    // icon: black on transparent; its shape is recoloured when drawn.
    ToolButton(
        const QImage& icon, ToolbarIconColor normalColor, ToolbarIconColor selectedColor, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    const QString& hoverTip() const;
    void setHoverTip(const QString& text);
    // Enabled at alpha 1, disabled at 0.35.
    void setEnabledDimming(bool enabled);
    // The whole view's opacity: 0.35 while dimmed as disabled.
    double viewAlpha() const;

    // The colour of the state as it resolves for the widget's appearance.
    QColor stateColor() const;
    static QColor resolve(ToolbarIconColor color, const QWidget& widget);

    // Drawing shared with the strip's other controls: the selected or pressed
    // fill, and the icon recoloured and centred.
    static void paintSelectedFill(QPainter& painter, const QWidget& widget);
    static void paintIcon(QPainter& painter, const QWidget& widget, const QImage& icon, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage icon_;
    ToolbarIconColor normalColor_;
    ToolbarIconColor selectedColor_;
    bool selected_ = false;
    HoverToolTip* hoverTip_;
};
