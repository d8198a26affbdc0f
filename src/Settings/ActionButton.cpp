/*
 * Paints and drives a hand-drawn button whose hover and press look is a single white background
 * alpha. The mouse, enter, leave and enabled-change handlers set that alpha and ask for a repaint,
 * and paintEvent turns it into the rounded backdrop. The signal goes out on the press itself or
 * from the keyboard, so a release merely settles the highlight.
 */
#include "Settings/ActionButton.h"

#include "Settings/SettingsStyle.h"

#include <QKeyEvent>
#include <QPainter>

using SettingsStyle::white;

ActionButton::ActionButton(QWidget* parent)
    : QWidget(parent)
    , tint_(SettingsStyle::systemGreen())
{
    setFixedHeight(46);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Hides QWidget::update(), which is why plain repaint requests in this class are written with the
// QWidget:: prefix.
void ActionButton::update(const QString& glyph, const QString& title, const QColor& tint)
{
    glyph_ = glyph;
    title_ = title;
    tint_ = tint;
    setAccessibleName(title);
    QWidget::update();
}

void ActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (backgroundAlpha_ > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(backgroundAlpha_));
        painter.drawRoundedRect(bounds, 12, 12);
    }
    // At the fixed height of 46 the top is (46 - 28) / 2 + 0.5 = 9.5; the half pixels let the
    // 1-pixel outline fill whole pixels.
    const QRectF chip(12.5, (height() - 28) / 2.0 + 0.5, 27, 27);
    painter.setPen(QPen(white(0.10), 1));
    painter.setBrush(white(0.06));
    painter.drawRoundedRect(chip, 8, 8);
    painter.setPen(tint_);
    painter.setFont(SettingsStyle::font(15, QFont::DemiBold));
    painter.drawText(chip, Qt::AlignCenter, glyph_);
    painter.setFont(SettingsStyle::font(14, QFont::DemiBold));
    painter.drawText(
        QRectF(chip.right() + 12, 0, width() - chip.right() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
}

void ActionButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!isEnabled()) {
        return;
    }
    backgroundAlpha_ = 0.10;
    // repaint() draws at once, so the pressed look is on screen before the slots of triggered()
    // run.
    repaint();
    Q_EMIT triggered();
}

void ActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    backgroundAlpha_ = underMouse() ? 0.05 : 0;
    QWidget::update();
}

void ActionButton::keyPressEvent(QKeyEvent* event)
{
    if (isEnabled() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT triggered();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ActionButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled()) {
        backgroundAlpha_ = 0.05;
        QWidget::update();
    }
    QWidget::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent* event)
{
    backgroundAlpha_ = 0;
    QWidget::update();
    QWidget::leaveEvent(event);
}

void ActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Drops a highlight left from hovering, since enterEvent lights the button only while it
        // is enabled.
        backgroundAlpha_ = 0;
        QWidget::update();
    }
    QWidget::changeEvent(event);
}
