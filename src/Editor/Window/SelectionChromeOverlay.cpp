/*
 * Draws the dashed border, handle dots and size label over a selection view, and lets separate
 * handle widgets resize the selection. present() supplies the rectangle, kept in y-up view points,
 * and placeHandles() puts the handles on it. A handle turns its mouse events into beginDrag(),
 * dragTo() and endDrag(), and these pass the resize to the selection view and the finished
 * rectangle to its delegate. Painting and mouse handling are split because the overlay itself lets
 * the mouse through.
 */
#include "Editor/Window/SelectionChromeOverlay.h"

#include "Capture/Overlay/SelectionViewDelegate.h"
#include "UI/YUpGeometry.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

SelectionChromeOverlay::SelectionChromeOverlay(SelectionView* selectionView)
    : QWidget(selectionView)
    , selectionView_(selectionView)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(selectionView->rect());
    // Lets the overlay follow the view's size, on which each y flip here depends.
    selectionView->installEventFilter(this);
    // Handles are the host's children: a mouse-transparent parent would make
    // them transparent too.
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        // handle() uses the enum value as an index, so the order of allHandlePositions has to
        // match the enum's values.
        handles_[i] = new SelectionChromeHandle(this, SelectionView::allHandlePositions[i], selectionView);
        handles_[i]->hide();
    }
    hide();
}

SelectionChromeOverlay::~SelectionChromeOverlay()
{
    // The handles are children of the selection view, so Qt would not delete them when just the
    // overlay goes.
    for (SelectionChromeHandle* handle : handles_) {
        delete handle;
    }
}

const QColor& SelectionChromeOverlay::accentColor()
{
    static const QColor color = QColor::fromRgbF(0, 212.0f / 255, 106.0f / 255, 1);
    return color;
}

SelectionChromeHandle* SelectionChromeOverlay::handle(SelectionView::HandlePosition position) const
{
    return handles_[static_cast<std::size_t>(position)];
}

bool SelectionChromeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the view's own destruction sends events here while the
    // pointer to it no longer points at a whole view.
    if (event->type() == QEvent::Resize && watched == selectionView_) {
        setGeometry(selectionView_->rect());
        placeHandles();
    }
    // Returning false lets the view handle its own resize as usual.
    return false;
}

void SelectionChromeOverlay::present(const QRectF& selectionRectInView, bool activeAndVisible)
{
    // Applied even when nothing else changed; the early return below skips just the placing and
    // repainting.
    setVisible(activeAndVisible);
    if (selectionRectInView == selectionRectInView_ && activeAndVisible == activeAndVisible_) {
        return;
    }
    selectionRectInView_ = selectionRectInView;
    activeAndVisible_ = activeAndVisible;
    placeHandles();
    QWidget::update();
}

void SelectionChromeOverlay::placeHandles()
{
    // An empty rectangle hides the handles even while the chrome is active, as paintEvent() then
    // draws nothing either.
    const bool shown = activeAndVisible_ && selectionRectInView_.width() > 0 && selectionRectInView_.height() > 0;
    const auto positions = SelectionView::handlePositions(selectionRectInView_);
    // Where squares overlap, the first handle in order wins: it goes on top.
    for (std::size_t i = handles_.size(); i-- > 0;) {
        // The positions are y-up and have to be flipped with the current height, so a resize alone
        // already requires a new placement.
        const QPointF centre = YUpGeometry::viewToWidget(positions[i], height());
        const QRectF square(
            centre.x() - handleHitSize / 2, centre.y() - handleHitSize / 2, handleHitSize, handleHitSize);
        handles_[i]->setGeometry(square.toRect());
        handles_[i]->setVisible(shown);
        handles_[i]->raise();
    }
}

void SelectionChromeOverlay::beginDrag(SelectionView::HandlePosition handle)
{
    dragHandle_ = handle;
    // Keeps the rectangle from the press. present() may replace selectionRectInView_ during the
    // drag, but each move is measured from this original, so steps do not add up.
    dragOriginalRect_ = selectionRectInView_;
}

void SelectionChromeOverlay::dragTo(QPointF viewPoint)
{
    if (dragHandle_ && selectionView_) {
        selectionView_->resizeByExternalDrag(*dragHandle_, dragOriginalRect_, viewPoint);
    }
}

void SelectionChromeOverlay::endDrag()
{
    const bool dragging = dragHandle_.has_value();
    // Reset before the delegate is called, so a new layout triggered from there finds no drag in
    // progress. The flag above remembers whether there was one.
    dragHandle_.reset();
    if (!dragging || !selectionView_) {
        return;
    }
    // The final rectangle is read from the view, which carried out the resizing, rather than from
    // the copy kept here.
    const auto rect = selectionView_->currentSelectionRect();
    if (rect && selectionView_->delegate() != nullptr) {
        // The session lays the editor out again, which moves this chrome.
        selectionView_->delegate()->selectionDidComplete(*rect, selectionView_, false, std::nullopt);
    }
}

void SelectionChromeOverlay::paintEvent(QPaintEvent*)
{
    if (!activeAndVisible_ || selectionRectInView_.width() <= 0 || selectionRectInView_.height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect = YUpGeometry::viewToWidget(selectionRectInView_, height());
    QPen dashed(accentColor(), borderWidth);
    // Qt measures dashes in pen widths, so dividing makes them 6 long with gaps of 4 at any width;
    // a width of 2 would give 3 and 2.
    dashed.setDashPattern({ 6.0 / borderWidth, 4.0 / borderWidth });
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(-1, -1, 1, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentColor());
    for (const QPointF& p : SelectionView::handlePositions(selectionRectInView_)) {
        painter.drawEllipse(YUpGeometry::viewToWidget(p, height()), handleSize / 2, handleSize / 2);
    }
    const std::optional<QString> text
        = selectionView_ ? selectionView_->selectionSizeLabelOverride() : std::optional<QString>();
    // Takes the unflipped rectangle together with the height, unlike the drawing calls above.
    SelectionView::drawSizeLabel(painter, selectionRectInView_, text, height());
}

SelectionChromeHandle::SelectionChromeHandle(
    SelectionChromeOverlay* overlay, SelectionView::HandlePosition position, QWidget* parent)
    : QWidget(parent)
    , overlay_(overlay)
    , position_(position)
{
    setCursor(SelectionView::cursorForHandle(position));
    setObjectName(QStringLiteral("vistel.editor.selectionHandle"));
}

QPointF SelectionChromeHandle::hostPoint(QMouseEvent* event) const
{
    // The handle moves with the selection during a drag, so its own coordinates shift; the
    // parent's stay put. In a parent 600 high, a widget y of 100 becomes 500.
    const QPointF inParent = mapToParent(event->position());
    return YUpGeometry::widgetToView(inParent, parentWidget()->height());
}

void SelectionChromeHandle::mousePressEvent(QMouseEvent* event)
{
    if (overlay_ && event->button() == Qt::LeftButton) {
        overlay_->beginDrag(position_);
    }
}

void SelectionChromeHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count just while a drag is on, and a drag starts with a left press, so moving with
    // another button held does nothing.
    if (overlay_ && overlay_->dragHandle()) {
        overlay_->dragTo(hostPoint(event));
    }
}

void SelectionChromeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (overlay_ && event->button() == Qt::LeftButton) {
        overlay_->endDrag();
    }
}
