/*
 * Draws a tile for one panel mode and reports when the user picks it. A mouse press, Space or
 * Return only emits activated: the tile does not select itself, and its owner calls setSelected
 * once it has decided. The look comes from the selected, hovered and enabled states, and a change
 * to any of them schedules a repaint.
 */
#include "Settings/HistoryPanelModeOptionView.h"

#include "Settings/SettingsStyle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

HistoryPanelModeOptionView::HistoryPanelModeOptionView(Mode mode, QWidget* parent)
    : QWidget(parent)
    , mode_(mode)
    , title_(SettingsStyle::label(QString(), 13, QFont::DemiBold, SettingsStyle::white(0.94), this))
    , subtitle_(SettingsStyle::label(QString(), 11, QFont::Medium, SettingsStyle::white(0.58), this))
{
    subtitle_->setWordWrap(true);
    setMinimumHeight(92);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    // The wide right margin keeps text clear of the check mark: the circle is 18 wide and sits 14
    // from the edge, taking 32 of the 40.
    layout->setContentsMargins(14, 18, 40, 14);
    layout->setSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addStretch(1);
    // Presses on the labels go through to the tile, so its whole area reacts.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyAppearance();
}

void HistoryPanelModeOptionView::setSelected(bool selected)
{
    selected_ = selected;
    applyAppearance();
}

void HistoryPanelModeOptionView::applyAppearance()
{
    SettingsStyle::setTextColor(title_, SettingsStyle::white(isEnabled() ? 0.94 : 0.4));
    SettingsStyle::setTextColor(subtitle_, SettingsStyle::white(isEnabled() ? 0.58 : 0.35));
    update();
}

void HistoryPanelModeOptionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double factor = isEnabled() ? 1.0 : 0.42;
    // Selection wins over hover, so a selected tile looks the same under the pointer.
    double fill = 0.018;
    if (selected_) {
        fill = 0.052;
    } else if (hovered_) {
        fill = 0.044;
    }
    const double borderWidth = selected_ ? 2 : 1;
    // The inset is half the border width, 1 when selected and 0.5 otherwise, so the stroke stays
    // inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath path;
    path.addRoundedRect(bounds, 13, 13);
    painter.fillPath(path, SettingsStyle::white(fill * factor));
    QColor border = selected_ ? SettingsStyle::accentBlue() : SettingsStyle::white(0.09 * factor);
    painter.setPen(QPen(border, borderWidth));
    painter.drawPath(path);
    if (selected_) {
        QColor check = SettingsStyle::accentBlue();
        check.setAlphaF(float(factor));
        // In a tile 200 wide the circle runs from 168 to 186.
        const QRectF circle(width() - 14 - 18, 18, 18, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(check);
        painter.drawEllipse(circle);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF mark[] = { circle.topLeft() + QPointF(5, 9.5), circle.topLeft() + QPointF(8, 12.5),
            circle.topLeft() + QPointF(13, 6.5) };
        painter.drawPolyline(mark, 3);
    }
}

void HistoryPanelModeOptionView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (isEnabled()) {
        Q_EMIT activated();
    }
}

void HistoryPanelModeOptionView::keyPressEvent(QKeyEvent* event)
{
    if (isEnabled() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        Q_EMIT activated();
        return;
    }
    // Other keys go to the base class, which ignores them so that they can reach the parent.
    QWidget::keyPressEvent(event);
}

void HistoryPanelModeOptionView::enterEvent(QEnterEvent* event)
{
    // A disabled tile does not take the hover look.
    hovered_ = isEnabled();
    update();
    QWidget::enterEvent(event);
}

void HistoryPanelModeOptionView::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void HistoryPanelModeOptionView::changeEvent(QEvent* event)
{
    // Qt also sends this event when a parent widget is enabled or disabled, so the tile follows
    // that too. While disabled it drops out of the tab order.
    if (event->type() == QEvent::EnabledChange) {
        setFocusPolicy(isEnabled() ? Qt::TabFocus : Qt::NoFocus);
        applyAppearance();
    }
    QWidget::changeEvent(event);
}
