/*
 * Turns an arc by advancing an angle on a timer that runs only between start and stop, so a
 * stopped spinner causes no repaints.
 */
#include "UI/BusySpinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(QWidget* parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
{
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a turn in about 0.96 s; the modulo keeps the
        // angle between 0 and 330.
        angle_ = (angle_ + 30) % 360;
        update();
    });
    hide();
}

void BusySpinner::start()
{
    timer_->start();
    show();
}

void BusySpinner::stop()
{
    timer_->stop();
    hide();
}

bool BusySpinner::isSpinning() const
{
    return timer_->isActive();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the arc turn clockwise.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}
