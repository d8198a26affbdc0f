/*
 * Lays one round button over each QR code and passes the picked choice to a callback. The
 * constructor creates the buttons in the order of the choices, so buttons_[i] belongs to
 * choices_[i], and layoutButtons() relies on that. Layout runs once at construction and again on
 * each resize, and it rebuilds the mask together with the positions. Positions are computed in
 * y-up points and flipped to widget coordinates at the last step.
 */
#include "Editor/Window/QRCodeChoiceOverlayView.h"

#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include <algorithm>

namespace {

const QColor kSystemGreen = QColor::fromRgbF(0.2f, 0.78f, 0.35f);

} // namespace

QRCodeChoiceButton::QRCodeChoiceButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void QRCodeChoiceButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QColor glow = kSystemGreen;
    // The glow: a few widening rings fading out instead of a shadow.
    for (int i = 0; i < 4; ++i) {
        // Four discs lie on top of each other, inset by 2, 3.5, 5 and 6.5, each at alpha 0.0875,
        // so the colour builds up inwards.
        glow.setAlphaF(0.35f / 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(bounds.adjusted(2 + i * 1.5, 2 + i * 1.5, -2 - i * 1.5, -2 - i * 1.5));
    }
    glow.setAlphaF(0.18f);
    painter.setBrush(glow);
    painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
    painter.setBrush(isDown() ? QColor::fromRgbF(0.02f, 0.58f, 0.22f) : QColor::fromRgbF(0.02f, 0.78f, 0.32f));
    painter.drawEllipse(bounds.adjusted(8, 8, -8, -8));
    painter.setBrush(Qt::NoBrush);
    // The pen is 1.5 wide on an inset of 9.5, so the white ring covers 8.75 to 10.25 and stays
    // inside the disc, which starts at 8.
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.72f), 1.5));
    painter.drawEllipse(bounds.adjusted(9.5, 9.5, -9.5, -9.5));
    const QPointF c = bounds.center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - 15, c.y());
    arrow.lineTo(c.x() + 13, c.y());
    // The head is one continuous line through the tip, so the round join applies there.
    arrow.moveTo(c.x() + 2, c.y() - 11);
    arrow.lineTo(c.x() + 13, c.y());
    arrow.lineTo(c.x() + 2, c.y() + 11);
    painter.strokePath(arrow, QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QRCodeChoiceOverlayView::QRCodeChoiceOverlayView(const QRect& frame, std::vector<QRCodeChoice> choices,
    std::function<void(const QRCodeChoice&)> onChoose, QWidget* parent)
    : QWidget(parent)
    , choices_(std::move(choices))
    , onChoose_(std::move(onChoose))
{
    setGeometry(frame);
    QPointer<QRCodeChoiceOverlayView> overlay(this);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        auto* button = new QRCodeChoiceButton(this);
        button->setToolTip(Localizer::string(QStringLiteral("copyQRCodeContent")));
        // Capturing the index is enough, because choices_ does not change after construction.
        connect(button, &QAbstractButton::clicked, this, [overlay, i] {
            if (overlay && overlay->onChoose_) {
                // A copy: choosing ends the editor, which deletes this view.
                const QRCodeChoice choice = overlay->choices_[i];
                overlay->onChoose_(choice);
            }
        });
        buttons_.push_back(button);
    }
    // Laid out here as well, since Qt holds back the resize event of a hidden widget until it is
    // shown.
    layoutButtons();
}

QPointF QRCodeChoiceOverlayView::buttonCenter(const QRectF& anchorRect, QSizeF viewSize)
{
    QPointF centre = anchorRect.center();
    // Half a button plus a margin of 4 makes 36. In a view 200 wide a centre at x = 10 moves to 36
    // and one at 190 moves to 164. Each axis is handled on its own, and one no longer than a
    // button keeps the code's own centre.
    const double half = QRCodeChoiceButton::side / 2.0 + 4;
    if (viewSize.width() > QRCodeChoiceButton::side) {
        centre.setX(std::clamp(centre.x(), half, viewSize.width() - half));
    }
    if (viewSize.height() > QRCodeChoiceButton::side) {
        centre.setY(std::clamp(centre.y(), half, viewSize.height() - half));
    }
    return centre;
}

void QRCodeChoiceOverlayView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void QRCodeChoiceOverlayView::layoutButtons()
{
    // Collects the round button shapes, so the corners of their squares let clicks through too.
    // With no buttons a single point is used, because Qt takes an empty region as no mask at all.
    QRegion mask;
    const int side = QRCodeChoiceButton::side;
    for (std::size_t i = 0; i < buttons_.size() && i < choices_.size(); ++i) {
        const QPointF centre
            = YUpGeometry::viewToWidget(buttonCenter(choices_[i].anchorRect, QSizeF(size())), height());
        const QRect frame(qRound(centre.x() - side / 2.0), qRound(centre.y() - side / 2.0), side, side);
        buttons_[i]->setGeometry(frame);
        buttons_[i]->raise();
        mask += QRegion(frame, QRegion::Ellipse);
    }
    // Nothing but the buttons takes the mouse.
    setMask(mask.isEmpty() ? QRegion(0, 0, 1, 1) : mask);
}
