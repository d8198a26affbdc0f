/*
 * Draws a round icon button in one of two looks, chosen by a selected flag: a dark icon on accent
 * green, or a pale icon on faint white. The setters store a value and ask for a repaint;
 * paintEvent() reads the values when it runs.
 */
#include "History/Panel/HistoryPanelActionButton.h"

#include "History/Panel/HistoryPanelSymbol.h"
#include "UI/AccentGreen.h"

#include <QPainter>

HistoryPanelActionButton::HistoryPanelActionButton(
    const QString& symbolName, const QString& accessibilityLabel, QWidget* parent)
    : HistoryPanelControl(parent)
    , symbolName_(symbolName)
{
    setFixedSize(28, 28);
    setLabel(accessibilityLabel);
}

void HistoryPanelActionButton::setSelected(bool selected)
{
    isSelected_ = selected;
    update();
}

void HistoryPanelActionButton::updateSymbol(const QString& symbolName)
{
    symbolName_ = symbolName;
    update();
}

void HistoryPanelActionButton::setLabel(const QString& label)
{
    setToolTip(label);
    setAccessibleName(label);
}

void HistoryPanelActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor background = isSelected_ ? accentGreen() : QColor(255, 255, 255);
    background.setAlphaF(isSelected_ ? 0.95f : 0.1f);
    painter.setBrush(background);
    // The radius is half of the fixed 28-point side, so the rounded square comes out as a full
    // circle.
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    QColor tint = isSelected_ ? QColor(0, 0, 0) : QColor(255, 255, 255);
    tint.setAlphaF(isSelected_ ? 0.88f : 0.68f);
    const QRectF r = rect();
    // The icon's 13-point square is centred: in 28 points it spans 7.5 to 20.5.
    HistoryPanelSymbol::draw(painter, symbolName_, QRectF(r.center().x() - 6.5, r.center().y() - 6.5, 13, 13), tint);
}
