/*
 * Shows a document at its own size and scrolls it vertically only when it is taller than the
 * viewport. documentOverflows is the shared test: updateScrollAvailability turns it into the
 * scroll bar policy, and wheelEvent uses it to decide whether a wheel turn scrolls. Nothing here
 * calls updateScrollAvailability by itself, so it has to be called after the document or the
 * viewport changes height.
 */
#include "Editor/Window/EditorScrollView.h"

#include "Editor/Canvas/EditCanvasView.h"

#include <QScrollBar>
#include <QWheelEvent>

EditorScrollView::EditorScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document keeps the size it was given; a resizable one would be fitted to the viewport
    // and could not be relied on to overflow.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The frozen screen under a screen capture shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setInteractionEnabled(false);
}

void EditorScrollView::setDocument(QWidget* document)
{
    // QScrollArea takes ownership here and deletes the document it held before.
    setWidget(document);
    // QScrollArea fills its document's background; ours stays clear.
    document->setAutoFillBackground(false);
}

void EditorScrollView::setInteractionEnabled(bool enabled)
{
    interactionEnabled_ = enabled;
    verticalScrollBar()->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool EditorScrollView::documentOverflows() const
{
    const QWidget* document = widget();
    // Both heights are whole numbers, so one unit is enough: 601 in a viewport of 600 overflows,
    // 600 does not.
    return document != nullptr && document->height() - viewport()->height() > 0.5;
}

void EditorScrollView::updateScrollAvailability()
{
    const Qt::ScrollBarPolicy wanted = documentOverflows() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != wanted) {
        setVerticalScrollBarPolicy(wanted);
    }
}

void EditorScrollView::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void EditorScrollView::wheelEvent(QWheelEvent* event)
{
    // The member is a QPointer, so a destroyed canvas reads as null and the wheel is then ignored.
    const EditCanvasView* canvas = editorCanvasView_;
    const bool scrollable = canvas != nullptr && (canvas->hasPreviewImage() || canvas->overrideBaseImage().has_value())
        && documentOverflows();
    if (scrollable) {
        QScrollArea::wheelEvent(event);
    }
    // Otherwise the wheel is dropped: neither the scroller nor the views
    // behind it move.
    event->accept();
}
