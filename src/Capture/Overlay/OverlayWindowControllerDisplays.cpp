#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/SelectionView.h"
#include "UI/NearestDisplay.h"
#include "UI/YUpGeometry.h"

#include <QScreen>

bool OverlayWindowController::keepEditorOnADisplay()
{
    SelectionView* view = activeSelectionView_;
    auto* panel = view ? qobject_cast<OverlayPanel*>(view->window()) : nullptr;
    const std::optional<QRectF> selection = view ? view->currentSelectionRect() : std::nullopt;
    if (!panel || !selection || !activeEditorContext_) {
        return false;
    }
    const QRect frame = panel->geometry();
    // Its own display wherever that went, else the one nearest to where it was.
    QScreen* screen = activeScreen_ ? activeScreen_.data() : NearestDisplay::screenFor(frame);
    if (!screen || (screen == activeScreen_ && screen->geometry() == frame)) {
        return false;
    }
    // The selection keeps its place from the display's top left, as far as
    // the display it comes onto has room.
    const double fromTop = view->viewBounds().height() - YUpGeometry::maxY(*selection);
    panel->prepareSurface(screen);
    if (std::optional<PointImage> picture = frozenPicture(screen)) {
        view->setBackgroundSnapshot(*picture);
    }
    const QRectF bounds = view->viewBounds();
    const QPointF place(selection->x(), bounds.height() - fromTop - selection->height());
    const QRectF rect = SelectionView::moveClamped(QRectF(place, selection->size()), bounds);
    view->updateSelectionRect(rect);

    activeScreen_ = screen;
    const QRectF screenRectangle = screenRect(rect, view);
    const QRectF captureRectangle = captureRect(screenRectangle);
    activeEditorContext_->screen = screen;
    activeEditorContext_->selectionRect = screenRectangle;
    activeEditorContext_->selectionViewRect = rect;
    activeEditorContext_->captureRect = captureRectangle;
    editController_->moveToDisplay(screen, screenRectangle, rect, captureRectangle);
    return true;
}

std::optional<PointImage> OverlayWindowController::frozenPicture(const QScreen* screen) const
{
    const std::optional<quint32> id = displayIDOf(screen);
    if (!id) {
        return std::nullopt;
    }
    // The view of that display has it, or the backdrop painted under a
    // session without snapshots.
    if (const auto found = selectionViewsByDisplayID_.find(*id); found != selectionViewsByDisplayID_.end()
        && found->second && found->second != activeSelectionView_ && !found->second->backgroundSnapshot().isNull()) {
        return found->second->backgroundSnapshot();
    }
    if (const auto snapshot = screenSnapshots_.find(*id); snapshot != screenSnapshots_.end()) {
        return snapshot->second;
    }
    return std::nullopt;
}
