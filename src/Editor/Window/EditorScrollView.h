#pragma once

#include <QPointer>
#include <QScrollArea>

class EditCanvasView;

// The view the canvas (inside its beautify container) scrolls in when an
// opened image is taller than the selection. Its scroller takes the mouse
// only while interaction is enabled; the canvas always gets its own clicks.
class EditorScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit EditorScrollView(QWidget* parent = nullptr);

    // The canvas's container, shown without a background of its own.
    void setDocument(QWidget* document);
    EditCanvasView* editorCanvasView() const { return editorCanvasView_; }
    void setEditorCanvasView(EditCanvasView* canvas) { editorCanvasView_ = canvas; }
    bool isInteractionEnabled() const { return interactionEnabled_; }
    void setInteractionEnabled(bool enabled);

    // Taller than the viewport by more than half a point.
    bool documentOverflows() const;
    // Shows the scroller exactly when the document overflows.
    void updateScrollAvailability();
    void scrollToTop();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<EditCanvasView> editorCanvasView_;
    bool interactionEnabled_ = false;
};
