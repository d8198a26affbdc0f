/*
 * Builds a small text bubble that ignores the mouse, and places it near the selection. The
 * constructor only sets up the widgets; present() measures the text, sizes the window around it,
 * asks for a place outside the selection and then shows it. Placement is worked out in y-up
 * coordinates and converted just before the window moves.
 */
#include "ScrollCapture/Window/ScrollCaptureHintWindow.h"

#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/ChromeText.h"
#include "UI/FloatingWindowStack.h"
#include "UI/OutsideAreaPlacement.h"
#include "UI/YUpGeometry.h"

#include <QLabel>

#include <cmath>

ScrollCaptureHintWindow::ScrollCaptureHintWindow(const QString& text)
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::overlayPanel + 3, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 0, 8 } });
    auto* surface = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::floating, 8, 0, this);
    // The label is a child of the surface and the surface a child of this window, so Qt deletes
    // both with it; present() also reaches the surface through the label's parent.
    label_ = new QLabel(surface);
    label_->setTextFormat(Qt::PlainText);
    label_->setText(text);
    label_->setFont(ChromeText::systemFont(13, QFont::Medium));
    label_->setAlignment(Qt::AlignCenter);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ScrollCaptureHintWindow::text() const
{
    return label_->text();
}

// With y pointing up, the rectangle's y is its lower edge. For a selection from 300 to 500 and a
// height of 32, the hint spans 512 to 544; if the display ends at 540 it goes below instead, at
// 300 - 12 - 32 = 256. Nothing here keeps it on the display sideways or at the bottom.
QRectF ScrollCaptureHintWindow::frameFor(QSizeF size, const QRectF& selectionRect, const QRectF& visibleFrame)
{
    const double x = YUpGeometry::midX(selectionRect) - size.width() / 2;
    double y = YUpGeometry::maxY(selectionRect) + topInset;
    if (y + size.height() > YUpGeometry::maxY(visibleFrame)) {
        y = YUpGeometry::minY(selectionRect) - topInset - size.height();
    }
    return QRectF(QPointF(x, y), size);
}

bool ScrollCaptureHintWindow::present(const QRectF& selectionRect, const std::vector<QRectF>& displays)
{
    const QSizeF textSize = ChromeText::measure(label_->text(), label_->font());
    // Rounded up so that the text is not cut off: 100.2 by 15.5 gives a label of 101 by 16 and a
    // window of 129 by 32.
    const QSize labelSize(
        static_cast<int>(std::ceil(textSize.width())), static_cast<int>(std::ceil(textSize.height())));
    const QSize size(labelSize.width() + 2 * static_cast<int>(horizontalPadding),
        labelSize.height() + 2 * static_cast<int>(verticalPadding));
    setFixedSize(size);
    QWidget* surface = label_->parentWidget();
    surface->setGeometry(0, 0, size.width(), size.height());
    label_->setGeometry(
        static_cast<int>(horizontalPadding), static_cast<int>(verticalPadding), labelSize.width(), labelSize.height());
    const QRectF preferred = frameFor(QSizeF(size), selectionRect, displays.empty() ? QRectF() : displays.front());
    const std::optional<QRectF> frame
        = OutsideAreaPlacement::frameOutside(QSizeF(size), selectionRect, preferred, displays);
    // Returning here skips both the move and the raise.
    if (!frame) {
        return false;
    }
    move(YUpGeometry::screenToGlobal(*frame).topLeft().toPoint());
    FloatingWindowStack::shared().orderFront(this);
    return true;
}
