/*
 * Holds what the style choices share: a tip, a selected flag that sets the icon colour, and a tap
 * callback. A tap does not change the flag here; whoever handles onTap calls setSelected.
 */
#include "Editor/Window/StyleOptionView.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/HoverToolTip.h"
#include "UI/ToolTipWindow.h"

#include <QMouseEvent>

StyleOptionView::StyleOptionView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , hoverTip_(new HoverToolTip(this))
{
    setGeometry(frame);
    setCursor(Qt::PointingHandCursor);
}

QString StyleOptionView::hoverTip() const
{
    return hoverTip_->text();
}

void StyleOptionView::setHoverTip(const QString& text)
{
    hoverTip_->setText(text);
    // The tip doubles as the accessible name, as the view shows no text of its own.
    setAccessibleName(text);
}

void StyleOptionView::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void StyleOptionView::mousePressEvent(QMouseEvent* event)
{
    ToolTipWindow::hide();
    // The tap fires on press, not on release, and only for the left button; the tooltip is hidden
    // for any button.
    if (event->button() == Qt::LeftButton && onTap) {
        onTap(*this);
    }
}

QColor StyleOptionView::iconColor() const
{
    if (selected_) {
        return accentGreen();
    }
    QColor color = AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this));
    color.setAlphaF(0.55f);
    return color;
}
